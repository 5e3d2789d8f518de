#include "platform/data/TADOQuery.h"

#include "platform/data/DataError.h"
#include "platform/data/ErrorContext.h"
#include "platform/data/FieldValues.h"
#include "platform/data/TADOConnection.h"

using kavro::data::withErrorContext;

namespace {

bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool hasSlot(TFieldKind kind) {
    return kind == fkData || kind == fkCalculated || kind == fkInternalCalc;
}

bool isCalculated(TFieldKind kind) {
    return kind == fkCalculated || kind == fkInternalCalc;
}

enum class TypeFamily { Text, Number, DateTime, Binary, Unknown };

TypeFamily familyOf(TFieldType type) {
    switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
        case ftGuid:
            return TypeFamily::Text;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftByte:
        case ftLargeint:
        case ftAutoInc:
        case ftBoolean:
        case ftFloat:
        case ftSingle:
        case ftCurrency:
        case ftBCD:
        case ftFMTBcd:
            return TypeFamily::Number;
        case ftDate:
        case ftTime:
        case ftDateTime:
            return TypeFamily::DateTime;
        case ftBytes:
        case ftVarBytes:
        case ftBlob:
            return TypeFamily::Binary;
        case ftUnknown:
            return TypeFamily::Unknown;
    }
    return TypeFamily::Unknown;
}

// Whether a field declared as `declared` can read the values of a column of
// type `actual`: text reads anything; otherwise the kinds of value must agree
// (numbers and Booleans read each other).
bool canRead(TFieldType declared, TFieldType actual) {
    const TypeFamily want = familyOf(declared);
    const TypeFamily have = familyOf(actual);
    return want == TypeFamily::Text || want == TypeFamily::Unknown || have == TypeFamily::Unknown || want == have;
}

const char* typeName(TFieldType type) {
    switch (type) {
        case ftUnknown:
            return "Unknown";
        case ftString:
            return "String";
        case ftWideString:
            return "WideString";
        case ftMemo:
            return "Memo";
        case ftWideMemo:
            return "WideMemo";
        case ftSmallint:
            return "SmallInt";
        case ftInteger:
            return "Integer";
        case ftWord:
            return "Word";
        case ftByte:
            return "Byte";
        case ftLargeint:
            return "LargeInt";
        case ftAutoInc:
            return "AutoInc";
        case ftBoolean:
            return "Boolean";
        case ftFloat:
            return "Float";
        case ftSingle:
            return "Single";
        case ftCurrency:
            return "Currency";
        case ftBCD:
            return "BCD";
        case ftFMTBcd:
            return "FMTBcd";
        case ftDate:
            return "Date";
        case ftTime:
            return "Time";
        case ftDateTime:
            return "DateTime";
        case ftBytes:
            return "Bytes";
        case ftVarBytes:
            return "VarBytes";
        case ftBlob:
            return "Blob";
        case ftGuid:
            return "Guid";
    }
    return "Unknown";
}

}  // namespace

TADOQuery::TADOQuery(QObject* owner) : QObject(owner), sql_([this] { Close(); }) {}

TADOQuery::~TADOQuery() {
    Close();
    if (connection_) connection_->detach(this);
    qDeleteAll(persistent_);
}

QString TADOQuery::describe() const {
    if (!Name().isEmpty()) return Name();
    QString start = sql_.Text().simplified();
    if (start.size() > 40) start = start.left(40) + QStringLiteral("...");
    return start.isEmpty() ? QStringLiteral("Query") : QStringLiteral("Query \"%1\"").arg(start);
}

void TADOQuery::checkActive(const char* operation) const {
    if (state_ == dsInactive) throw EDatasetClosed(QString::fromLatin1(operation), describe());
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_) return;
    Close();
    if (connection_) connection_->detach(this);
    connection_ = connection;
    if (connection_) connection_->attach(this);
}

void TADOQuery::SetConnectionString(const QString& text) {
    Close();
    connectionString_ = text;
}

TField* TADOQuery::AddField(const TFieldDef& def) {
    if (Active())
        throw EDatabaseError(describe() + QStringLiteral(": fields can be declared only while the query is closed"));
    if (def.Name.trimmed().isEmpty()) throw EDatabaseError(describe() + QStringLiteral(": a field needs a name"));
    if (fields_.FindField(def.Name))
        throw EDatabaseError(QStringLiteral("%1: field '%2' is declared twice").arg(describe(), def.Name));
    auto* field = new TField(this, def);
    persistent_.append(field);
    fields_.fields_ = persistent_;
    return field;
}

DataSession* TADOQuery::session(const char* operation) {
    if (connection_) {
        connection_->Open();
        return connection_->Session();
    }
    if (connectionString_.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: %2 needs a connection or a connection string")
                                 .arg(describe(), QString::fromLatin1(operation)));
    if (!ownSession_) ownSession_ = openSession(connectionString_, SessionOptions{});
    return ownSession_.get();
}

void TADOQuery::Open() {
    if (Active()) return;
    const QString text = sql_.Text();
    if (text.trimmed().isEmpty()) throw EDatabaseError(describe() + QStringLiteral(": the query has no SQL text"));
    try {
        ResultSet result = withErrorContext(describe(), [&] { return session("Open")->query(text); });
        bindFields(result);
        columns_ = std::move(result.columns);
        keyTable_ = result.keyTable;
        rows_.clear();
        rows_.reserve(result.rows.size());
        for (qsizetype i = 0; i < result.rows.size(); ++i) {
            Row row;
            row.values = std::move(result.rows[i]);
            row.values.resize(slotCount_);
            if (i < result.keys.size()) row.key = result.keys[i];
            row.id = i + 1;
            rows_.append(std::move(row));
        }
    } catch (...) {
        dropDynamicFields();
        ownSession_.reset();
        throw;
    }
    nextRowId_ = rows_.size() + 1;
    state_ = dsBrowse;
    current_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    calculateAll();
}

void TADOQuery::bindFields(const ResultSet& result) {
    auto columnOf = [&](const QString& name) {
        for (int c = 0; c < result.columns.size(); ++c)
            if (result.columns[c].name.compare(name, Qt::CaseInsensitive) == 0) return c;
        return -1;
    };
    auto bind = [](TField* field, int slot, const ColumnInfo* column) {
        field->slot_ = slot;
        field->columnReadOnly_ = column && column->readOnly;
        field->baseTable_ = column ? column->baseTable : QString();
        field->baseColumn_ = column ? (column->baseColumn.isEmpty() ? column->name : column->baseColumn) : QString();
    };
    int slot = result.columns.size();
    if (!persistent_.isEmpty()) {
        for (TField* field : std::as_const(persistent_)) {
            if (field->FieldKind() == fkData) {
                const int c = columnOf(field->FieldName());
                if (c < 0)
                    throw EDatabaseError(QStringLiteral("%1: field '%2' not found in the result of the query \"%3\"")
                                             .arg(describe(), field->FieldName(), sql_.Text().simplified()));
                // A declared field that cannot read its column fails the open, before
                // any value is read, not the first read of a value.
                if (!canRead(field->def_.DataType, result.columns[c].dataType))
                    throw EDatabaseError(QStringLiteral("%1: type mismatch for field '%2', expecting: %3 actual: %4")
                                             .arg(describe(), field->FieldName(),
                                                  QLatin1String(typeName(field->def_.DataType)),
                                                  QLatin1String(typeName(result.columns[c].dataType))));
                bind(field, c, &result.columns[c]);
                if (field->def_.DataType == ftUnknown) field->def_.DataType = result.columns[c].dataType;
                if (field->def_.Size == 0) field->def_.Size = result.columns[c].size;
            } else {
                bind(field, isCalculated(field->FieldKind()) ? slot++ : -1, nullptr);
            }
        }
        fields_.fields_ = persistent_;
    } else {
        for (int c = 0; c < result.columns.size(); ++c) {
            const ColumnInfo& column = result.columns[c];
            TFieldDef def;
            def.Name = column.name;
            for (int n = 1; fields_.FindField(def.Name); ++n) def.Name = column.name + u'_' + QString::number(n);
            def.DataType = column.dataType;
            def.Size = column.size;
            auto* field = new TField(this, def);
            bind(field, c, &column);
            dynamic_.append(field);
            fields_.fields_ = dynamic_;
        }
    }
    slotCount_ = slot;
}

void TADOQuery::dropDynamicFields() {
    qDeleteAll(dynamic_);
    dynamic_.clear();
    fields_.fields_ = persistent_;
}

void TADOQuery::Close() {
    if (state_ == dsInactive) return;
    state_ = dsInactive;
    buffer_ = Row();
    bufferChanged_.clear();
    rows_.clear();
    columns_.clear();
    keyTable_.clear();
    current_ = -1;
    dropDynamicFields();
    for (TField* field : std::as_const(persistent_)) field->slot_ = -1;
    ownSession_.reset();
}

void TADOQuery::connectionClosing() {
    Close();
}

void TADOQuery::SetActive(bool on) {
    if (on)
        Open();
    else
        Close();
}

qint64 TADOQuery::ExecSQL() {
    const QString text = sql_.Text();
    if (text.trimmed().isEmpty()) throw EDatabaseError(describe() + QStringLiteral(": the query has no SQL text"));
    return withErrorContext(describe(), [&] {
        if (connection_ || ownSession_) return session("ExecSQL")->execute(text);
        const std::unique_ptr<DataSession> once = openSession(connectionString_, SessionOptions{});
        return once->execute(text);
    });
}

// ---- calculated fields ---------------------------------------------------

void TADOQuery::calculate(int rowIndex) {
    if (!OnCalcFields || rowIndex < 0) return;
    bool any = false;
    for (TField* f : fields_) any = any || isCalculated(f->FieldKind());
    if (!any) return;
    const TDataSetState savedState = state_;
    const int savedCurrent = current_;
    state_ = dsCalcFields;
    current_ = rowIndex;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = savedState;
        current_ = savedCurrent;
        throw;
    }
    state_ = savedState;
    current_ = savedCurrent;
}

void TADOQuery::calculateAll() {
    for (int i = 0; i < rows_.size(); ++i) calculate(i);
}

// ---- navigation ----------------------------------------------------------

int TADOQuery::RecordCount() const {
    checkActive("RecordCount");
    return rows_.size();
}

int TADOQuery::RecNo() const {
    checkActive("RecNo");
    return current_ + 1;
}

bool TADOQuery::IsEmpty() const {
    checkActive("IsEmpty");
    return rows_.isEmpty() && state_ != dsInsert;
}

bool TADOQuery::Bof() const {
    checkActive("Bof");
    return bof_;
}

bool TADOQuery::Eof() const {
    checkActive("Eof");
    return eof_;
}

void TADOQuery::checkBrowseMode() {
    if (state_ == dsEdit || state_ == dsInsert) {
        if (Modified())
            Post();
        else
            Cancel();
    }
}

void TADOQuery::First() {
    checkActive("First");
    checkBrowseMode();
    current_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
}

void TADOQuery::Last() {
    checkActive("Last");
    checkBrowseMode();
    current_ = rows_.size() - 1;
    bof_ = rows_.isEmpty();
    eof_ = true;
}

void TADOQuery::Next() {
    checkActive("Next");
    checkBrowseMode();
    if (eof_) return;
    bof_ = false;
    if (current_ + 1 < rows_.size())
        ++current_;
    else
        eof_ = true;
}

void TADOQuery::Prior() {
    checkActive("Prior");
    checkBrowseMode();
    if (bof_) return;
    eof_ = false;
    if (current_ > 0)
        --current_;
    else
        bof_ = true;
}

// ---- search --------------------------------------------------------------

QList<TField*> TADOQuery::fieldList(const QString& names) const {
    QList<TField*> list;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts)) list.append(FieldByName(name.trimmed()));
    if (list.isEmpty()) throw EDatabaseError(describe() + QStringLiteral(": no field name given"));
    return list;
}

static QVariantList keyValueList(const QVariant& values, int count, const QString& context) {
    if (count == 1) return {values};
    const QVariantList list = values.toList();
    if (list.size() != count)
        throw EDatabaseError(
            QStringLiteral("%1: %2 key fields but %3 key values").arg(context).arg(count).arg(list.size()));
    return list;
}

QVariant TADOQuery::valueIn(const TField& field, const Row& row) const {
    if (field.slot_ >= 0) return kavro::data::typed(row.values.value(field.slot_), field.DataType());
    if (field.FieldKind() != fkLookup) return QVariant();
    const TFieldDef& def = field.Definition();
    if (!def.LookupDataSet || !def.LookupDataSet->Active()) return QVariant();
    const QList<TField*> keys = fieldList(def.KeyFields);
    QVariantList values;
    for (TField* key : keys) values.append(valueIn(*key, row));
    return def.LookupDataSet->Lookup(def.LookupKeyFields, keys.size() == 1 ? values.first() : QVariant(values),
                                     def.LookupResultField);
}

int TADOQuery::findRow(const QList<TField*>& fields, const QVariantList& values, TLocateOptions options) const {
    for (int i = 0; i < rows_.size(); ++i) {
        bool all = true;
        for (int k = 0; all && k < fields.size(); ++k)
            all = kavro::data::matches(valueIn(*fields[k], rows_[i]), values[k], fields[k]->DataType(), options);
        if (all) return i;
    }
    return -1;
}

bool TADOQuery::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    checkActive("Locate");
    checkBrowseMode();
    const QList<TField*> fields = fieldList(keyFields);
    const int found = findRow(fields, keyValueList(keyValues, fields.size(), describe()), options);
    if (found < 0) return false;
    current_ = found;
    bof_ = false;
    eof_ = false;
    return true;
}

QVariant TADOQuery::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField) const {
    checkActive("Lookup");
    const QList<TField*> fields = fieldList(keyFields);
    const TField* result = FieldByName(resultField);
    const int found = findRow(fields, keyValueList(keyValues, fields.size(), describe()), {});
    return found < 0 ? QVariant() : valueIn(*result, rows_[found]);
}

// ---- bookmarks -----------------------------------------------------------

TBookmark TADOQuery::GetBookmark() const {
    checkActive("GetBookmark");
    if (current_ < 0) return TBookmark();
    return TBookmark{rows_[current_].id, rows_[current_].key};
}

int TADOQuery::rowOfBookmark(const TBookmark& bookmark) const {
    if (!bookmark.IsValid()) return -1;
    if (!isNullValue(bookmark.key)) {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].key == bookmark.key) return i;
        return -1;
    }
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == bookmark.id) return i;
    return -1;
}

bool TADOQuery::BookmarkValid(const TBookmark& bookmark) const {
    checkActive("BookmarkValid");
    return rowOfBookmark(bookmark) >= 0;
}

void TADOQuery::GotoBookmark(const TBookmark& bookmark) {
    checkActive("GotoBookmark");
    checkBrowseMode();
    const int row = rowOfBookmark(bookmark);
    if (row < 0) throw EDatabaseError(describe() + QStringLiteral(": the bookmark fits no row of the result"));
    current_ = row;
    bof_ = false;
    eof_ = false;
}

// ---- editing -------------------------------------------------------------

void TADOQuery::startEdit(TDataSetState state, const Row& from) {
    buffer_ = from;
    buffer_.values.resize(slotCount_);
    bufferChanged_ = QList<bool>(slotCount_, false);
    state_ = state;
}

void TADOQuery::Insert() {
    checkActive("Insert");
    checkBrowseMode();
    Row fresh;
    fresh.values = QList<QVariant>(slotCount_);
    startEdit(dsInsert, fresh);
}

void TADOQuery::Append() {
    checkActive("Append");
    Insert();
}

void TADOQuery::Edit() {
    checkActive("Edit");
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (current_ < 0) {
        Insert();
        return;
    }
    startEdit(dsEdit, rows_[current_]);
}

void TADOQuery::Cancel() {
    checkActive("Cancel");
    if (state_ != dsEdit && state_ != dsInsert) return;
    state_ = dsBrowse;
    buffer_ = Row();
    bufferChanged_.clear();
}

bool TADOQuery::Modified() const {
    return (state_ == dsEdit || state_ == dsInsert) && bufferChanged_.contains(true);
}

QString TADOQuery::targetTable() const {
    if (!keyTable_.isEmpty()) return keyTable_;
    QString table;
    for (TField* f : fields_) {
        if (f->FieldKind() != fkData || f->baseTable_.isEmpty()) continue;
        if (table.isEmpty())
            table = f->baseTable_;
        else if (table.compare(f->baseTable_, Qt::CaseInsensitive) != 0)
            return QString();
    }
    return table;
}

void TADOQuery::Post() {
    checkActive("Post");
    if (state_ != dsEdit && state_ != dsInsert) return;
    const QString table = targetTable();
    if (table.isEmpty())
        throw EDatabaseError(describe() +
                             QStringLiteral(": the row cannot be written: the result names no base table"));

    RowChange change;
    change.kind = state_ == dsInsert ? RowChange::Insert : RowChange::Update;
    change.table = table;
    change.key = buffer_.key;
    for (TField* f : fields_) {
        if (f->FieldKind() != fkData || f->slot_ < 0 || !bufferChanged_[f->slot_]) continue;
        if (!f->baseTable_.isEmpty() && f->baseTable_.compare(table, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(
                QStringLiteral("%1: field '%2' belongs to table %3 and cannot be written through this query")
                    .arg(describe(), f->FieldName(), f->baseTable_));
        change.values.append({f->baseColumn_, buffer_.values[f->slot_]});
    }
    if (change.kind == RowChange::Update) {
        if (change.values.isEmpty()) {
            Cancel();
            return;
        }
        if (isNullValue(change.key))
            throw EDatabaseError(describe() +
                                 QStringLiteral(": the row cannot be changed: the database gave no key for it"));
    }

    const AppliedRow applied = withErrorContext(describe(), [&] { return session("Post")->applyRow(change); });

    Row row = buffer_;
    row.key = applied.key;
    bool anyBaseKnown = false;
    for (const ColumnInfo& c : std::as_const(columns_)) anyBaseKnown = anyBaseKnown || !c.baseTable.isEmpty();
    for (int c = 0; c < columns_.size(); ++c) {
        const ColumnInfo& column = columns_[c];
        const bool belongs =
            column.baseTable.isEmpty() ? !anyBaseKnown : column.baseTable.compare(table, Qt::CaseInsensitive) == 0;
        if (!belongs) continue;
        const QString& name = column.baseColumn.isEmpty() ? column.name : column.baseColumn;
        for (const ColumnValue& v : applied.values)
            if (v.column.compare(name, Qt::CaseInsensitive) == 0) row.values[c] = v.value;
    }
    if (state_ == dsInsert) {
        row.id = nextRowId_++;
        rows_.append(std::move(row));
        current_ = rows_.size() - 1;
    } else {
        rows_[current_] = std::move(row);
    }
    state_ = dsBrowse;
    buffer_ = Row();
    bufferChanged_.clear();
    bof_ = false;
    eof_ = false;
    calculate(current_);
}

// ---- field access --------------------------------------------------------

TField* TADOQuery::FieldByName(const QString& name) const {
    if (TField* f = fields_.FindField(name)) return f;
    if (!Active() && persistent_.isEmpty())
        throw EDatasetClosed(QStringLiteral("FieldByName '%1'").arg(name), describe());
    throw EDatabaseError(QStringLiteral("%1: field '%2' not found").arg(describe(), name));
}

QVariant TADOQuery::fieldValue(const TField& field) const {
    if (state_ == dsInactive)
        throw EDatasetClosed(QStringLiteral("reading field '%1'").arg(field.FieldName()), describe());
    if (state_ == dsEdit || state_ == dsInsert) return valueIn(field, buffer_);
    if (current_ < 0) return QVariant();
    return valueIn(field, rows_[current_]);
}

void TADOQuery::setFieldValue(TField& field, const QVariant& value) {
    if (state_ == dsInactive)
        throw EDatasetClosed(QStringLiteral("setting field '%1'").arg(field.FieldName()), describe());
    if (!hasSlot(field.FieldKind()) || field.slot_ < 0)
        throw EDatabaseError(QStringLiteral("%1: field '%2' cannot be modified").arg(describe(), field.FieldName()));
    const QVariant stored = kavro::data::coerced(value, field.DataType(), field.FieldName());
    if (state_ == dsCalcFields) {
        if (!isCalculated(field.FieldKind()))
            throw EDatabaseError(QStringLiteral("%1: only calculated fields can be set while calculating (field '%2')")
                                     .arg(describe(), field.FieldName()));
        rows_[current_].values[field.slot_] = stored;
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        throw EDatabaseError(
            QStringLiteral("%1: not in edit or insert mode (setting field '%2')").arg(describe(), field.FieldName()));
    if (field.ReadOnly())
        throw EDatabaseError(QStringLiteral("%1: field '%2' cannot be modified").arg(describe(), field.FieldName()));
    buffer_.values[field.slot_] = stored;
    bufferChanged_[field.slot_] = true;
}
