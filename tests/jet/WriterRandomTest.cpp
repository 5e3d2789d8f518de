// A randomised run of the writer: tables created and dropped, rows inserted,
// updated (often growing, so they move) and deleted, long values inline, on
// one page or in chains, some transactions rolled back, duplicate keys
// refused. After every commit our reader must give exactly the model's rows;
// at intervals and at the end mdb-json must too, and the integrity check
// must pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/Writer.h"
#include "tests/support/jet/MdbJsonRows.h"
#include "tests/jet/journal/TempFolder.h"

namespace jet {
namespace {

using keys::test::JsonRow;
using keys::test::JsonScalar;

// The expected state of one table: its definition, the rows the reader must return, and the ID the
// writer should have handed out last.
struct ModelTable {
    TableSpec definition;
    std::map<int64_t, std::vector<Value>> rows;  // by packed RowId
    // The model assumes IDs run 1, 2, 3 per table; a rolled-back transaction discards the copy
    // that counted its inserts, so rolled-back inserts are expected to use no IDs.
    int32_t lastAutonumber = 0;
};
using Model = std::map<std::string, ModelTable>;

// One mt19937 seeded once feeds every choice of the run, so a seed replays the same run only while
// the order of the pick and chance calls stays the same.
class RandomRun {
public:
    explicit RandomRun(unsigned seed) : rng_(seed) {}

    // Every table gets an ID primary key plus 2 to 7 columns c0, c1, … of random types; a Text
    // column gets a size from 1 to 255.
    TableSpec randomSpec(const std::string& name) {
        static const ColumnType kTypes[] = {ColumnType::Long,    ColumnType::Integer,  ColumnType::Byte,
                                            ColumnType::Boolean, ColumnType::Currency, ColumnType::DateTime,
                                            ColumnType::Double,  ColumnType::Text,     ColumnType::Memo};
        TableSpec definition{name, {{"ID", ColumnType::Long, 0, true}}, {{"PrimaryKey", {{"ID", true}}, true, true}}};
        int columns = pick(2, 7);
        std::vector<std::string> keyable;
        for (int i = 0; i < columns; ++i) {
            ColumnType type = kTypes[pick(0, 8)];
            std::string column = "c" + std::to_string(i);
            definition.columns.push_back({column, type, uint16_t(type == ColumnType::Text ? pick(1, 255) : 0)});
            // Only these five types may be indexed; Byte, Double, Text and Memo columns never are.
            if (type == ColumnType::Long || type == ColumnType::Integer || type == ColumnType::Currency ||
                type == ColumnType::DateTime || type == ColumnType::Boolean)
                keyable.push_back(column);
        }
        // In 70 of 100 cases a non-unique index Ix is added on one keyable column with a random
        // flag; half of those take a second column, the first keyable one or, when that was
        // already chosen, the last, so the two always differ.
        if (!keyable.empty() && chance(70)) {
            IndexSpec index{"Ix", {{keyable[size_t(pick(0, int(keyable.size()) - 1))], chance(50)}}, false, false};
            if (keyable.size() > 1 && chance(50))
                index.columns.push_back(
                    {keyable.front() == index.columns[0].column ? keyable.back() : keyable.front(), true});
            definition.indexes.push_back(index);
        }
        return definition;
    }

    // Column 0 is left as an empty Value for the writer to number; every other non-Boolean column
    // is null one time in 5, or one in 20 for a growing row, and Booleans are never null.
    std::vector<Value> randomRow(const TableSpec& definition, bool growing) {
        std::vector<Value> row{Value()};
        for (size_t i = 1; i < definition.columns.size(); ++i) {
            const ColumnSpec& c = definition.columns[i];
            if (c.type != ColumnType::Boolean && chance(growing ? 5 : 20)) {
                row.emplace_back();
                continue;
            }
            switch (c.type) {
                case ColumnType::Long:
                    row.emplace_back(int32_t(pick(-2000000, 2000000)));
                    break;
                case ColumnType::Integer:
                    row.emplace_back(int16_t(pick(-30000, 30000)));
                    break;
                case ColumnType::Byte:
                    row.emplace_back(uint8_t(pick(0, 255)));
                    break;
                case ColumnType::Boolean:
                    row.emplace_back(chance(50));
                    break;
                case ColumnType::Currency:
                    // Currency values are multiples of 7 units.
                    row.emplace_back(Currency{int64_t(pick(-5000000, 5000000)) * 7});
                    break;
                case ColumnType::DateTime:
                    // A day number from 30000 to 50000 plus a whole number of seconds as a
                    // fraction of 86400; 43200 seconds adds 0.5.
                    row.emplace_back(DateTime{double(pick(30000, 50000)) + double(pick(0, 86399)) / 86400.0});
                    break;
                case ColumnType::Double:
                    // Dividing by 64, a power of two, keeps each value exact in binary.
                    row.emplace_back(double(pick(-1000000, 1000000)) / 64.0);
                    break;
                case ColumnType::Text:
                    // A growing text fills at least half its column, so an update tends to enlarge
                    // the row.
                    row.emplace_back(text(size_t(pick(growing ? c.size / 2 : 0, c.size))));
                    break;
                // Only Memo reaches here: kinds 0–4 give 0–300 characters, 5–7 give 300–4000 and
                // 8–9 give 4000–12000, and a growing row adds 500–3000 more.
                default: {
                    int kind = pick(0, 9);
                    size_t length = kind < 5   ? size_t(pick(0, 300))
                                    : kind < 8 ? size_t(pick(300, 4000))
                                               : size_t(pick(4000, 12000));
                    if (growing) length += size_t(pick(500, 3000));
                    row.emplace_back(text(length));
                }
            }
        }
        return row;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // chance(70) is true for 70 of the 100 values pick(1, 100) can return.
    bool chance(int percent) { return pick(1, 100) <= percent; }

private:
    // Text of `chars` UTF-16 units, Turkish letters included, no zero bytes.
    std::string text(size_t chars) {
        // Each piece counts as one UTF-16 unit, however many bytes it takes here.
        static const char* kPieces[] = {"a", "b", "k", "Z", " ", "0", "9", "ş", "ğ", "İ", "ı", "ö", "Ç", "-", "é"};
        std::string s;
        for (size_t i = 0; i < chars; ++i) s += kPieces[pick(0, 14)];
        return s;
    }

    std::mt19937 rng_;
};

// A short form for failure messages: a string shows its first 40 bytes and its full length in
// parentheses.
std::string describe(const Value& v) {
    if (isNull(v)) return "null";
    if (auto p = std::get_if<bool>(&v)) return *p ? "true" : "false";
    if (auto p = std::get_if<uint8_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<int16_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<int32_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<Currency>(&v)) return formatCurrency(*p);
    if (auto p = std::get_if<DateTime>(&v)) return formatDateTime(*p);
    if (auto p = std::get_if<std::string>(&v)) return "'" + p->substr(0, 40) + "'(" + std::to_string(p->size()) + ")";
    return "?";
}

// True when mdb-json's value is the same as ours. mdb-json leaves out an
// empty text as it leaves out a null.
bool sameAsMdbJson(const Value& ours, const JsonScalar* theirs) {
    // Ours null matches only an absent key; ours an empty string also matches an absent key.
    if (isNull(ours)) return theirs == nullptr;
    if (auto p = std::get_if<std::string>(&ours); p && p->empty() && !theirs) return true;
    if (!theirs) return false;
    // An integer from mdb-json must agree within 1e-9 and a double within 1e-6, relative to the
    // wanted value, or absolute below 1.0: wanting 0.5, 0.5000004 passes.
    auto number = [&](double want) {
        if (auto i = std::get_if<int64_t>(theirs))
            return std::fabs(double(*i) - want) <= 1e-9 * std::max(1.0, std::fabs(want));
        if (auto d = std::get_if<double>(theirs)) return std::fabs(*d - want) <= 1e-6 * std::max(1.0, std::fabs(want));
        return false;
    };
    if (auto p = std::get_if<bool>(&ours)) return number(*p ? 1 : 0);
    if (auto p = std::get_if<uint8_t>(&ours)) return number(*p);
    if (auto p = std::get_if<int16_t>(&ours)) return number(*p);
    if (auto p = std::get_if<int32_t>(&ours)) return number(*p);
    if (auto p = std::get_if<double>(&ours)) return number(*p);
    // Currency units are ten-thousandths, so 125 units compare as 0.0125.
    if (auto p = std::get_if<Currency>(&ours)) return number(double(p->units) / 10000.0);
    if (auto p = std::get_if<DateTime>(&ours)) {
        // mdb-json's default spelling: MM/DD/YY HH:MM:SS
        CivilTime t = toCivil(*p);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", t.month, t.day, int(t.year % 100), t.hour,
                      t.minute, t.second);
        auto s = std::get_if<std::string>(theirs);
        return s && *s == buf;
    }
    if (auto p = std::get_if<std::string>(&ours)) {
        auto s = std::get_if<std::string>(theirs);
        return s && *s == *p;
    }
    return false;
}

// Reads every model table by a full scan keyed by packed RowId, checks the count and then each row
// column by column; a table dropped from the model is not looked at.
void expectReaderMatches(Database& db, const Model& model, const std::string& when) {
    for (const auto& [name, table] : model) {
        std::map<int64_t, std::vector<Value>> read;
        for (TableCursor c = db.scan(name); c.next();) read[c.rowId().packed()] = c.values();
        ASSERT_EQ(table.rows.size(), read.size()) << when << ": rows of " << name;
        for (const auto& [id, values] : table.rows) {
            auto it = read.find(id);
            ASSERT_NE(it, read.end()) << when << ": " << name << " lost row " << id;
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(values[i], it->second[i]) << when << ": " << name << " row " << id << " column " << i << ": "
                                                    << describe(values[i]) << " read as " << describe(it->second[i]);
        }
    }
}

// mdb-json rows are matched to the model's by the ID column, an int64 in the JSON and an int32 in
// the model.
void expectMdbJsonMatches(const std::string& path, const Model& model, const std::string& when) {
    for (const auto& [name, table] : model) {
        std::vector<JsonRow> theirs = keys::test::mdbJsonRows(path, name);
        ASSERT_EQ(table.rows.size(), theirs.size()) << when << ": mdb-json rows of " << name;
        // mdbtools lists a moved row where its bytes live: match by ID.
        std::map<int64_t, const JsonRow*> byId;
        for (const JsonRow& r : theirs) byId[std::get<int64_t>(r.at("ID"))] = &r;
        for (const auto& [id, values] : table.rows) {
            // operator[] yields a null pointer for an ID mdb-json did not list, which the next
            // assertion reports.
            const JsonRow* r = byId[std::get<int32_t>(values[0])];
            ASSERT_NE(nullptr, r) << when << ": mdb-json lacks " << name << " ID " << describe(values[0]);
            for (size_t i = 0; i < values.size(); ++i) {
                auto it = r->find(table.definition.columns[i].name);
                const JsonScalar* v = it == r->end() ? nullptr : &it->second;
                ASSERT_TRUE(sameAsMdbJson(values[i], v))
                    << when << ": " << name << "." << table.definition.columns[i].name << " = " << describe(values[i])
                    << " differs in mdb-json";
            }
        }
    }
}

TEST(WriterRandom, ManyTransactionsAgreeWithOurReaderAndMdbtools) {
    // KAVRO_RANDOM_SEED replays a failed run.
    const char* fixed = std::getenv("KAVRO_RANDOM_SEED");
    const unsigned seed = fixed ? unsigned(std::stoul(fixed)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    RecordProperty("seed", std::to_string(seed));
    RandomRun run(seed);
    journal::test::TempFolder dir;
    const std::string path = dir.file("random.mdb");
    // A failed run leaves its file behind for a closer look.
    struct KeepOnFailure {
        std::string from, to;
        ~KeepOnFailure() {
            if (!::testing::Test::HasFailure()) return;
            std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
            std::printf("the file is kept as %s\n", to.c_str());
        }
    } keep{path, (std::filesystem::temp_directory_path() / ("kavro-random-" + std::to_string(seed) + ".mdb")).string()};
    auto db = createDatabase(path);
    Model model;
    int tablesMade = 0, refused = 0;

    // Each round runs 1 to 30 operations in one transaction against next, a copy of the model;
    // only a commit makes next the model.
    for (int round = 0; round < 60; ++round) {
        const std::string when = "round " + std::to_string(round);
        Model next = model;
        WriteTransaction tx(*db);
        int ops = run.pick(1, 30);
        for (int op = 0; op < ops; ++op) {
            int what = run.pick(1, 100);
            // A table is created when there is none, or for a roll of 1 to 4 while there are fewer
            // than 6; tablesMade only grows, so a dropped table's name is never reused.
            if (next.empty() || (what <= 4 && next.size() < 6)) {
                std::string name = "Tablo" + std::to_string(++tablesMade);
                ModelTable t{run.randomSpec(name), {}, 0};
                tx.createTable(t.definition);
                next[name] = t;
                continue;
            }
            auto it = next.begin();
            std::advance(it, run.pick(0, int(next.size()) - 1));
            ModelTable& t = it->second;
            // With fewer than 6 tables rolls 5 and 6 drop one, with 6 tables rolls 1 to 6 do; the
            // last table is never dropped.
            if (what <= 6 && next.size() > 1) {
                tx.dropTable(it->first);
                next.erase(it);
            } else if (what <= 55 || t.rows.empty()) {
                std::vector<Value> row = run.randomRow(t.definition, false);
                if (!t.rows.empty() && run.chance(5)) {
                    // Five times in a hundred the row copies an existing ID and the insert must
                    // throw; the model stays as it was and the autonumber does not advance.
                    row[0] = t.rows.begin()->second[0];  // a duplicate primary key
                    EXPECT_THROW(tx.insertRow(it->first, row), JetError) << when;
                    ++refused;
                    continue;
                }
                RowId id = tx.insertRow(it->first, row);
                row[0] = int32_t(++t.lastAutonumber);
                t.rows[id.packed()] = row;
            } else {
                auto victim = t.rows.begin();
                std::advance(victim, run.pick(0, int(t.rows.size()) - 1));
                // The model's key is the packed RowId, so it converts back into the RowId the
                // writer gave.
                RowId id = RowId::fromPointer(uint32_t(victim->first));
                // Rolls 56 to 85 update the row, growing it six times in ten, and rolls 86 to 100
                // delete it.
                if (what <= 85) {
                    std::vector<Value> row = run.randomRow(t.definition, run.chance(60));
                    row[0] = victim->second[0];
                    tx.updateRow(it->first, id, row);
                    victim->second = row;
                } else {
                    tx.deleteRow(it->first, id);
                    t.rows.erase(victim);
                }
            }
        }
        // About one transaction in seven is rolled back, and the reader must then match the
        // unchanged model.
        if (run.chance(15)) {
            tx.rollback();
        } else {
            tx.commit();
            model = std::move(next);
        }
        expectReaderMatches(*db, model, when);
        // A failed ASSERT inside a helper returns only from the helper, so the test stops here
        // itself.
        if (HasFatalFailure()) return;
        // mdb-json is compared after rounds 14, 29, 44 and 59.
        if (round % 15 == 14) {
            expectMdbJsonMatches(path, model, when);
            if (HasFatalFailure()) return;
        }
    }
    CheckReport report = checkDatabase(*db);
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
    db.reset();
    // A fresh handle checks what the file holds on its own, not what the writing handle kept.
    auto reopened = Database::open(path);
    expectReaderMatches(*reopened, model, "reopened");
    expectMdbJsonMatches(path, model, "at the end");
    RecordProperty("refused", std::to_string(refused));
}

}  // namespace
}  // namespace jet
