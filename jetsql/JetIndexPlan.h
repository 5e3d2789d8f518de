// JetIndexPlan: how a virtual table over a Jet table answers the
// constraints SQLite offers it (xBestIndex), and the rows a plan yields
// (xFilter).
//
// Plans, cheapest first:
//   Rowid   rowid = v: the one row the RowId names.
//   Equal   every column of an index equal to a value: IndexReader::find;
//           or every column up to the first text one: a seek to the entries
//           that start with the text's letter key bytes (case, accents,
//           blanks at the end and characters keys set apart or leave out do
//           not narrow it).
//   Prefix  LIKE on the first column of a text index: the entries that start
//           with the letter key bytes of the pattern's characters before its
//           first wildcard ([c] counts as c), cut before any character whose
//           equals by letter weight (LIKE's equality) are keyed apart.
//   Range   bounds (>, >=, <, <=, or = on the first column of a longer
//           index) on the first column of an ascending index: a seek to
//           the lower bound (or the first key), then a walk of the index
//           up to the upper bound. Text bounds are letter key bytes: the
//           walk goes from the low bound's letters to the end of the high
//           bound's, which holds every text the collation puts between them.
//   Scan    the whole table in page order.
// Only indexes whose key columns this engine can encode take part
// (numbers, currency, dates, and text under the General sort orders; not
// Yes/No or binary). A text column takes ranges only where the session
// compares text in that column's key order (JetText: a General-sorted file
// whose column follows the file's order), and only under the JETTEXT
// collation; = and LIKE need only known keys.
//
// A plan always yields a superset of the rows that satisfy its constraints:
// SQLite checks every constraint again (omit is never set), so a bound the
// key cannot express exactly is simply left out, and a value no key of the
// column can equal (NULL, text that is no number, 2.5 for a Long) yields no
// row. Estimates: a unique equality finds one row (and says so, so the
// planner may seek it from an outer loop), another equality the rows per key
// sampled from the index's first entries (four times more for each key
// column left out), a LIKE prefix an eighth of the table, a range a quarter
// (a sixteenth with two bounds). An equality seek that the statement needs
// no other column of reads only index entries, at a fraction of a row's
// cost. Costs weigh a seek (a descent of the index
// plus a read of each row found) against a scan of every row, so a join
// seeks the large side from the small one as SQLite does on its own tables.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/IndexReader.h"
#include "jet/RowId.h"
#include "jet/TableDef.h"

namespace jetsql {

enum class PlanKind { Scan = 0, Rowid = 1, Equal = 2, Range = 3, Prefix = 4 };

struct IndexPlan {
    PlanKind kind = PlanKind::Scan;
    int index = -1;  // position in TableDef::indexes (Equal, Range, Prefix)
    bool hasLow = false;
    bool hasHigh = false;
    bool lowExclusive = false;   // > rather than >=
    bool highExclusive = false;  // < rather than <=
    // Range only: the rows in the index's order (backwards when
    // descending), read as they are asked for, so that SQLite need not sort
    // them for ORDER BY or GROUP BY and a TOP stops the walk early.
    bool ordered = false;
    bool descending = false;
    // No row is read: the statement uses no column but those an Equal
    // plan's seek fixes (the rows' values are the sought ones), or an
    // ordered Range plan's first key column, a whole number (the values
    // come from the entries' keys: firstKeyValue).
    bool keyOnly = false;

    int encode() const;
    static IndexPlan decode(int idxNum);
};

// Rows per key of each index (by position in TableDef::indexes): 1 for a
// unique one, else entries per distinct key among its first entries.
std::vector<double> sampleRowsPerKey(jet::Database& db, const jet::TableDef& table);

// Fills info's outputs (argvIndex, costs, estimated rows, idxNum, idxFlags).
void planIndex(const jet::TableDef& table, const jet::Header& header, const std::vector<double>& rowsPerKey,
               sqlite3_index_info* info);

// The rows of an Equal, Range or Prefix plan, given xFilter's arguments, in
// the order of their pages (so each data page is read once). `reader` walks
// the plan's index; one reader kept for many seeks decodes its nodes once.
std::vector<jet::RowId> rowsOfPlan(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                   sqlite3_value** argv, jet::IndexReader& reader);

// The values of a keyOnly plan's rows: the sought values in their columns,
// Null in the others; nullopt when no key can equal them (no rows).
std::optional<std::vector<jet::Value>> keyOnlyRow(const jet::TableDef& table, const IndexPlan& plan, int argc,
                                                  sqlite3_value** argv);

// The first key column's value in an entry's key of a keyOnly Range plan
// (a whole number, or Null).
jet::Value firstKeyValue(const jet::TableDef& table, const IndexPlan& plan, const std::vector<uint8_t>& key);

// The keys a Range plan walks between: its first column's part compared
// against each bound.
struct RangeBounds {
    std::optional<std::vector<uint8_t>> low, high;
    bool lowExclusive = false, highExclusive = false;
    bool before(const std::vector<uint8_t>& key) const;  // below the low bound
    bool after(const std::vector<uint8_t>& key) const;   // past the high bound
};

// The bounds of a Range plan given xFilter's arguments; nullopt when no key
// can lie between them.
std::optional<RangeBounds> rangeBounds(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                       sqlite3_value** argv);

// The rows of an ordered Range plan one at a time, in the index's order or
// its reverse.
class OrderedRows {
public:
    OrderedRows(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc, sqlite3_value** argv,
                jet::IndexReader& reader);
    // The next row; false at the end.
    bool next(jet::RowId& row);
    // The key of the row next() gave, unless the plan walks backwards from
    // a high bound (those rows are collected first, without their keys).
    const std::vector<uint8_t>& key() const { return reader_.entry().key; }

private:
    jet::IndexReader& reader_;
    std::optional<RangeBounds> bounds_;
    bool descending_ = false;
    // Walks backwards from a high bound are collected forwards first.
    std::vector<jet::RowId> collected_;
    bool fromCollected_ = false;
};

// The plan in Access terms, for EXPLAIN QUERY PLAN and kavro-jet sql --plan:
// "read whole", "seek by row", "seek index BagliSirketID (=)", "range of
// index SirketAdi (>= and <=)", "LIKE prefix through index SirketAdi".
std::string accessTermsOf(const jet::TableDef& table, const IndexPlan& plan);

}  // namespace jetsql
