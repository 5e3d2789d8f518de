/*
 * Connects the Jet SQL engine to the data-access layer. JetProvider::open reads the connection
 * string, opens a JetSqlSession and wraps it in JetSession. JetSession turns engine results into
 * ResultSet rows of QVariant and turns row edits into RowWrite calls. Values move between engine
 * and Qt types through variantOf, variantOfRaw and paramOf, with dates carried as serial day
 * numbers. Exceptions from the engine are rethrown as EDatabaseError, and open failures are also
 * sorted into a TDataFailure. registerJetProvider makes all of this available under the
 * Microsoft.Jet.OLEDB.4.0 provider name.
 */
#include "jetsql/provider/JetProvider.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "jet/CalculatedValue.h"
#include "jet/JetError.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/JetSqlSession.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldValues.h"

namespace jetsql {

namespace {

using jet::ColumnType;

QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// Characters a Text column holds; a calculated one's length counts its wrapper.
int textLengthOf(const jet::Column& c) {
    // Length is in bytes of two-byte characters, so a 100-byte Text column holds 50. A calculated
    // column first loses kCalculatedWrapperSize bytes, and the result never drops below 0.
    return std::max(int(c.length) - (c.calculated() ? jet::kCalculatedWrapperSize : 0), 0) / 2;
}

// autonumber changes only a Long, turning it into ftAutoInc. Complex columns come out as
// ftInteger, matching the integer id that variantOf gives a ComplexKey.
TFieldType fieldTypeOf(ColumnType type, bool autonumber = false) {
    switch (type) {
        case ColumnType::Boolean:
            return ftBoolean;
        case ColumnType::Byte:
            return ftByte;
        case ColumnType::Integer:
            return ftSmallint;
        case ColumnType::Long:
            return autonumber ? ftAutoInc : ftInteger;
        case ColumnType::Currency:
            return ftCurrency;
        case ColumnType::Single:
            return ftSingle;
        case ColumnType::Double:
            return ftFloat;
        case ColumnType::DateTime:
            return ftDateTime;
        case ColumnType::Binary:
            return ftVarBytes;
        case ColumnType::Text:
            return ftWideString;
        case ColumnType::Ole:
            return ftBlob;
        case ColumnType::Memo:
            return ftWideMemo;
        case ColumnType::Guid:
            return ftGuid;
        case ColumnType::Numeric:
            return ftFMTBcd;
        case ColumnType::BigInt:
            return ftLargeint;
        case ColumnType::Complex:
            return ftInteger;
        case ColumnType::ExtendedDateTime:
            return ftDateTime;
    }
    return ftUnknown;
}

// A serial that fromSerial rejects becomes a null QDateTime. Whole seconds are the finest unit
// carried.
QDateTime dateTimeOf(double serial) {
    const auto parts = fromSerial(serial);
    if (!parts) return QDateTime();
    return QDateTime(QDate(parts->year, parts->month, parts->day), QTime(parts->hour, parts->minute, parts->second));
}

// Inverse of dateTimeOf; milliseconds are dropped.
double serialOf(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return toSerial(DateParts{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

// Currency is stored in ten-thousandths, so 125000 units become 12.5. A Decimal goes through its
// text to a double, and a GUID becomes its formatted text.
QVariant variantOf(const jet::Value& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QVariant();
            else if constexpr (std::is_same_v<T, bool>)
                return QVariant(v);
            else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
                return QVariant(static_cast<int>(v));
            else if constexpr (std::is_same_v<T, int64_t>)
                return QVariant(static_cast<qlonglong>(v));
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                return QVariant(static_cast<double>(v));
            else if constexpr (std::is_same_v<T, jet::Currency>)
                return QVariant(static_cast<double>(v.units) / 10000.0);
            else if constexpr (std::is_same_v<T, jet::DateTime>)
                return QVariant(dateTimeOf(v.days));
            else if constexpr (std::is_same_v<T, std::string>)
                return QVariant(qtext(v));
            else if constexpr (std::is_same_v<T, jet::Bytes>)
                return QVariant(QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size())));
            else if constexpr (std::is_same_v<T, jet::Guid>)
                return QVariant(qtext(jet::formatGuid(v)));
            else if constexpr (std::is_same_v<T, jet::Decimal>)
                return QVariant(qtext(jet::formatDecimal(v)).toDouble());
            else if constexpr (std::is_same_v<T, jet::ExtDateTime>)
                // Its ISO text: QDateTime stops at milliseconds, the text keeps all
                // seven decimals, reads as a date-time and is written back exactly.
                return QVariant(qtext(jet::formatExtDateTime(v)));
            else if constexpr (std::is_same_v<T, jet::ComplexKey>)
                return QVariant(static_cast<int>(v.id));
            else
                return QVariant();
        },
        value);
}

// An expression's value as SQLite computed it.
QVariant variantOfRaw(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const qlonglong n = sqlite3_value_int64(v);
            // Integers that fit in 32 bits become Int, which lets expressionType report ftInteger.
            // Wider ones stay LongLong.
            if (n >= INT32_MIN && n <= INT32_MAX) return QVariant(static_cast<int>(n));
            return QVariant(n);
        }
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(v));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
        default:
            return QVariant();
    }
}

// Guesses a computed column's type from its non-null values. Int gives ftInteger unless something
// wider came first, and LongLong lifts Int to ftLargeint. Double sets ftFloat whatever came
// before. Bytes return ftBlob at once. A date-time after a value of another kind, or any other
// variant type, returns ftWideString. All-null columns stay ftUnknown.
TFieldType expressionType(const QList<QList<QVariant>>& rows, int column) {
    TFieldType type = ftUnknown;
    for (const auto& row : rows) {
        const QVariant& v = row[column];
        if (v.isNull()) continue;
        switch (v.typeId()) {
            case QMetaType::Int:
                if (type == ftUnknown) type = ftInteger;
                break;
            case QMetaType::LongLong:
                if (type == ftUnknown || type == ftInteger) type = ftLargeint;
                break;
            case QMetaType::Double:
                type = ftFloat;
                break;
            case QMetaType::QByteArray:
                return ftBlob;
            case QMetaType::QDateTime:
                if (type == ftUnknown || type == ftDateTime) {
                    type = ftDateTime;
                    break;
                }
                return ftWideString;
            default:
                return ftWideString;
        }
    }
    return type;
}

// Null and invalid values become an empty parameter. Booleans go as -1 and 0, and every integer
// width as int64. Dates and times become serial day numbers, with a bare time placed on
// 1899-12-30. Bytes are copied, and anything else is sent as text.
SqlParam paramOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::monostate{};
    switch (v.typeId()) {
        case QMetaType::Bool:
            return int64_t{v.toBool() ? -1 : 0};
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::SChar:
            return int64_t{v.toLongLong()};
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble();
        case QMetaType::QDateTime:
            return serialOf(v.toDateTime());
        case QMetaType::QDate:
            return serialOf(v.toDate().startOfDay());
        case QMetaType::QTime:
            return serialOf(QDateTime(QDate(1899, 12, 30), v.toTime()));
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return std::vector<uint8_t>(b.begin(), b.end());
        }
        default:
            return v.toString().toStdString();
    }
}

[[noreturn]] void raise(const std::exception& e) {
    // The converted error carries only the engine's message.
    throw EDatabaseError(QString::fromUtf8(e.what()));
}

// Why the file at `path` could not be opened, from the engine's error code.
// The engine reports a missing file as a failed open, like any other refusal
// of the operating system; the file's absence tells them apart.
TDataFailure openFailureOf(const jet::JetError& e, const QString& path) {
    switch (e.code()) {
        case jet::JetErrc::BadPassword:
            return TDataFailure::BadPassword;
        case jet::JetErrc::NotJet:
        case jet::JetErrc::Truncated:
        case jet::JetErrc::Corrupt:
            return TDataFailure::Damaged;
        case jet::JetErrc::Busy:
            return TDataFailure::Locked;
        case jet::JetErrc::Io:
            return QFileInfo::exists(path) ? TDataFailure::Other : TDataFailure::FileMissing;
        default:
            return TDataFailure::Other;
    }
}

// Owns the engine session. Each call turns std::exception into EDatabaseError but rethrows an
// EDatabaseError already raised, unchanged.
class JetSession : public DataSession {
public:
    explicit JetSession(std::unique_ptr<JetSqlSession> session) : session_(std::move(session)) {}

    ResultSet query(const QString& sql) override {
        try {
            auto q = session_->query(sql.toStdString());
            ResultSet out;
            for (int i = 0; i < q->columnCount(); ++i) {
                const ResultColumnInfo& c = q->column(i);
                ColumnInfo info;
                info.name = qtext(c.name);
                // Columns read straight from a table carry type, size and base names, and are
                // read-only only when autonumber or calculated. Computed columns are always
                // read-only. They take the engine's type when it gives one; otherwise the type is
                // inferred from their values once all rows are in.
                if (c.column) {
                    info.dataType = fieldTypeOf(c.column->valueType(), c.column->autonumber());
                    info.size = c.column->valueType() == ColumnType::Text ? textLengthOf(*c.column) : 0;
                    info.readOnly = c.column->autonumber() || c.column->calculated();
                    info.baseTable = qtext(c.table);
                    info.baseColumn = qtext(c.column->name);
                } else {
                    info.readOnly = true;
                    if (c.type) info.dataType = fieldTypeOf(*c.type);
                }
                out.columns.append(info);
            }
            // Rows get keys only when the result has a key table. Otherwise each row still gets a
            // null key, so keys stay aligned with rows by index.
            const bool keyed = !q->keyTable().empty();
            if (keyed) out.keyTable = qtext(q->keyTable());
            while (q->next()) {
                QList<QVariant> row;
                row.reserve(q->columnCount());
                for (int i = 0; i < q->columnCount(); ++i)
                    row.append(q->valueType(i) ? variantOf(q->value(i)) : variantOfRaw(q->raw(i)));
                out.rows.append(std::move(row));
                const auto key = keyed ? q->rowKey() : std::nullopt;
                out.keys.append(key ? QVariant(static_cast<qlonglong>(*key)) : QVariant());
            }
            // Runs after all rows are fetched, because expressionType needs to inspect them.
            for (int i = 0; i < out.columns.size(); ++i)
                if (!q->column(i).column && !q->column(i).type) out.columns[i].dataType = expressionType(out.rows, i);
            return out;
        } catch (const EDatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            raise(e);
        }
    }

    qint64 execute(const QString& sql) override {
        try {
            return session_->execute(sql.toStdString());
        } catch (const std::exception& e) {
            raise(e);
        }
    }

    // An update needs the change's key as an integer and throws without one; other changes leave
    // write.key unset. The returned values are paired with the table definition's columns by
    // index.
    AppliedRow applyRow(const RowChange& change) override {
        try {
            RowWrite write;
            write.table = change.table.toStdString();
            if (change.kind == RowChange::Update) {
                bool ok = false;
                const qlonglong key = change.key.toLongLong(&ok);
                if (!ok)
                    throw EDatabaseError(change.table + QStringLiteral(": the row has no key to write it back by"));
                write.key = key;
            }
            for (const ColumnValue& v : change.values)
                write.values.emplace_back(v.column.toStdString(), paramOf(v.value));
            const WrittenRow written = session_->writeRow(write);
            AppliedRow applied;
            applied.key = QVariant(static_cast<qlonglong>(written.key));
            for (size_t i = 0; i < written.values.size(); ++i)
                applied.values.append({qtext(written.def->columns[i].name), variantOf(written.values[i])});
            return applied;
        } catch (const EDatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            raise(e);
        }
    }

private:
    std::unique_ptr<JetSqlSession> session_;
};

}  // namespace

std::unique_ptr<DataSession> JetProvider::open(const ConnectionString& connection, const SessionOptions& options) {
    const QString path = connection.value(QStringLiteral("Data Source"));
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Microsoft.Jet.OLEDB.4.0: the connection string names no Data Source"));
    JetSqlOpenOptions open;
    if (connection.contains(QStringLiteral("Jet OLEDB:Database Password")))
        open.password = connection.value(QStringLiteral("Jet OLEDB:Database Password")).toStdString();
    // Read-only when the caller asks for read mode, or when the connection string's Mode is "Read"
    // in any case.
    open.readOnly = options.mode == cmRead ||
                    connection.value(QStringLiteral("Mode")).compare(QStringLiteral("Read"), Qt::CaseInsensitive) == 0;
    try {
        // The inner try retries the open read-only once. The outer try converts whatever either
        // attempt throws.
        try {
            return std::make_unique<JetSession>(std::make_unique<JetSqlSession>(path.toStdString(), open));
        } catch (const jet::JetError& e) {
            // A file this user may read but not write opens read-only, as
            // Jet opens it; a write then fails with the file's read-only error.
            if (open.readOnly || e.code() != jet::JetErrc::ReadOnly) throw;
            open.readOnly = true;
            return std::make_unique<JetSession>(std::make_unique<JetSqlSession>(path.toStdString(), open));
        }
    } catch (const jet::JetError& e) {
        // Engine errors keep their message and gain a failure kind. Other exceptions carry only
        // the message.
        throw EDatabaseError(QString::fromUtf8(e.what()), openFailureOf(e, path));
    } catch (const std::exception& e) {
        raise(e);
    }
}

void registerJetProvider() {
    // Registers one shared provider instance under the Jet OLE DB provider name.
    ProviderRegistry::add(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), std::make_shared<JetProvider>());
}

}  // namespace jetsql
