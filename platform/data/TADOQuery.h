// A query dataset with a static cursor.
//
// The query holds its SQL as lines (SQL()); any change to them closes an open
// query. Open() runs the SQL over the query's connection (Connection(), opened
// on demand) or over a session of its own made from ConnectionString(), and
// keeps a copy of the whole result: later changes in the database are not
// seen until the query is opened again, and navigation never goes back to the
// database.
//
// Fields: fields declared with AddField() before opening are persistent; on
// open each declared data field is bound by name (any letter case) to a
// result column, and a declared data field the result does not have makes
// Open() fail naming the field and the query; a declared field of type
// ftUnknown (or size 0) takes the column's type (and size). Without declared
// fields the query makes one field per result column on open (a repeated
// column name gets "_1", "_2", ...) and deletes them on close: pointers to
// such fields are valid only while the query stays open.
//
// Cursor: after Open() the first row is current, Bof() is true and Eof() is
// true only for an empty result. Next() at the last row sets Eof() and stays;
// Prior() at the first row sets Bof() and stays. Last() sets Eof().
//
// Writing: Insert()/Append() start a new row, Edit() the current row; field
// values are set through the fields; Post() writes the row through the
// provider to its base table and takes back what the table now holds (e.g. a
// new autonumber); Cancel() drops the change. A failed Post() leaves the
// query in insert or edit state with the values set. Moving the cursor while
// editing posts a modified row first, or cancels an unmodified one.
//
// Every operation on a closed query raises EDatasetClosed naming the
// operation and the query (its Name(), or the start of its SQL).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/data/DataProvider.h"
#include "platform/data/DataTypes.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TField.h"
#include "platform/data/TStrings.h"

// A position in a query's result. It names the row by its place in the
// result and, when the provider gave one, by the row's key, so it can be used
// again after the query is re-run: the row with the same key, or when rows
// have no keys the row at the same place.
struct TBookmark {
    qint64 id = 0;  // 1-based place in the result; 0 means no row
    QVariant key;
    bool IsValid() const { return id > 0; }
};

class TADOQuery : public QObject {
public:
    explicit TADOQuery(QObject* owner = nullptr);
    ~TADOQuery() override;

    QString Name() const { return objectName(); }

    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection);
    const QString& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& text);

    TStrings& SQL() { return sql_; }
    const TStrings& SQL() const { return sql_; }

    // Persistent fields. Only on a closed query; a second field of the same
    // name (any letter case) raises.
    TField* AddField(const TFieldDef& def);
    // Called for every row after open and after a post; calculated fields may
    // be set inside it.
    std::function<void(TADOQuery&)> OnCalcFields;

    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool on);
    TDataSetState State() const { return state_; }
    // Runs the SQL as a statement without a result; returns rows affected or -1.
    qint64 ExecSQL();

    int RecordCount() const;
    int RecNo() const;  // 1-based; 0 when empty
    bool IsEmpty() const;
    bool Bof() const;
    bool Eof() const;
    void First();
    void Next();
    void Prior();
    void Last();

    // Moves to the first row, from the top, whose fields equal the values and
    // answers whether one was found; when none is, the cursor stays. keyFields
    // names one field or several separated by ';' (then keyValues is a
    // QVariantList). Options apply to text: case-insensitive, and partial key
    // (the field's text starts with the value).
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    // The value of resultField in the first row matching (exactly) the keys,
    // or a null QVariant; the cursor does not move.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const;

    TBookmark GetBookmark() const;
    // Raises EDatabaseError when the bookmark fits no row of the result.
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    bool Modified() const;

    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    TField* FindField(const QString& name) const { return fields_.FindField(name); }
    // Raises EDatabaseError when the query has no field of that name (and
    // EDatasetClosed when it is closed and has no persistent fields).
    TField* FieldByName(const QString& name) const;

    // For TField.
    QVariant fieldValue(const TField& field) const;
    void setFieldValue(TField& field, const QVariant& value);
    // What error messages call this query: its name, or the start of its SQL.
    QString describe() const;
    void checkActive(const char* operation) const;

private:
    struct Row {
        QList<QVariant> values;  // result columns, then calculated fields
        QVariant key;
        qint64 id = 0;
    };

    void connectionClosing();
    friend class TADOConnection;

    DataSession* session(const char* operation);
    void bindFields(const ResultSet& result);
    void dropDynamicFields();
    void calculate(int rowIndex);
    void calculateAll();
    void checkBrowseMode();
    void startEdit(TDataSetState state, const Row& from);
    QString targetTable() const;
    QVariant valueIn(const TField& field, const Row& row) const;
    int findRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options) const;
    int rowOfBookmark(const TBookmark& bookmark) const;
    QList<TField*> fieldList(const QString& names) const;

    TStrings sql_;
    QPointer<TADOConnection> connection_;
    QString connectionString_;
    std::unique_ptr<DataSession> ownSession_;
    TFields fields_;
    QList<TField*> persistent_;  // declared fields (owned)
    QList<TField*> dynamic_;     // made on open (owned), dropped on close

    TDataSetState state_ = dsInactive;
    QList<ColumnInfo> columns_;
    QString keyTable_;
    QList<Row> rows_;
    qint64 nextRowId_ = 1;
    int slotCount_ = 0;
    int current_ = -1;  // index into rows_, -1 when empty
    bool bof_ = false;
    bool eof_ = false;
    Row buffer_;                 // the row being edited or inserted
    QList<bool> bufferChanged_;  // per slot
};
