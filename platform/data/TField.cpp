#include "platform/data/TField.h"

#include "platform/data/FieldValues.h"
#include "platform/data/TADOQuery.h"

TField::TField(TADOQuery* dataset, const TFieldDef& def) : dataset_(dataset), def_(def) {}

QVariant TField::Value() const {
    return dataset_->fieldValue(*this);
}

bool TField::IsNull() const {
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const {
    return kavro::data::toText(Value());
}

int TField::AsInteger() const {
    return static_cast<int>(kavro::data::toInt64(Value(), def_.Name));
}

qint64 TField::AsLargeInt() const {
    return kavro::data::toInt64(Value(), def_.Name);
}

bool TField::AsBoolean() const {
    return kavro::data::toBool(Value(), def_.Name);
}

double TField::AsFloat() const {
    return kavro::data::toDouble(Value(), def_.Name);
}

QDateTime TField::AsDateTime() const {
    return kavro::data::toDateTime(Value(), def_.Name);
}

void TField::SetValue(const QVariant& value) {
    dataset_->setFieldValue(*this, value);
}

void TField::SetAsString(const QString& value) {
    SetValue(QVariant(value));
}

void TField::SetAsInteger(int value) {
    SetValue(QVariant(value));
}

void TField::SetAsBoolean(bool value) {
    SetValue(QVariant(value));
}

void TField::SetAsFloat(double value) {
    SetValue(QVariant(value));
}

void TField::SetAsDateTime(const QDateTime& value) {
    SetValue(QVariant(value));
}

void TField::Clear() {
    SetValue(QVariant());
}

TField* TFields::FindField(const QString& name) const {
    for (TField* f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}
