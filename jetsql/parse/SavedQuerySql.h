// SavedQuerySql: the Access SQL text of a saved query, rebuilt from its
// MSysQueries rows (jet/SavedQueries.h) as Access shows it in SQL view.
//
// The kind comes from the catalog entry's Flags (high nibble: 0 select,
// 16 crosstab, 32 delete, 48 update, 64 append, 80 make-table, 96 data
// definition, 112 pass-through, 128 union); a select-flagged entry whose
// kind row says otherwise takes the kind row's word. Clauses are rebuilt
// from the attribute rows: PARAMETERS (2), SELECT flags and TOP (3), IN
// 'remote' (4), tables (5), columns (6), joins (7, nested as Access nests
// them), WHERE (8), GROUP BY (9), HAVING (10), ORDER BY (11). Names that
// hold anything but letters, digits and '_' are bracketed. Lines are
// separated by "\n"; every statement but DDL and pass-through ends with ';'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/SavedQueries.h"

namespace jetsql {

enum class SavedQueryKind { Select, Crosstab, Delete, Update, Append, MakeTable, DataDefinition, PassThrough, Union };

// Jet's codes of the kinds: the Flags of the catalog entry and the Flag of
// the kind row (attribute 1).
uint32_t objectFlagsOf(SavedQueryKind kind);
int16_t kindRowFlagOf(SavedQueryKind kind);

struct SavedQueryParameter {
    std::string name;
    int16_t type = 0;  // a Jet column type code; 0 for Value (any type)
    int32_t size = 0;  // characters of a Text parameter, 0 when not given
};

// Throws std::runtime_error naming the query when its rows make no sense.
SavedQueryKind savedQueryKindOf(const jet::SavedQueryDef& query);
std::string_view savedQueryKindName(SavedQueryKind kind);
std::vector<SavedQueryParameter> savedQueryParameters(const jet::SavedQueryDef& query);
std::string savedQuerySql(const jet::SavedQueryDef& query);
// A select or union query: one whose rows a statement can read by its name.
bool readsAsTable(SavedQueryKind kind);

// The name as a query's text writes it: bracketed when it holds anything
// but letters, digits and '_'. With `dotted`, each part between dots is
// treated so (owner.table).
std::string accessName(std::string_view name, bool dotted = false);

}  // namespace jetsql
