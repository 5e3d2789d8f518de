// The database kind: which SQL dialect the data connection and the SQL
// literal builders speak. A header of its own so that code building SQL text
// needs nothing else of the shared state.
#pragma once

// The values are the ones the inherited program stores and compares.
enum TDBTipi { DbtAccess = 0, DbtMSSql = 1, DbtMySQL = 2 };
