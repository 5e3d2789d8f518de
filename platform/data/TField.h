// Fields of a dataset: their definitions and their values in the current row.
//
// A field belongs to one dataset (TADOQuery) and reads and writes the
// dataset's current row: the row under the cursor while browsing, the edit
// buffer while editing or inserting. Data fields (fkData) are bound by name to
// a result column when the dataset opens; calculated fields get their values
// from the dataset's OnCalcFields handler; lookup fields read another dataset.
//
// Reading a value of a closed dataset raises EDatasetClosed; writing outside
// insert/edit state, or writing a read-only field, raises EDatabaseError. A
// null value reads as the empty text, 0 or false. Boolean fields read true
// for any non-zero value (Jet stores Yes/No as -1 and 0).
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include "platform/data/DataTypes.h"

class TADOQuery;

// What a field is declared as before its dataset opens.
struct TFieldDef {
    QString Name{};
    TFieldKind FieldKind = fkData;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool ReadOnly = false;
    // Lookup fields: the value of KeyFields (fields of this dataset, ';'
    // separated) is looked up in LookupKeyFields of LookupDataSet and the
    // field reads LookupResultField of the row found.
    TADOQuery* LookupDataSet = nullptr;
    QString KeyFields{};
    QString LookupKeyFields{};
    QString LookupResultField{};
};

class TField {
public:
    TField(TADOQuery* dataset, const TFieldDef& def);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return def_.Name; }
    TFieldKind FieldKind() const { return def_.FieldKind; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    // True when declared read-only or when the bound column is read-only.
    bool ReadOnly() const { return def_.ReadOnly || columnReadOnly_; }
    const TFieldDef& Definition() const { return def_; }
    TADOQuery* DataSet() const { return dataset_; }

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;

    void SetValue(const QVariant& value);
    void SetAsString(const QString& value);
    void SetAsInteger(int value);
    void SetAsBoolean(bool value);
    void SetAsFloat(double value);
    void SetAsDateTime(const QDateTime& value);
    void Clear();  // sets null

private:
    friend class TADOQuery;

    TADOQuery* dataset_;
    TFieldDef def_;
    int slot_ = -1;  // index into a row's values while the dataset is open
    bool columnReadOnly_ = false;
    QString baseTable_;
    QString baseColumn_;
};

// The fields of a dataset, in order.
class TFields {
public:
    int Count() const { return fields_.size(); }
    TField* operator[](int index) const { return fields_.at(index); }
    TField* Fields(int index) const { return fields_.at(index); }
    // The field of that name (any letter case), or null.
    TField* FindField(const QString& name) const;
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

private:
    friend class TADOQuery;
    QList<TField*> fields_;
};
