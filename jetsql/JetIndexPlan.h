// JetIndexPlan: how a virtual table over a Jet table answers the
// constraints SQLite offers it (xBestIndex), and the rows a plan yields
// (xFilter).
//
// Plans, cheapest first:
//   Rowid   rowid = v: the one row the RowId names.
//   Equal   every column of an index equal to a value: IndexReader::find;
//           or every column up to the first text one: a seek to the entries
//           that start with the text's key bytes (case, accents, blanks at
//           the end and characters keys leave out do not narrow it).
//   Range   bounds (>, >=, <, <=, or = on the first column of a longer
//           index) on the first column of an ascending index: a seek to
//           the lower bound (or the first key), then a walk of the index
//           up to the upper bound.
//   Scan    the whole table in page order.
// Only indexes whose key columns this engine can encode take part
// (numbers, currency, dates, and text under the General sort orders; not
// Yes/No or binary). A text column takes no range: keys order text as Access
// does (hyphens and apostrophes set apart), the JETTEXT collation otherwise,
// so a walk between two keys could miss rows the collation puts between the
// bounds.
//
// A plan always yields a superset of the rows that satisfy its constraints:
// SQLite checks every constraint again (omit is never set), so a bound the
// key cannot express exactly is simply left out, and a value no key of the
// column can equal (NULL, text that is no number, 2.5 for a Long) yields no
// row. Estimates: a unique equality finds one row, another equality a tenth
// of the table at most, a range a quarter (a sixteenth with two bounds).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/RowId.h"
#include "jet/TableDef.h"

namespace jetsql {

enum class PlanKind { Scan = 0, Rowid = 1, Equal = 2, Range = 3 };

struct IndexPlan {
    PlanKind kind = PlanKind::Scan;
    int index = -1;  // position in TableDef::indexes (Equal, Range)
    bool hasLow = false;
    bool hasHigh = false;
    bool lowExclusive = false;   // > rather than >=
    bool highExclusive = false;  // < rather than <=

    int encode() const;
    static IndexPlan decode(int idxNum);
};

// Fills info's outputs (argvIndex, costs, estimated rows, idxNum).
void planIndex(const jet::TableDef& table, const jet::Header& header, sqlite3_index_info* info);

// The rows of an Equal or Range plan, in index order, given xFilter's
// arguments.
std::vector<jet::RowId> rowsOfPlan(jet::Database& db, const jet::TableDef& table, const IndexPlan& plan, int argc,
                                   sqlite3_value** argv);

// The name of the plan for EXPLAIN QUERY PLAN ("index BagliSirketID (=)").
std::string describePlan(const jet::TableDef& table, const IndexPlan& plan);

}  // namespace jetsql
