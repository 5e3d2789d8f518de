#include "tests/support/jet/CommitWorkload.h"

#include <map>
#include <vector>

#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace jet::workload {

namespace {

std::string textOf(int64_t n, int item) {
    return "c" + std::to_string(n) + "-" + std::to_string(item) + std::string(size_t((n * 7 + item * 13) % 60), 't');
}
size_t memoLength(int64_t n, int item) {
    return item == 0 && n % 4 == 0 ? 9000 + size_t(n % 7) : size_t((n * 31 + item * 101) % 900);
}
char memoFill(int64_t n, int item) {
    return char('a' + (n + item) % 26);
}
size_t metaNoteLength(int64_t n) {
    return size_t((n * 37) % 3000);
}

}  // namespace

void createFile(const std::string& path) {
    auto db = createDatabase(path);
    WriteTransaction tx(*db);
    tx.createTable({"Log",
                    {{"ID", ColumnType::Long, 0, true},
                     {"Commit", ColumnType::Long},
                     {"Item", ColumnType::Integer},
                     {"Label", ColumnType::Text, 100},
                     {"Body", ColumnType::Memo}},
                    {{"PrimaryKey", {{"ID", true}}, true, true},
                     {"CommitItem", {{"Commit", true}, {"Item", true}}, true, false}}});
    tx.createTable(
        {"Meta", {{"Last", ColumnType::Long}, {"Note", ColumnType::Memo}, {"Tag", ColumnType::Text, 200}}, {}});
    tx.insertRow("Meta", {int32_t(0), std::string(), std::string("start")});
    tx.commit();
}

int64_t lastCommit(Database& db) {
    Database::ReadScope scope(db);
    TableCursor c = db.scan("Meta");
    return c.next() ? std::get<int32_t>(c.value(0)) : -1;
}

void runCommit(Database& db, int64_t n) {
    WriteTransaction tx(db);
    for (int item = 0; item < kRowsPerCommit; ++item)
        tx.insertRow("Log", {Value(), int32_t(n), int16_t(item), textOf(n, item),
                             std::string(memoLength(n, item), memoFill(n, item))});
    std::vector<RowId> old;
    {
        TableCursor c = db.scan("Log");
        while (c.next())
            if (std::get<int32_t>(c.value(1)) == n - kKept) old.push_back(c.rowId());
    }
    for (RowId r : old) tx.deleteRow("Log", r);
    TableCursor meta = db.scan("Meta");
    meta.next();
    RowId metaRow = meta.rowId();
    tx.updateRow("Meta", metaRow, {int32_t(n), std::string(metaNoteLength(n), 'n'), std::string(size_t(n % 200), 'g')});
    tx.commit();
}

std::string verify(Database& db, int64_t& last) {
    Database::ReadScope scope(db);
    last = -1;
    {
        TableCursor meta = db.scan("Meta");
        if (!meta.next()) return "Meta has no row";
        last = std::get<int32_t>(meta.value(0));
        const auto& note = meta.value(1);
        size_t noteLength = std::holds_alternative<std::string>(note) ? std::get<std::string>(note).size() : 0;
        if (noteLength != metaNoteLength(last)) return "Meta's note does not belong to commit " + std::to_string(last);
        if (meta.next()) return "Meta has two rows";
    }
    std::map<int64_t, std::vector<bool>> seen;
    TableCursor c = db.scan("Log");
    while (c.next()) {
        int64_t n = std::get<int32_t>(c.value(1));
        int item = std::get<int16_t>(c.value(2));
        std::string where = "commit " + std::to_string(n) + " item " + std::to_string(item);
        if (n > last || n <= last - kKept) return "Log holds " + where + " though Meta says " + std::to_string(last);
        if (item < 0 || item >= kRowsPerCommit) return "Log holds " + where;
        auto& items = seen[n];
        items.resize(kRowsPerCommit);
        if (items[size_t(item)]) return "Log holds " + where + " twice";
        items[size_t(item)] = true;
        if (std::get<std::string>(c.value(3)) != textOf(n, item)) return "the label of " + where + " is wrong";
        if (std::get<std::string>(c.value(4)) != std::string(memoLength(n, item), memoFill(n, item)))
            return "the body of " + where + " is wrong";
    }
    for (int64_t n = std::max<int64_t>(1, last - kKept + 1); n <= last; ++n) {
        auto it = seen.find(n);
        if (it == seen.end()) return "commit " + std::to_string(n) + " is missing";
        for (bool present : it->second)
            if (!present) return "commit " + std::to_string(n) + " is incomplete";
    }
    return "";
}

}  // namespace jet::workload
