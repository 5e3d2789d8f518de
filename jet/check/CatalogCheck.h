// CatalogCheck: what a sound catalog (MSysObjects) holds, for the checker.
//
// Every file Access or this engine makes has the same bookkeeping rows: the
// Tables, Databases and Relationships containers, the MSysDb object and one
// table row for each of MSysObjects (whose definition is page 2), MSysACEs,
// MSysQueries and MSysRelationships. A table row must name a page that holds
// a table definition, and a definition in use that no row names is a table
// the catalog has lost when data pages with rows still name it. A catalog
// that lacks any of this has lost rows, and with them tables the file holds.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace jet {

class Catalog;
class PageFile;
struct CatalogEntry;

// The problems of the catalog's fixed rows: each row missing or wrong.
std::vector<std::string> missingCatalogRows(const Catalog& catalog);

// Why a table row's definition page cannot be the start of a definition
// (out of the file, or a page of another type); empty when it can.
std::string unsoundDefinitionPage(PageFile& file, const CatalogEntry& table);

// Definition pages in use (not in `freePages`) that belong to no table the
// catalog names: `namedDefinitionPages` are the pages of the definitions of
// the catalog's tables, continuation pages included. Access leaves the
// definitions of some deleted tables so; one whose table still has rows is
// a table the catalog has lost.
std::vector<uint32_t> unnamedDefinitions(PageFile& file, const std::set<uint32_t>& namedDefinitionPages,
                                         const std::set<uint32_t>& freePages);

}  // namespace jet
