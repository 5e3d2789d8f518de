// Changes to the definition of tables through the write transaction, on the
// engine itself: indexes, columns, relationships and saved queries made,
// changed and dropped on a new file and on Access-made ones. After every
// change the file is reopened: the definition reads back as made, the rows
// as they were, the integrity check finds nothing and mdbtools reads the same
// rows. Every refusal carries its error kind, names the table, and leaves the
// file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/CatalogProperties.h"
#include "jet/Relationships.h"
#include "jet/SavedQueries.h"
#include "jet/check/Checker.h"
#include "jet/write/ValueConversion.h"
#include "jet/write/Writer.h"
#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"
#include "tests/support/jet/MdbJsonRows.h"
#include "tests/support/jet/ReadEverything.h"

namespace jet {
namespace {

using jettest::indexEntries;
using kavrotest::commandOutput;
using Rows = std::vector<std::vector<Value>>;
using Change = std::function<void(WriteTransaction&)>;

// The null Value used for absent values and for autonumber columns left to the engine.
const Value kNull = std::monostate{};

// Renders a value as text for comparing across types. Bytes become 0x followed by lowercase hex,
// null becomes NULL, and anything else is converted as for a Text column, or gives "?" when that
// fails.
std::string shown(const Value& v) {
    if (isNull(v)) return "NULL";
    if (const auto* b = std::get_if<Bytes>(&v)) {
        std::string hex;
        char two[3];
        for (uint8_t byte : *b) {
            // Two hex digits and the terminator fit the three bytes.
            std::snprintf(two, sizeof two, "%02x", byte);
            hex += two;
        }
        return "0x" + hex;
    }
    auto text = convertForColumn(v, ColumnType::Text);
    return text ? std::get<std::string>(*text) : "?";
}

Rows rowsOf(Database& db, const std::string& table) {
    Rows rows;
    TableCursor c = db.scan(table);
    while (c.next()) rows.push_back(c.values());
    return rows;
}

// One column's values from every row. r.at throws out_of_range if a row is shorter than at.
std::vector<Value> column(const Rows& rows, size_t at) {
    std::vector<Value> out;
    for (const auto& r : rows) out.push_back(r.at(at));
    return out;
}

// The definition and the rows of every user table, as text: two files
// that print the same hold the same tables.
std::string describe(Database& db) {
    // Lists each user table's autonumber counter, each column's type byte, length and flags, and
    // each index's kind, real-index flags and columns (marked desc when descending), then every
    // row. Two files holding the same tables give the same text.
    std::string out;
    for (const std::string& name : db.userTables()) {
        auto def = db.table(name);
        out += "table " + name + " autonumber " + std::to_string(def->lastAutonumber) + "\n";
        for (const Column& c : def->columns)
            out += "  column " + c.name + " type " + std::to_string(c.typeByte) + " length " +
                   std::to_string(c.length) + " flags " + std::to_string(c.flags) + "\n";
        for (const Index& x : def->indexes) {
            out += "  index " + x.name + " kind " + std::to_string(int(x.kind)) + " flags " +
                   std::to_string(def->realIndexOf(x).flags) + " on";
            for (const IndexColumn& ic : def->realIndexOf(x).columns)
                out += " " + def->columnByNumber(ic.columnNumber)->name + (ic.ascending ? "" : " desc");
            out += "\n";
        }
        for (const auto& row : rowsOf(db, name)) {
            out += "  row";
            for (const Value& v : row) {
                const std::string text = shown(v);
                // A value longer than 60 characters is replaced by its size and hash. The
                // 3000-character memo of Cari then stays short but still changes the text if it
                // changes. std::hash is only compared within one run.
                out += " " + (text.size() <= 60 ? text
                                                : std::to_string(text.size()) + " characters, hash " +
                                                      std::to_string(std::hash<std::string>{}(text)));
            }
            out += "\n";
        }
    }
    return out;
}

std::string describeFile(const std::string& path) {
    auto db = Database::open(path);
    // The database closes when this returns, before the caller opens the file again.
    return describe(*db);
}

// Our reading and mdb-json's agree on every text and number of every user table.
void expectMdbtoolsAgrees(Database& db, const std::string& path) {
    // Both readings must list the same rows in the same order. Each non-null value must then match
    // theirs in the way its JSON kind allows.
    for (const std::string& name : db.userTables()) {
        auto def = db.table(name);
        const Rows ours = rowsOf(db, name);
        const auto theirs = keys::test::mdbJsonRows(path, name);
        ASSERT_EQ(ours.size(), theirs.size()) << name;
        for (size_t r = 0; r < ours.size(); ++r)
            for (size_t i = 0; i < def->columns.size(); ++i) {
                const Value& v = ours[r][i];
                auto it = theirs[r].find(def->columns[i].name);
                // A column missing from their row and a JSON null are both treated as absent.
                const bool absent = it == theirs[r].end() || std::holds_alternative<std::monostate>(it->second);
                // Nulls and booleans are not compared. Every other value of ours must have a
                // counterpart.
                if (isNull(v) || def->columns[i].type() == ColumnType::Boolean) continue;
                SCOPED_TRACE(name + "." + def->columns[i].name + " row " + std::to_string(r));
                ASSERT_FALSE(absent) << shown(v);
                // Text is compared as a JSON string. A JSON integer is compared with our value
                // shown as text. A JSON double is compared with a tolerance of 1e-6 times the
                // larger of 1 and its size: for 10.5, about 1.05e-5.
                if (const auto* s = std::get_if<std::string>(&v)) {
                    EXPECT_EQ(keys::test::JsonScalar(*s), it->second);
                } else if (const auto* n = std::get_if<int64_t>(&it->second)) {
                    EXPECT_EQ(shown(v), std::to_string(*n));
                } else if (const auto* d = std::get_if<double>(&it->second)) {
                    auto number = convertForColumn(v, ColumnType::Double);
                    ASSERT_TRUE(number && std::holds_alternative<double>(*number)) << shown(v);
                    EXPECT_NEAR(std::get<double>(*number), *d, 1e-6 * std::max(1.0, std::fabs(*d)));
                }
            }
    }
}

// The file after a change: it reopens, passes the integrity check and
// mdbtools reads what we read.
void expectSound(const std::string& path, const std::string& step) {
    SCOPED_TRACE(step);
    auto db = Database::open(path);
    // Each problem the integrity check reports becomes a failure of its own.
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
    expectMdbtoolsAgrees(*db, path);
}

std::string schemaOf(const std::string& path) {
    // mdb-schema's MySQL rendering, with indexes, NOT NULL and relations. stderr is merged in, so
    // any error appears in the text searched.
    return commandOutput("mdb-schema --indexes --not-null --relations '" + path + "' mysql 2>&1");
}

// A change that must be refused: the error has `code`, names the table and
// says `why`; the transaction is still usable, and committing it leaves
// the file as it was.
void expectRefused(const std::string& path, const Change& change, JetErrc code, const std::string& table,
                   const std::string& why) {
    // Snapshot of the whole file's contents, compared once the refused transaction has been
    // committed.
    const std::string before = describeFile(path);
    {
        auto db = Database::open(path, {OpenMode::ReadWrite, std::nullopt});
        WriteTransaction tx(*db);
        try {
            // The change must throw. If it does not, the failure is recorded and the commit still
            // runs.
            change(tx);
            ADD_FAILURE() << "accepted";
        } catch (const JetError& e) {
            // Codes are compared as int so that a mismatch prints as numbers.
            EXPECT_EQ(int(code), int(e.code())) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(table)) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(why)) << e.what();
        }
        // Committing after the refusal checks that a refused change leaves nothing pending: the
        // file must describe the same afterwards.
        tx.commit();
    }
    EXPECT_EQ(before, describeFile(path));
    expectSound(path, "after the refusal");
}

// Applies one change in its own transaction and commits. The database closes at the end, so the
// next open sees the committed file. Exceptions propagate to the caller.
void commitChange(const std::string& path, const Change& change) {
    auto db = Database::open(path, {OpenMode::ReadWrite, std::nullopt});
    WriteTransaction tx(*db);
    change(tx);
    tx.commit();
}

// Returns null for an unknown name. Most checks below dereference it directly.
const Index* indexNamed(const TableDef& def, const std::string& name) {
    return def.findIndex(name);
}

// Cari (accounts, autonumbered, a unique index on Kod), Hareket (movements
// that name accounts) and Etiket (one column, no index, no autonumber), on
// a new file.
void makeFile(const std::string& path) {
    // Any earlier file is removed first, so every case starts from the same new file.
    std::filesystem::remove(path);
    auto db = createDatabase(path);
    WriteTransaction tx(*db);
    // Column positions 0 to 7 (ID, Kod, Ad, Bakiye, Adet, Notlar, Anahtar, Tutar) are relied on
    // below by cariWithout and changedColumn. ID is the autonumber. The table has a primary key on
    // ID and a unique index on Kod.
    tx.createTable({"Cari",
                    {{"ID", ColumnType::Long, 0, true},
                     {"Kod", ColumnType::Text, 10},
                     {"Ad", ColumnType::Text, 40},
                     {"Bakiye", ColumnType::Double},
                     {"Adet", ColumnType::Long},
                     {"Notlar", ColumnType::Memo},
                     {"Anahtar", ColumnType::Guid},
                     {"Tutar", ColumnType::Numeric, 0, false, false, 10, 2}},
                    {{"PrimaryKey", {{"ID"}}, true, true}, {"ixKod", {{"Kod"}}, true}}});
    const Guid guid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    // The data is chosen for the cases below. Kod holds "01", "1", "7" and null. Ad holds Şişli
    // twice. Adet has one null. Notlar holds a 3000-character memo. Only the first row has a GUID.
    // The autonumbers run 1 to 4.
    tx.insertRow("Cari", {kNull, std::string("01"), std::string("Şişli"), 10.5, int32_t(300), std::string("kısa"),
                          guid, kNull});
    tx.insertRow("Cari", {kNull, std::string("1"), std::string("Beykoz"), kNull, int32_t(7), std::string(3000, 'n'),
                          kNull, kNull});
    tx.insertRow("Cari", {kNull, std::string("7"), std::string("Şişli"), 2.0, kNull, kNull, kNull, kNull});
    tx.insertRow("Cari", {kNull, kNull, std::string("Ayşe"), 1.25, int32_t(5), std::string(40, 'a'), kNull, kNull});
    tx.createTable({"Hareket",
                    {{"HID", ColumnType::Long, 0, true},
                     {"CariID", ColumnType::Long},
                     {"KodRef", ColumnType::Text, 10},
                     {"Miktar", ColumnType::Currency}},
                    {{"PrimaryKey", {{"HID"}}, true, true}}});
    // Hareket's CariID values are 1, 2 and null. Its KodRef values repeat Cari's "01" and "1".
    tx.insertRow("Hareket", {kNull, int32_t(1), std::string("01"), Currency{15000}});
    tx.insertRow("Hareket", {kNull, int32_t(2), std::string("1"), Currency{-2500}});
    tx.insertRow("Hareket", {kNull, kNull, kNull, kNull});
    // Etiket has one text column, no index and no autonumber, which the primary-key and autonumber
    // cases need.
    tx.createTable({"Etiket", {{"Ad", ColumnType::Text, 10}}, {}});
    tx.insertRow("Etiket", {std::string("a")});
    tx.insertRow("Etiket", {std::string("b")});
    tx.commit();
}

// What a change that succeeds must show: `has` (and not `lacks`) in
// mdb-schema's output, and what `check` asserts on the file reopened.
struct Made {
    std::string what;
    Change change;
    // An empty has or lacks skips that search.
    std::string has;
    std::string lacks;
    // May be empty. It runs on the file reopened read-write, so it may write.
    std::function<void(Database&)> check;
};

// A change refused: its error kind, the table the message names and why.
struct Refused {
    std::string what;
    Change change;
    JetErrc code;
    std::string table;
    std::string why;
};

class SchemaChange : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary path is taken from the TempCopy, and makeFile then writes the file there.
        file_ = std::make_unique<jettest::TempCopy>("schema.mdb", std::vector<uint8_t>{});
        path_ = file_->path();
        makeFile(path_);
        auto db = Database::open(path_);
        // The rows of Cari as made, before any change, kept as the expected rows for the checks.
        cari_ = rowsOf(*db, "Cari");
    }

    // Each case on a file of its own, so that no case hides another.
    void run(const std::vector<Made>& made, const std::vector<Refused>& refused) {
        for (const Made& m : made) {
            SCOPED_TRACE(m.what);
            // The file is made again for each case, so no earlier change is seen.
            makeFile(path_);
            // ASSERT_NO_THROW returns from run on a throw, skipping the remaining cases.
            ASSERT_NO_THROW(commitChange(path_, m.change));
            const std::string schema = schemaOf(path_);
            if (!m.has.empty()) {
                EXPECT_NE(std::string::npos, schema.find(m.has)) << schema;
            }
            if (!m.lacks.empty()) {
                EXPECT_EQ(std::string::npos, schema.find(m.lacks)) << schema;
            }
            expectSound(path_, m.what);
            if (m.check) {
                auto db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
                m.check(*db);
            }
        }
        for (const Refused& r : refused) {
            SCOPED_TRACE(r.what);
            makeFile(path_);
            expectRefused(path_, r.change, r.code, r.table, r.why);
        }
    }

    // Cari's rows as made, without the column at `dropped` (when given).
    Rows cariWithout(std::optional<size_t> dropped = std::nullopt) const {
        // A copy of the rows as made. The optional position is erased from each row; long is the
        // iterator offset type.
        Rows rows = cari_;
        if (dropped)
            for (auto& r : rows) r.erase(r.begin() + long(*dropped));
        return rows;
    }

    // A write after the change that must be refused with `code`.
    static void expectWriteRefused(Database& db, JetErrc code, const std::function<void(WriteTransaction&)>& write) {
        // The transaction is never committed and ends when this returns. Only the error code is
        // checked, not the message.
        WriteTransaction tx(db);
        try {
            write(tx);
            ADD_FAILURE() << "the write was accepted";
        } catch (const JetError& e) {
            EXPECT_EQ(int(code), int(e.code())) << e.what();
        }
    }

    std::unique_ptr<jettest::TempCopy> file_;
    std::string path_;
    Rows cari_;
};

// Sets name, columns and uniqueness. ignoreNulls, required and primary are set on the result
// afterwards by the cases that need them.
IndexSpec index(std::string name, std::vector<IndexColumnSpec> columns, bool unique = false) {
    return {std::move(name), std::move(columns), unique};
}

TEST_F(SchemaChange, CreateIndex) {
    // Making an index must leave the rows of Cari exactly as made.
    auto sameRows = [this](Database& db) { EXPECT_EQ(cari_, rowsOf(db, "Cari")); };
    const std::vector<Made> made = {
        {"on a GUID column, descending",
         [](WriteTransaction& tx) { tx.createIndex("Cari", index("ixAnahtar", {{"Anahtar", false}})); },
         "ALTER TABLE `Cari` ADD INDEX `ixAnahtar` (`Anahtar`)",
         "",
         [&](Database& db) {
             sameRows(db);
             // Four entries: one per row, including the three rows with a null GUID.
             EXPECT_EQ(4u, indexEntries(db, "Cari", "ixAnahtar"));
         }},
        {"on a text column",
         [](WriteTransaction& tx) { tx.createIndex("Cari", index("ixAd", {{"Ad"}})); },
         "ALTER TABLE `Cari` ADD INDEX `ixAd` (`Ad`)",
         "",
         [&](Database& db) {
             sameRows(db);
             EXPECT_EQ(4u, indexEntries(db, "Cari", "ixAd"));
             EXPECT_EQ(IndexKind::Normal, indexNamed(*db.table("Cari"), "ixAd")->kind);
         }},
        {"unique on two columns, one descending",
         [](WriteTransaction& tx) { tx.createIndex("Cari", index("ixAdBakiye", {{"Ad"}, {"Bakiye", false}}, true)); },
         "ADD UNIQUE INDEX `ixAdBakiye`",
         "",
         [&](Database& db) {
             sameRows(db);
             auto def = db.table("Cari");
             const RealIndex& real = def->realIndexOf(*indexNamed(*def, "ixAdBakiye"));
             ASSERT_EQ(2u, real.columns.size());
             EXPECT_FALSE(real.columns[1].ascending);
             EXPECT_TRUE(real.unique());
             // Ad Şişli with Bakiye 2.0 repeats the third row's pair, so the new unique index
             // refuses it.
             expectWriteRefused(db, JetErrc::Constraint, [](WriteTransaction& tx) {
                 tx.insertRow("Cari", {kNull, kNull, std::string("Şişli"), 2.0, kNull, kNull, kNull, kNull});
             });
         }},
        {"ignoring nulls",
         [](WriteTransaction& tx) {
             IndexSpec x = index("ixAdet", {{"Adet"}});
             x.ignoreNulls = true;
             tx.createIndex("Cari", x);
         },
         "ADD INDEX `ixAdet` (`Adet`)",
         "",
         [&](Database& db) {
             sameRows(db);
             // Three entries: the row with a null Adet is left out.
             EXPECT_EQ(3u, indexEntries(db, "Cari", "ixAdet"));
         }},
        {"requiring a value",
         [](WriteTransaction& tx) {
             IndexSpec x = index("ixAdZorunlu", {{"Ad"}});
             x.required = true;
             tx.createIndex("Cari", x);
         },
         "ADD INDEX `ixAdZorunlu` (`Ad`)",
         "",
         [&](Database& db) {
             sameRows(db);
             // A row with no Ad is refused once the index requires a value.
             expectWriteRefused(db, JetErrc::Constraint, [](WriteTransaction& tx) {
                 tx.insertRow("Cari", {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull});
             });
         }},
        {"primary key of a table without one",
         [](WriteTransaction& tx) {
             IndexSpec x = index("pkEtiket", {{"Ad"}});
             x.primary = true;
             tx.createIndex("Etiket", x);
         },
         "ALTER TABLE `Etiket` ADD PRIMARY KEY (`Ad`)",
         "",
         [&](Database& db) {
             auto def = db.table("Etiket");
             EXPECT_EQ(IndexKind::PrimaryKey, indexNamed(*def, "pkEtiket")->kind);
             // The primary key makes Ad non-nullable. "A" differs from the existing "a" only in
             // case and is still refused, so the key treats them as equal.
             EXPECT_FALSE(def->findColumn("Ad")->nullable());
             expectWriteRefused(db, JetErrc::Constraint,
                                [](WriteTransaction& tx) { tx.insertRow("Etiket", {std::string("A")}); });
         }},
    };
    // Each refusal fails on the data or names as made. Şişli is in Ad twice. Adet has a null. Cari
    // already has PrimaryKey. IXKOD matches ixKod in another case. Ad and ad are one column.
    // Notlar is a memo. Tutar is Numeric.
    const std::vector<Refused> refused = {
        {"duplicates in a unique index",
         [](WriteTransaction& tx) { tx.createIndex("Cari", index("ixAd", {{"Ad"}}, true)); }, JetErrc::Constraint,
         "Cari", "two rows have the same key"},
        {"a null in a required index",
         [](WriteTransaction& tx) {
             IndexSpec x = index("ixAdet", {{"Adet"}});
             x.required = true;
             tx.createIndex("Cari", x);
         },
         JetErrc::Constraint, "Cari", "a row has no value in the key"},
        {"a second primary key",
         [](WriteTransaction& tx) {
             IndexSpec x = index("pk2", {{"Kod"}});
             x.primary = true;
             tx.createIndex("Cari", x);
         },
         JetErrc::Constraint, "Cari", "already has a primary key, 'PrimaryKey'"},
        {"a name taken, in other case", [](WriteTransaction& tx) { tx.createIndex("Cari", index("IXKOD", {{"Ad"}})); },
         JetErrc::Constraint, "Cari", "already has an index of that name"},
        {"a name the catalog refuses", [](WriteTransaction& tx) { tx.createIndex("Cari", index("a.b", {{"Ad"}})); },
         JetErrc::Constraint, "Cari", "a.b"},
        {"no columns", [](WriteTransaction& tx) { tx.createIndex("Cari", index("ix", {})); }, JetErrc::Constraint,
         "Cari", "1 to 10 columns"},
        {"a column twice", [](WriteTransaction& tx) { tx.createIndex("Cari", index("ix", {{"Ad"}, {"ad"}})); },
         JetErrc::Constraint, "Cari", "named twice"},
        {"an unknown column", [](WriteTransaction& tx) { tx.createIndex("Cari", index("ix", {{"Yok"}})); },
         JetErrc::NotFound, "Cari", "no column 'Yok'"},
        {"an unknown table", [](WriteTransaction& tx) { tx.createIndex("Yok", index("ix", {{"Ad"}})); },
         JetErrc::NotFound, "Yok", "Yok"},
        {"a memo column", [](WriteTransaction& tx) { tx.createIndex("Cari", index("ix", {{"Notlar"}})); },
         JetErrc::Constraint, "Cari", "memo and OLE columns cannot be indexed"},
        {"a decimal column", [](WriteTransaction& tx) { tx.createIndex("Cari", index("ix", {{"Tutar"}})); },
         JetErrc::Unsupported, "Cari", "column 'Tutar' has a key kind this engine cannot keep"},
        {"a system table", [](WriteTransaction& tx) { tx.createIndex("MSysACEs", index("ix", {{"ACM"}})); },
         JetErrc::Constraint, "MSysACEs", "system table"},
    };
    run(made, refused);
}

TEST_F(SchemaChange, DropIndex) {
    const std::vector<Made> made = {
        {"a unique index",
         [](WriteTransaction& tx) { tx.dropIndex("Cari", "ixKod"); },
         "ALTER TABLE `Cari` ADD PRIMARY KEY (`ID`)",
         "ixKod",
         [&](Database& db) {
             // Dropping ixKod leaves the rows as they were and only PrimaryKey, on one real index.
             EXPECT_EQ(cari_, rowsOf(db, "Cari"));
             auto def = db.table("Cari");
             ASSERT_EQ(1u, def->indexes.size());
             EXPECT_EQ(1u, def->realIndexes.size());
             // Kod is free to repeat now.
             WriteTransaction tx(db);
             // With the unique index gone, a second "01" in Kod is accepted.
             EXPECT_NO_THROW(
                 tx.insertRow("Cari", {kNull, std::string("01"), kNull, kNull, kNull, kNull, kNull, kNull}));
         }},
        {"the primary key, before another index",
         [](WriteTransaction& tx) { tx.dropIndex("Cari", "PrimaryKey"); },
         "ADD UNIQUE INDEX `ixKod` (`Kod`)",
         "ALTER TABLE `Cari` ADD PRIMARY KEY",
         [&](Database& db) {
             EXPECT_EQ(cari_, rowsOf(db, "Cari"));
             auto def = db.table("Cari");
             ASSERT_EQ(1u, def->indexes.size());
             // With PrimaryKey dropped, ixKod is numbered 0 and points at real index 0.
             EXPECT_EQ(0u, def->indexes[0].number);
             EXPECT_EQ(0u, def->indexes[0].realIndex);
             // Four entries, including the row with a null Kod.
             EXPECT_EQ(4u, indexEntries(db, "Cari", "ixKod"));
         }},
    };
    // Refusals for an unknown index, an unknown table and an index of a system table.
    const std::vector<Refused> refused = {
        {"an unknown index", [](WriteTransaction& tx) { tx.dropIndex("Cari", "Yok"); }, JetErrc::NotFound, "Cari",
         "no index 'Yok'"},
        {"an unknown table", [](WriteTransaction& tx) { tx.dropIndex("Yok", "ixKod"); }, JetErrc::NotFound, "Yok",
         "Yok"},
        {"an index of a system table", [](WriteTransaction& tx) { tx.dropIndex("MSysObjects", "ParentIdName"); },
         JetErrc::Constraint, "MSysObjects", "system table"},
    };
    run(made, refused);
}

TEST_F(SchemaChange, AddColumn) {
    const std::vector<Made> made = {
        {"text with a default value",
         [](WriteTransaction& tx) {
             // The default is stored as the DefaultValue property, kept as text with its quotes.
             ColumnSpec c{"Eposta", ColumnType::Text, 50};
             c.defaultValue = "\"x@y\"";
             tx.addColumn("Cari", c);
         },
         "`Eposta`\t\t\tvarchar (50)",
         "",
         [&](Database& db) {
             Rows rows = rowsOf(db, "Cari");
             // The new column sits at position 8 and is null in every existing row. The default
             // does not fill the rows already there.
             EXPECT_EQ(std::vector<Value>(4, kNull), column(rows, 8));
             for (auto& r : rows) r.pop_back();
             EXPECT_EQ(cari_, rows);
             auto props = readTableProperties(db, "Cari");
             EXPECT_EQ("\"x@y\"", propertyText(props.column("Eposta"), "DefaultValue").value_or("none"));
             // The table numbers on from where it was.
             WriteTransaction tx(db);
             // Rows now take nine values. A null ID gets the next number after lastAutonumber 4,
             // so 5.
             tx.insertRow("Cari", {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, std::string("e")});
             tx.commit();
             EXPECT_EQ(Value(int32_t(5)), rowsOf(db, "Cari").back()[0]);
         }},
        {"a required memo: the rows there keep a null, later writes need a value",
         [](WriteTransaction& tx) {
             ColumnSpec c{"Aciklama", ColumnType::Memo};
             c.notNull = true;
             tx.addColumn("Cari", c);
         },
         "`Aciklama`",
         "",
         [&](Database& db) {
             // Existing rows keep a null in the required memo, the Required property is set, and a
             // new null is refused.
             EXPECT_EQ(std::vector<Value>(4, kNull), column(rowsOf(db, "Cari"), 8));
             EXPECT_EQ(true, propertyFlag(readTableProperties(db, "Cari").column("Aciklama"), "Required"));
             expectWriteRefused(db, JetErrc::Constraint, [](WriteTransaction& tx) {
                 tx.insertRow("Cari", {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull});
             });
         }},
        {"an autonumber numbers the rows there",
         [](WriteTransaction& tx) { tx.addColumn("Etiket", {"No", ColumnType::Long, 0, true}); },
         "`No`",
         "",
         [&](Database& db) {
             // Adding an autonumber to Etiket numbers its rows 1 and 2 in scan order and sets
             // lastAutonumber to 2.
             const Rows rows = rowsOf(db, "Etiket");
             ASSERT_EQ(2u, rows.size());
             EXPECT_EQ((std::vector<Value>{std::string("a"), int32_t(1)}), rows[0]);
             EXPECT_EQ((std::vector<Value>{std::string("b"), int32_t(2)}), rows[1]);
             EXPECT_EQ(2u, db.table("Etiket")->lastAutonumber);
         }},
    };
    // AD matches Ad in another case. Cari already has ID as its autonumber. A Text spec without a
    // size has 0 characters. Integer cannot be an autonumber. Precision 29 is over the limit of
    // 28.
    const std::vector<Refused> refused = {
        {"a name taken, in other case", [](WriteTransaction& tx) { tx.addColumn("Cari", {"AD", ColumnType::Long}); },
         JetErrc::Constraint, "Cari", "already has a column of that name"},
        {"a second autonumber",
         [](WriteTransaction& tx) { tx.addColumn("Cari", {"No", ColumnType::Long, 0, true}); }, JetErrc::Constraint,
         "Cari", "already has an autonumber column, 'ID'"},
        {"a text column of no characters", [](WriteTransaction& tx) { tx.addColumn("Cari", {"T", ColumnType::Text}); },
         JetErrc::Constraint, "Cari", "1 to 255 characters"},
        {"an autonumber that is not a Long",
         [](WriteTransaction& tx) { tx.addColumn("Etiket", {"No", ColumnType::Integer, 0, true}); },
         JetErrc::Constraint, "Etiket", "only Long columns can be autonumbers"},
        {"a decimal beyond 28 digits",
         [](WriteTransaction& tx) { tx.addColumn("Cari", {"D", ColumnType::Numeric, 0, false, false, 29, 0}); },
         JetErrc::Constraint, "Cari", "precision of 1 to 28"},
        {"an unknown table", [](WriteTransaction& tx) { tx.addColumn("Yok", {"X", ColumnType::Long}); },
         JetErrc::NotFound, "Yok", "Yok"},
        {"a system table", [](WriteTransaction& tx) { tx.addColumn("MSysObjects", {"X", ColumnType::Long}); },
         JetErrc::Constraint, "MSysObjects", "system table"},
    };
    run(made, refused);
}

TEST_F(SchemaChange, DropColumn) {
    const std::vector<Made> made = {
        {"a memo with long values",
         [](WriteTransaction& tx) { tx.dropColumn("Cari", "Notlar"); },
         "",
         "`Notlar`",
         [&](Database& db) {
             // Notlar was at position 5. The autonumber counter and the unique index on Kod are
             // left as they were.
             EXPECT_EQ(cariWithout(5), rowsOf(db, "Cari"));
             EXPECT_EQ(4u, db.table("Cari")->lastAutonumber);
             EXPECT_EQ(4u, indexEntries(db, "Cari", "ixKod"));
         }},
        {"a column before indexed ones",
         [](WriteTransaction& tx) {
             // The index is made first in the same transaction. Dropping Bakiye then moves Adet
             // from position 4 to 3, and the index must still name Adet.
             tx.createIndex("Cari", index("ixAdet", {{"Adet"}}));
             tx.dropColumn("Cari", "Bakiye");
         },
         "ADD INDEX `ixAdet` (`Adet`)",
         "`Bakiye`",
         [&](Database& db) {
             EXPECT_EQ(cariWithout(3), rowsOf(db, "Cari"));
             auto def = db.table("Cari");
             // The index column is resolved by number, so this checks that the number still leads
             // to Adet.
             EXPECT_EQ("Adet", def->columnByNumber(def->realIndexOf(*indexNamed(*def, "ixAdet")).columns[0].columnNumber)->name);
         }},
        // A column's properties go with it: a new column of the same name
        // starts without them.
        {"a column with properties, then one of the same name added",
         [](WriteTransaction& tx) {
             // The fifth field marks the column required. Together with the default, this gives
             // Eposta two properties that the drop must take away.
             ColumnSpec c{"Eposta", ColumnType::Text, 50, false, true};
             c.defaultValue = "\"x@y\"";
             tx.addColumn("Cari", c);
             tx.dropColumn("Cari", "Eposta");
             tx.addColumn("Cari", {"Eposta", ColumnType::Long});
         },
         "`Eposta`\t\t\tint",
         "",
         [&](Database& db) {
             const ObjectProperties properties = readTableProperties(db, "Cari");
             const PropertyMap* map = properties.column("Eposta");
             // Neither property carries over to the new Eposta, and an all-null insert is
             // accepted.
             EXPECT_FALSE(propertyText(map, "DefaultValue"));
             EXPECT_FALSE(propertyFlag(map, "Required"));
             WriteTransaction tx(db);
             EXPECT_NO_THROW(tx.insertRow("Cari", {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull}));
         }},
    };
    // Kod is in ixKod, ID is in PrimaryKey, and Ad is the only column of Etiket.
    const std::vector<Refused> refused = {
        {"a column of an index", [](WriteTransaction& tx) { tx.dropColumn("Cari", "Kod"); }, JetErrc::Constraint,
         "Cari", "part of index 'ixKod'"},
        {"the primary key's column", [](WriteTransaction& tx) { tx.dropColumn("Cari", "ID"); }, JetErrc::Constraint,
         "Cari", "part of index 'PrimaryKey'"},
        {"the last column", [](WriteTransaction& tx) { tx.dropColumn("Etiket", "Ad"); }, JetErrc::Constraint,
         "Etiket", "at least one column"},
        {"an unknown column", [](WriteTransaction& tx) { tx.dropColumn("Cari", "Yok"); }, JetErrc::NotFound, "Cari",
         "no column 'Yok'"},
        {"a system table", [](WriteTransaction& tx) { tx.dropColumn("MSysObjects", "Lv"); }, JetErrc::Constraint,
         "MSysObjects", "system table"},
    };
    run(made, refused);
}

// A column change that keeps the rows: the column's values after it, and
// every other column as it was.
Made changedColumn(const Rows& before, std::string what, ColumnSpec changed, size_t at, std::vector<Value> after,
                   std::string has) {
    // Captures everything by value, since the check runs after this function has returned. The
    // other columns are checked by copying the changed column's new values into the rows as made
    // and comparing whole rows.
    auto check = [=](Database& db) {
        Rows rows = rowsOf(db, "Cari");
        EXPECT_EQ(after, column(rows, at));
        Rows others = before;
        // Bounded by both row counts. A difference in count then shows in the comparison of whole
        // rows.
        for (size_t r = 0; r < rows.size() && r < others.size(); ++r) others[r][at] = rows[r][at];
        EXPECT_EQ(others, rows);
        auto def = db.table("Cari");
        EXPECT_EQ(changed.type, def->columns[at].type());
        if (changed.type == ColumnType::Text) {
            // A text column's stored length is twice its character count: size 20 gives 40.
            EXPECT_EQ(changed.size * 2, def->columns[at].length);
        }
        // Altering a column must leave the autonumber counter at 4.
        EXPECT_EQ(4u, def->lastAutonumber);
    };
    return {std::move(what), [changed](WriteTransaction& tx) { tx.alterColumn("Cari", changed); }, std::move(has), "",
            check};
}

TEST_F(SchemaChange, AlterColumn) {
    // Expected results: Adet as Double gives 300.0, 7.0, null, 5.0. Bakiye as text gives "10.5",
    // null, "2", "1.25", where 2.0 prints as "2". Ad fits 6 characters because its longest value,
    // Beykoz, has six.
    const std::vector<Made> made = {
        changedColumn(cari_, "Long to Double", {"Adet", ColumnType::Double}, 4, {300.0, 7.0, kNull, 5.0},
                      "`Adet`\t\t\tfloat"),
        changedColumn(cari_, "Double to text", {"Bakiye", ColumnType::Text, 20}, 3,
                      {std::string("10.5"), kNull, std::string("2"), std::string("1.25")},
                      "`Bakiye`\t\t\tvarchar (20)"),
        changedColumn(cari_, "text made as short as its longest value", {"Ad", ColumnType::Text, 6}, 2,
                      column(cari_, 2), "`Ad`\t\t\tvarchar (6)"),
        changedColumn(cari_, "the column of a unique index made longer", {"Kod", ColumnType::Text, 20}, 1,
                      column(cari_, 1), "ADD UNIQUE INDEX `ixKod` (`Kod`)"),
        changedColumn(cari_, "made required where every row has a value", {"Ad", ColumnType::Text, 40, false, true},
                      2, column(cari_, 2), "`Ad`\t\t\tvarchar (40) NOT NULL"),
    };
    // Wraps a column spec into a change that alters it in Cari.
    auto alter = [](ColumnSpec changed) { return [changed](WriteTransaction& tx) { tx.alterColumn("Cari", changed); }; };
    // 300 in Adet does not fit a Byte. 10.5 in Bakiye is not whole. Beykoz is longer than 5. The
    // 3000-character memo is longer than 255. Kod is indexed and cannot become a memo. Adet has a
    // null and so cannot be made required.
    const std::vector<Refused> refused = {
        {"a number out of the new range", alter({"Adet", ColumnType::Byte}), JetErrc::Constraint, "Cari",
         "out of range"},
        {"a fraction into whole numbers", alter({"Bakiye", ColumnType::Long}), JetErrc::TypeMismatch, "Cari",
         "whole number"},
        {"text longer than the new size", alter({"Ad", ColumnType::Text, 5}), JetErrc::Constraint, "Cari",
         "holds 5"},
        {"a memo into text too short", alter({"Notlar", ColumnType::Text, 255}), JetErrc::Constraint, "Cari",
         "holds 255"},
        {"text that is no number", alter({"Ad", ColumnType::Long}), JetErrc::TypeMismatch, "Cari",
         "cannot be converted"},
        {"a GUID into a number", alter({"Anahtar", ColumnType::Long}), JetErrc::TypeMismatch, "Cari",
         "cannot be converted"},
        // '01' and '1' are one number: the unique index would hold it twice.
        {"values a unique index would hold twice", alter({"Kod", ColumnType::Long}), JetErrc::Constraint, "Cari",
         "same key in a unique index"},
        {"an indexed column into a memo", alter({"Kod", ColumnType::Memo}), JetErrc::Constraint, "Cari",
         "memo and OLE columns cannot be indexed"},
        {"required where a row has no value", alter({"Adet", ColumnType::Long, 0, false, true}), JetErrc::Constraint,
         "Cari", "a value is required"},
        {"an autonumber made of a column", alter({"Adet", ColumnType::Long, 0, true}), JetErrc::Constraint, "Cari",
         "cannot become an autonumber"},
        {"an unknown column", alter({"Yok", ColumnType::Long}), JetErrc::NotFound, "Cari", "no column 'Yok'"},
        {"a system table",
         [](WriteTransaction& tx) { tx.alterColumn("MSysACEs", {"ACM", ColumnType::Double}); }, JetErrc::Constraint,
         "MSysACEs", "system table"},
    };
    run(made, refused);
}

TEST_F(SchemaChange, CreateRelationship) {
    // Wraps a relationship spec into a change that creates it.
    auto relate = [](RelationshipSpec relationship) {
        return [relationship](WriteTransaction& tx) { tx.createRelationship(relationship); };
    };
    // Refusals on the file as made.
    const std::vector<Refused> refused = {
        {"columns of different types", relate({"r", "Hareket", {"KodRef"}, "Cari", {"ID"}}), JetErrc::Constraint,
         "Hareket", "have different types"},
        {"no unique index on the referenced side", relate({"r", "Hareket", {"KodRef"}, "Cari", {"Ad"}}),
         JetErrc::Constraint, "Cari", "no unique index covers the referenced columns"},
        {"column counts that differ", relate({"r", "Hareket", {"CariID", "KodRef"}, "Cari", {}}),
         JetErrc::Constraint, "Cari", "same number of columns"},
        {"a referenced table without a primary key", relate({"r", "Hareket", {"KodRef"}, "Etiket", {}}),
         JetErrc::Constraint, "Etiket", "no primary key"},
        // Cari.Adet holds 300, which no Hareket has.
        {"rows that refer to no row", relate({"r", "Cari", {"Adet"}, "Hareket", {}}), JetErrc::Constraint, "Cari",
         "a row of 'Cari' refers to no row"},
        {"an unknown column", relate({"r", "Hareket", {"Yok"}, "Cari", {}}), JetErrc::NotFound, "Hareket",
         "no column 'Yok'"},
        {"an unknown table", relate({"r", "Hareket", {"CariID"}, "Yok", {}}), JetErrc::NotFound, "Yok", "Yok"},
    };
    // Only refusals here, each on a file of its own.
    run({}, refused);

    // Made, and what it then enforces.
    makeFile(path_);
    // An empty list of referenced columns resolves to Cari's primary key, ID, as checked below.
    // The two flags come out as cascading deletes without cascading updates.
    RelationshipSpec cariHareket{"CariHareket", "Hareket", {"CariID"}, "Cari", {}, false, true};
    commitChange(path_, relate(cariHareket));
    expectSound(path_, "relationship made");
    {
        auto db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
        // Making the relationship must not change the rows of Cari.
        EXPECT_EQ(cari_, rowsOf(*db, "Cari"));
        const auto relationships = readRelationships(*db);
        ASSERT_EQ(1u, relationships.size());
        EXPECT_EQ("CariHareket", relationships[0].name);
        EXPECT_EQ("Hareket", relationships[0].table);
        EXPECT_EQ("Cari", relationships[0].referencedTable);
        EXPECT_EQ(std::vector<std::string>{"CariID"}, relationships[0].columns);
        EXPECT_EQ(std::vector<std::string>{"ID"}, relationships[0].referencedColumns);
        EXPECT_TRUE(relationships[0].cascadeDeletes());
        EXPECT_FALSE(relationships[0].cascadeUpdates());
        // Each side's index of the relationship names the other's.
        auto parent = db->table("Cari");
        auto child = db->table("Hareket");
        // The foreign-key index on Hareket is named after the relationship and points at Cari's
        // definition page. The index it names on Cari points back at Hareket's page and at this
        // index's number.
        const Index* onChild = indexNamed(*child, "CariHareket");
        ASSERT_NE(nullptr, onChild);
        ASSERT_EQ(IndexKind::ForeignKey, onChild->kind);
        EXPECT_EQ(parent->tdefPage, onChild->relatedTablePage);
        // relatedIndex is a position in Cari's index list. at() throws if it is out of range.
        const Index& onParent = parent->indexes.at(size_t(onChild->relatedIndex));
        EXPECT_EQ(child->tdefPage, onParent.relatedTablePage);
        EXPECT_EQ(int32_t(onChild->number), onParent.relatedIndex);

        // CariID 99 names no Cari row, so the insert is refused.
        expectWriteRefused(*db, JetErrc::Constraint, [](WriteTransaction& tx) {
            tx.insertRow("Hareket", {kNull, int32_t(99), kNull, kNull});
        });
        WriteTransaction tx(*db);
        TableCursor first = db->scan("Cari");
        ASSERT_TRUE(first.next());
        // Deleting Cari ID 1 removes the Hareket row that names it. The rows with CariID 2 and
        // null remain.
        tx.deleteRow("Cari", first.rowId());  // ID 1: its movement goes with it
        tx.commit();
        // Column 1 of Hareket is CariID.
        EXPECT_EQ((std::vector<Value>{int32_t(2), kNull}), column(rowsOf(*db, "Hareket"), 1));
    }
    expectSound(path_, "after a cascade");
    // The PostgreSQL rendering of the same file must show the foreign key with ON DELETE CASCADE.
    const std::string schema = commandOutput("mdb-schema --relations '" + path_ + "' postgres 2>&1");
    EXPECT_NE(std::string::npos, schema.find("ALTER TABLE \"Hareket\" ADD CONSTRAINT \"hareket_cariid_fk\" FOREIGN KEY "
                                             "(\"cariid\") REFERENCES \"Cari\"(\"id\") ON DELETE CASCADE"))
        << schema;

    // What the relationship now stands in the way of.
    const std::vector<Refused> after = {
        {"the name again", relate(cariHareket), JetErrc::Constraint, "Hareket", "already has an index of that name"},
        {"the name again, on other tables", relate({"CARIHAREKET", "Cari", {"ID"}, "Hareket", {}}),
         JetErrc::Constraint, "CARIHAREKET", "taken"},
        {"an index of a related table", [](WriteTransaction& tx) { tx.dropIndex("Hareket", "PrimaryKey"); },
         JetErrc::Unsupported, "Hareket", "in a relationship"},
        {"a related table", [](WriteTransaction& tx) { tx.dropTable("Hareket"); }, JetErrc::Constraint, "Hareket",
         "relationship"},
        {"a referenced table", [](WriteTransaction& tx) { tx.dropTable("Cari"); }, JetErrc::Constraint, "Cari",
         "relationship"},
        {"an indexed column of a related table",
         [](WriteTransaction& tx) { tx.alterColumn("Cari", {"Kod", ColumnType::Text, 20}); }, JetErrc::Unsupported,
         "Cari", "in a relationship"},
    };
    // All on the same file in turn, with no new file between. Each refusal must leave the file as
    // it was, so the next starts from the same state.
    for (const Refused& r : after) {
        SCOPED_TRACE(r.what);
        expectRefused(path_, r.change, r.code, r.table, r.why);
    }
}

TEST_F(SchemaChange, DropTable) {
    const std::vector<Made> made = {
        {"a table with long values and indexes",
         [](WriteTransaction& tx) { tx.dropTable("Cari"); },
         "CREATE TABLE `Hareket`",
         "`Cari`",
         [](Database& db) {
             // Only the two other tables remain, in this order.
             EXPECT_EQ((std::vector<std::string>{"Hareket", "Etiket"}), db.userTables());
         }},
    };
    const std::vector<Refused> refused = {
        {"an unknown table", [](WriteTransaction& tx) { tx.dropTable("Yok"); }, JetErrc::NotFound, "Yok", "Yok"},
        {"a system table", [](WriteTransaction& tx) { tx.dropTable("MSysACEs"); }, JetErrc::Constraint, "MSysACEs",
         "system table"},
    };
    run(made, refused);
}

// Saved queries copied from an Access-made file, where mdbtools prints
// the SQL of the copy as it prints the original's.
TEST(SavedQueryChange, CreateAndDropQuery) {
    // A temporary copy of the Access file, so the fixture itself stays unchanged for comparison.
    jettest::TempCopy copy("V2000_queryTestV2000.mdb");
    std::optional<SavedQueryDef> original;
    {
        auto db = Database::open(copy.path());
        // findSavedQuery is called while a ReadScope is held on the database.
        Database::ReadScope scope(*db);
        original = findSavedQuery(*db, "SelectQuery");
    }
    ASSERT_TRUE(original);
    // Only the name is new. The object flags and rows are those of SelectQuery.
    const QuerySpec kopya{"Kopya", original->objectFlags, original->rows};
    commitChange(copy.path(), [&](WriteTransaction& tx) {
        tx.createQuery(kopya);
        // The query is dropped as "updatequery", and the list check below looks for "UpdateQuery":
        // the lookup matches the name in either case.
        tx.dropQuery("updatequery");
    });
    auto sqlOf = [](const std::string& path, const std::string& query) {
        return commandOutput("mdb-queries '" + path + "' '" + query + "' 2>&1");
    };
    // mdb-queries must print the same SQL for the copy as for the original fixture's query.
    EXPECT_EQ(sqlOf(jettest::fixture("V2000_queryTestV2000.mdb"), "SelectQuery"), sqlOf(copy.path(), "Kopya"));
    // -1 lists the query names one per line.
    const std::string list = commandOutput("mdb-queries -1 '" + copy.path() + "' 2>&1");
    EXPECT_NE(std::string::npos, list.find("Kopya\n")) << list;
    EXPECT_EQ(std::string::npos, list.find("UpdateQuery")) << list;
    {
        auto db = Database::open(copy.path());
        Database::ReadScope scope(*db);
        auto back = findSavedQuery(*db, "Kopya");
        ASSERT_TRUE(back);
        EXPECT_EQ(original->objectFlags, back->objectFlags);
        // Each saved row's attribute, expression, both names and flag must read back exactly.
        ASSERT_EQ(original->rows.size(), back->rows.size());
        for (size_t i = 0; i < back->rows.size(); ++i) {
            EXPECT_EQ(original->rows[i].attribute, back->rows[i].attribute) << i;
            EXPECT_EQ(original->rows[i].expression, back->rows[i].expression) << i;
            EXPECT_EQ(original->rows[i].name1, back->rows[i].name1) << i;
            EXPECT_EQ(original->rows[i].name2, back->rows[i].name2) << i;
            EXPECT_EQ(original->rows[i].flag, back->rows[i].flag) << i;
        }
        EXPECT_FALSE(findSavedQuery(*db, "UpdateQuery"));
        for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
    }

    // SELECTQUERY matches SelectQuery in another case. Table1 is a table name, so it cannot be
    // made a query and cannot be dropped as one.
    const std::vector<Refused> refused = {
        {"a query's name, in other case",
         [&](WriteTransaction& tx) { tx.createQuery({"SELECTQUERY", kopya.flags, kopya.rows}); },
         JetErrc::Constraint, "SELECTQUERY", "already exists"},
        {"a table's name", [&](WriteTransaction& tx) { tx.createQuery({"Table1", kopya.flags, kopya.rows}); },
         JetErrc::Constraint, "Table1", "already exists"},
        {"dropping an unknown query", [](WriteTransaction& tx) { tx.dropQuery("Yok"); }, JetErrc::NotFound, "Yok",
         "no saved query"},
        {"dropping a table as a query", [](WriteTransaction& tx) { tx.dropQuery("Table1"); }, JetErrc::NotFound,
         "Table1", "no saved query"},
    };
    // These run in turn on the copy already changed, each leaving it as it was.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        expectRefused(copy.path(), r.change, r.code, r.table, r.why);
    }

    // The same rows saved in a new file read back the same.
    jettest::TempCopy fresh("queries.mdb", {});
    std::filesystem::remove(fresh.path());
    // reset() closes the new database before commitChange opens the file again.
    createDatabase(fresh.path()).reset();
    commitChange(fresh.path(), [&](WriteTransaction& tx) { tx.createQuery(kopya); });
    // The same rows saved in a new file must print the same SQL as in the copy.
    EXPECT_EQ(sqlOf(copy.path(), "Kopya"), sqlOf(fresh.path(), "Kopya"));
    expectSound(fresh.path(), "query in a new file");
}

// Changes to a table whose definition Access wrote (in V2000_testV2000.mdb,
// one of every common type), one after another on one copy: the rows
// survive each, and each step leaves a sound file.
struct AccessStep {
    std::string what;
    Change change;
    // Text that mdb-schema's output must contain after the step.
    std::string has;
};

void expectStepsKeepTable(const std::string& fixture, const std::string& table,
                          const std::vector<AccessStep>& steps) {
    // One copy for all the steps, so each step applies to what the earlier ones left.
    jettest::TempCopy copy(fixture);
    Rows before;
    {
        auto db = Database::open(copy.path());
        before = rowsOf(*db, table);
    }
    // An empty table would make the row checks below pass vacuously.
    ASSERT_FALSE(before.empty());
    for (const AccessStep& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_THROW(commitChange(copy.path(), step.change));
        const std::string schema = schemaOf(copy.path());
        EXPECT_NE(std::string::npos, schema.find(step.has)) << schema;
        expectSound(copy.path(), step.what);
        auto db = Database::open(copy.path());
        const Rows rows = rowsOf(*db, table);
        ASSERT_EQ(before.size(), rows.size());
        // Only the columns there before are compared, so an added column is ignored. Values are
        // compared as shown text, so D as 222 before and after becoming Long compares equal.
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t i = 0; i < before[r].size(); ++i)
                EXPECT_EQ(shown(before[r][i]), shown(rows[r][i])) << r << "," << i;
    }
}

TEST(SchemaChangeOnAccessFile, ColumnsOfAnAccessMadeTable) {
    // Adds Yeni, turns D from Integer into Long, then drops Yeni again.
    expectStepsKeepTable("V2000_testV2000.mdb", "Table1", {
        {"a column added", [](WriteTransaction& tx) { tx.addColumn("Table1", {"Yeni", ColumnType::Long}); },
         "`Yeni`\t\t\tint"},
        {"an Integer made Long", [](WriteTransaction& tx) { tx.alterColumn("Table1", {"D", ColumnType::Long}); },
         "`D`\t\t\tint"},
        {"the column dropped", [](WriteTransaction& tx) { tx.dropColumn("Table1", "Yeni"); },
         "ALTER TABLE `Table1` ADD PRIMARY KEY (`A`)"},
    });
}

// Indexes added to and dropped from Access's own table. Access lists
// indexes by name and numbers each after its real index, and its global
// usage map is a longer row than the engine's maps: each new index page
// must be marked in use there, and each remaining index must keep its own
// columns. Every step reopens the file, so the second index is made on a
// map the first commit wrote.
TEST(SchemaChangeOnAccessFile, IndexesOfAnAccessMadeTable) {
    // The tail of mdb-schema's output once both added indexes are gone: Access's own index B and
    // the primary key on A are as they were.
    const std::string accessIndexes = "ADD INDEX `B` (`B`);\nALTER TABLE `Table1` ADD PRIMARY KEY (`A`)";
    expectStepsKeepTable("V2000_testV2000.mdb", "Table1", {
        {"an index on two columns",
         [](WriteTransaction& tx) { tx.createIndex("Table1", index("ixCE", {{"C"}, {"E", false}})); },
         "ADD INDEX `ixCE` (`C`, `E`)"},
        {"a second index, after reopening",
         [](WriteTransaction& tx) { tx.createIndex("Table1", index("ixD", {{"D"}})); }, "ADD INDEX `ixD` (`D`)"},
        {"the first index dropped", [](WriteTransaction& tx) { tx.dropIndex("Table1", "ixCE"); }, accessIndexes},
        {"the second index dropped", [](WriteTransaction& tx) { tx.dropIndex("Table1", "ixD"); }, accessIndexes},
        {"Access's own index dropped", [](WriteTransaction& tx) { tx.dropIndex("Table1", "B"); },
         "ALTER TABLE `Table1` ADD PRIMARY KEY (`A`)"},
    });
    // Another Access file, whose table is in two relationships: the indexes
    // of those move up one to make room for each new index (the table's
    // indexes cannot be dropped while it is in a relationship).
    expectStepsKeepTable("V2000_indexTestV2000.mdb", "Table1", {
        {"an index on text", [](WriteTransaction& tx) { tx.createIndex("Table1", index("ixData", {{"data"}})); },
         "ADD PRIMARY KEY (`id`);\nALTER TABLE `Table1` ADD INDEX `ixData` (`data`)"},
        {"a second index, after reopening",
         [](WriteTransaction& tx) { tx.createIndex("Table1", index("ixFk", {{"otherfk1"}, {"otherfk2"}})); },
         "ADD INDEX `ixData` (`data`);\nALTER TABLE `Table1` ADD INDEX `ixFk` (`otherfk1`, `otherfk2`)"},
    });
}

}  // namespace
}  // namespace jet
