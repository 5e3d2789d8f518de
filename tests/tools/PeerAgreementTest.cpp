// kavro-jet against mdbtools, the independent reader: for every table (user
// and system) of every fixture, `kavro-jet export --format jsonl` and
// `mdb-json` agree value for value.
//
// Formatting differences normalised here, each a difference of spelling or
// an mdbtools limitation, never of value:
//  1. Dates: mdb-json is asked for -T "%Y-%m-%dT%H:%M:%S", our spelling.
//  2. Null: we write "key":null; mdb-json leaves the key out.
//  3. Boolean: we write true/false; mdb-json writes 1/0.
//  4. Binary and OLE: we write a base64 string; mdb-json writes
//     {"$binary": base64, "$type": "00"}.
//  5. mdb-json cuts Binary values and text at their first zero byte (and
//     leaves a value out when nothing is left); ours keep every byte.
//  6. GUIDs: mdb-json writes the text as $binary and drops the dash between
//     the last two groups ({8-4-4-4-12} is the usual form and ours).
//  7. Numbers are compared as numbers (mdb-json writes Currency with four
//     decimals as we do, doubles in its own precision).
//  8. Row order: mdbtools lists a moved (overflow) row where its bytes now
//     live; we list it at its original slot, its identity. Rows are therefore
//     matched as a multiset.
//  9. Columns of a type mdbtools cannot read (0x11 in MSysAccessObjects) are
//     left out by mdb-json.
// A database password is not checked by mdbtools, which reads a protected
// copy as it reads the original.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <set>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"
#include "jet/Database.h"
#include "jet/Header.h"

using tooltest::kavroJet;
using tooltest::run;

namespace {

std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n') continue;
        if (i > start) out.push_back(s.substr(start, i - start));
        start = i + 1;
    }
    return out;
}

QJsonObject parse(const std::string& line) {
    QJsonParseError error{};
    auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(QJsonParseError::NoError, error.error) << line.substr(0, 200);
    return doc.object();
}

QByteArray beforeZero(const QByteArray& b) {
    int z = b.indexOf('\0');
    return z < 0 ? b : b.left(z);
}

QString withoutDashes(QString s) {
    return s.remove('-');
}

// Does our value `ours` (column type `type`) equal mdb-json's `theirs`?
bool same(const QJsonValue& ours, const QJsonValue& theirs, jet::ColumnType type) {
    if (theirs.isObject() && theirs.toObject().contains("$binary")) {
        QByteArray peer = QByteArray::fromBase64(theirs.toObject()["$binary"].toString().toLatin1());
        if (type == jet::ColumnType::Guid)
            return withoutDashes(ours.toString()) == withoutDashes(QString::fromLatin1(peer));
        QByteArray mine = QByteArray::fromBase64(ours.toString().toLatin1());
        return mine == peer || beforeZero(mine) == peer;
    }
    if (ours.isBool()) return theirs.isDouble() && (ours.toBool() ? 1.0 : 0.0) == theirs.toDouble();
    if (ours.isDouble() && theirs.isDouble()) {
        double a = ours.toDouble(), b = theirs.toDouble();
        return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
    }
    if (ours.isString() && theirs.isString()) {
        QString mine = ours.toString();
        int z = mine.indexOf(QChar(0));
        return mine == theirs.toString() || (z >= 0 && mine.left(z) == theirs.toString());
    }
    return false;
}

// Can mdb-json leave this value of ours out? (null, unreadable types, values cut to nothing)
bool peerMayOmit(const QJsonValue& ours, const jet::Column& c) {
    if (ours.isNull() || !jet::isKnownType(c.typeByte)) return true;
    if (c.type() == jet::ColumnType::Binary) return QByteArray::fromBase64(ours.toString().toLatin1()).startsWith('\0');
    if (c.type() == jet::ColumnType::Text) return ours.toString().startsWith(QChar(0));
    return false;
}

bool rowsMatch(const QJsonObject& ours, const QJsonObject& theirs, const jet::TableDef& table) {
    for (const jet::Column& c : table.columns) {
        QString key = QString::fromStdString(c.name);
        QJsonValue mine = ours.value(key);
        if (!theirs.contains(key)) {
            if (!peerMayOmit(mine, c)) return false;
        } else if (!same(mine, theirs.value(key), c.type())) {
            return false;
        }
    }
    return true;
}

// Compares one table; returns the number of rows compared.
size_t compareTable(const std::string& file, const jet::TableDef& table, const std::string& password = "") {
    std::vector<std::string> args{"export", file, table.name, "--format", "jsonl"};
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    auto ours = kavroJet(args);
    EXPECT_EQ(0, ours.status) << file << " " << table.name << ": " << ours.err;
    auto theirs = run({"mdb-json", "-T", "%Y-%m-%dT%H:%M:%S", file, table.name});
    EXPECT_EQ(0, theirs.status) << theirs.err;
    auto mine = splitLines(ours.out);
    auto peer = splitLines(theirs.out);
    EXPECT_EQ(peer.size(), mine.size()) << file << " " << table.name;
    std::vector<QJsonObject> peerRows;
    for (const auto& line : peer) peerRows.push_back(parse(line));
    std::vector<bool> used(peerRows.size(), false);
    for (const auto& line : mine) {
        QJsonObject row = parse(line);
        EXPECT_EQ(table.columns.size(), static_cast<size_t>(row.size())) << "every column, nulls included";
        bool matched = false;
        for (size_t j = 0; j < peerRows.size() && !matched; ++j) {
            if (used[j] || !rowsMatch(row, peerRows[j], table)) continue;
            used[j] = matched = true;
        }
        EXPECT_TRUE(matched) << file << " " << table.name << ": no mdb-json row matches " << line.substr(0, 300);
    }
    return mine.size();
}

std::set<std::string> lineSet(const std::string& text) {
    auto l = splitLines(text);
    return {l.begin(), l.end()};
}

}  // namespace

TEST(PeerAgreement, EveryTableOfEveryFixtureMatchesMdbJson) {
    size_t rows = 0, tables = 0;
    for (const std::string& name : jettest::allFixtures()) {
        const std::string file = jettest::fixture(name);
        auto db = jet::Database::open(file);
        for (const auto& entry : db->catalog().entries()) {
            if (!entry.isTable()) continue;
            rows += compareTable(file, *db->table(entry.name));
            ++tables;
        }
    }
    EXPECT_GT(tables, 80u);
    EXPECT_GT(rows, 500u);
}

TEST(PeerAgreement, TableListsMatchMdbTables) {
    for (const std::string& name : jettest::allFixtures()) {
        const std::string file = jettest::fixture(name);
        EXPECT_EQ(lineSet(run({"mdb-tables", "-1", file}).out), lineSet(kavroJet({"tables", file}).out)) << name;
        EXPECT_EQ(lineSet(run({"mdb-tables", "-S", "-1", file}).out),
                  lineSet(kavroJet({"tables", "--system", file}).out))
            << name;
    }
}

TEST(PeerAgreement, PasswordProtectedCopiesReadTheSameWithTheRightPassword) {
    for (const char* name : {"V1997_testV1997.mdb", "V2000_testV2000.mdb"}) {
        jettest::TempCopy copy(name);
        jet::Header::writePassword(copy.bytes(), "Kavro-Pw1", copy.path());
        copy.write();
        auto db = jet::Database::open(copy.path(), {jet::OpenMode::ReadOnly, "Kavro-Pw1"});
        EXPECT_EQ(2u, compareTable(copy.path(), *db->table("Table1"), "Kavro-Pw1")) << name;

        ::setenv("KAVRO_JET_PASSWORD", "nope", 1);
        auto wrong = kavroJet({"export", copy.path(), "Table1"});
        ::unsetenv("KAVRO_JET_PASSWORD");
        EXPECT_EQ(1, wrong.status);
        EXPECT_EQ("kavro-jet export: " + copy.path() + ": Not a valid password.\n", wrong.err);
        EXPECT_EQ(1, kavroJet({"tables", copy.path()}).status) << "no password given";
    }
}
