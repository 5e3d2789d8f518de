#include "tests/platform/support/TestProvider.h"

#include <QRegularExpression>

#include "platform/data/DataError.h"

ColumnInfo col(const QString& name, TFieldType type, int size, bool readOnly, const QString& baseTable,
               const QString& baseColumn) {
    return ColumnInfo{name, type, size, readOnly, baseTable, baseColumn};
}

namespace {

QString normalized(const QString& sql) {
    return sql.simplified();
}

class TestSession : public DataSession {
public:
    explicit TestSession(std::shared_ptr<TestDatabase> db) : db_(std::move(db)) { ++db_->liveSessions; }
    ~TestSession() override { --db_->liveSessions; }
    ResultSet query(const QString& sql) override { return db_->query(sql); }
    qint64 execute(const QString& sql) override { return db_->execute(sql); }
    AppliedRow applyRow(const RowChange& change) override { return db_->applyRow(change); }

private:
    std::shared_ptr<TestDatabase> db_;
};

}  // namespace

void TestDatabase::answer(const QString& sql, const ResultSet& result) {
    answers_.insert(normalized(sql), result);
}

void TestDatabase::failOn(const QString& sql, const QString& message) {
    failures_.insert(normalized(sql), message);
}

TestTable& TestDatabase::addTable(const QString& name, const QList<ColumnInfo>& columns) {
    TestTable t;
    t.name = name;
    t.columns = columns;
    for (ColumnInfo& c : t.columns)
        if (c.baseTable.isEmpty()) c.baseTable = name;
    tables_.append(t);
    return tables_.last();
}

TestTable* TestDatabase::table(const QString& name) {
    for (TestTable& t : tables_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

void TestDatabase::addRow(const QString& name, const QList<QVariant>& values) {
    TestTable* t = table(name);
    if (!t) throw EDatabaseError(QStringLiteral("test database has no table %1").arg(name));
    t->rows.append(values);
    t->keys.append(nextRowId_++);
}

ResultSet TestDatabase::query(const QString& sql) {
    const QString key = normalized(sql);
    queries.append(sql);
    if (failures_.contains(key)) throw EDatabaseError(failures_.value(key));
    if (answers_.contains(key)) return answers_.value(key);
    static const QRegularExpression selectAll(QStringLiteral("^select \\* from (\\w+)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto match = selectAll.match(key);
    if (match.hasMatch()) {
        if (TestTable* t = table(match.captured(1))) {
            ResultSet result;
            result.columns = t->columns;
            result.rows = t->rows;
            for (qint64 k : t->keys) result.keys.append(k);
            result.keyTable = t->name;
            return result;
        }
    }
    throw EDatabaseError(QStringLiteral("test database has no answer for \"%1\"").arg(key));
}

qint64 TestDatabase::execute(const QString& sql) {
    executed.append(sql);
    const QString key = normalized(sql);
    if (failures_.contains(key)) throw EDatabaseError(failures_.value(key));
    return affectedRows;
}

AppliedRow TestDatabase::applyRow(const RowChange& change) {
    if (!applyError.isEmpty()) throw EDatabaseError(applyError);
    applied.append(change);
    TestTable* t = table(change.table);
    AppliedRow result;
    if (!t) {  // not kept in memory: echo the values with a fresh key
        result.key = change.kind == RowChange::Insert ? QVariant(nextRowId_++) : change.key;
        result.values = change.values;
        return result;
    }
    int row = -1;
    if (change.kind == RowChange::Insert) {
        QList<QVariant> values(t->columns.size());
        for (int c = 0; c < t->columns.size(); ++c)
            if (t->columns[c].dataType == ftAutoInc) {
                qint64 next = 1;
                for (const auto& r : std::as_const(t->rows)) next = std::max(next, r.value(c).toLongLong() + 1);
                values[c] = next;
            }
        t->rows.append(values);
        t->keys.append(nextRowId_++);
        row = t->rows.size() - 1;
    } else {
        row = t->keys.indexOf(change.key.toLongLong());
        if (row < 0)
            throw EDatabaseError(
                QStringLiteral("test table %1 has no row with key %2").arg(t->name).arg(change.key.toString()));
    }
    for (const ColumnValue& v : change.values) {
        int c = 0;
        while (c < t->columns.size() && t->columns[c].name.compare(v.column, Qt::CaseInsensitive) != 0) ++c;
        if (c == t->columns.size())
            throw EDatabaseError(QStringLiteral("test table %1 has no column %2").arg(t->name, v.column));
        t->rows[row][c] = v.value;
    }
    result.key = t->keys[row];
    for (int c = 0; c < t->columns.size(); ++c) result.values.append({t->columns[c].name, t->rows[row][c]});
    return result;
}

std::unique_ptr<DataSession> TestProvider::open(const ConnectionString& connection, const SessionOptions& options) {
    db_->opened.append(connection.toString());
    db_->modes.append(options.mode);
    if (!db_->openError.isEmpty()) throw EDatabaseError(db_->openError);
    return std::make_unique<TestSession>(db_);
}

ScopedTestProvider::ScopedTestProvider(const QString& name) : name_(name), db_(std::make_shared<TestDatabase>()) {
    ProviderRegistry::add(name_, std::make_shared<TestProvider>(db_));
}

ScopedTestProvider::~ScopedTestProvider() {
    ProviderRegistry::remove(name_);
}

QString ScopedTestProvider::connectionString() const {
    return QStringLiteral("Provider=%1;Data Source=test").arg(name_);
}
