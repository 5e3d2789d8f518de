// frmFonkDB is the select-list builder (the unit keeps the name the program
// gives it): a query's stored data fields as the column list of a SELECT
// statement.
//
// fnkAdoFieldList reads the query's field objects (declared fields of a
// closed query included) and changes nothing. It writes each stored-data
// field's name, separated by single commas with none after the last name, and
// leaves out:
//   - fields whose name starts with "tt_" (exactly, letter case counts); they
//     are not counted either;
//   - fields that are not stored data (calculated, lookup, ...); they are
//     counted;
//   - the application's computed fields of a fixed list: each listed text
//     (a name followed by its comma) is removed wherever it stands, ignoring
//     letter case, in the list's order, each removal working on the result of
//     the one before.
// After every seventh counted field (every field that passes the "tt_" test,
// except the query's last) a carriage return (character 13, no line feed)
// follows the comma, breaking long lists into lines.
#pragma once

#include <QString>

class TADOQuery;

QString fnkAdoFieldList(const TADOQuery& AdoName);
// The same for a query held by pointer; the empty text for none.
QString fnkAdoFieldList(const TADOQuery* AdoName);
