// The nine saved connection settings as the administration window edits
// them, and their reading from and writing to the current row of the
// settings query (table BaglantiAyar).
//
// Writes always go in the table's order, from dbType down to
// sqlInternetSQLAcik. AyarID, ayarKodu and accDBYolu are never touched. A
// null column reads as the empty text or false.
#pragma once

#include <QString>
#include <QStringList>

class TADOQuery;

namespace kavro::dbadmin {

struct SettingsValues {
    QString dbType;
    QString tabloOnEki;
    QString sqlserverName;
    QString sqldbName;
    QString sqluserName;
    QString sqlsifre;
    bool sqlTrustedConnection = false;
    bool sqlLoginInfo = false;
    bool sqlInternetSQLAcik = false;
};

// The values of the kind items, in the radio group's order.
const QStringList& databaseKindValues();

SettingsValues readSettingsRow(const TADOQuery& query);
// Writes the nine fields of the row being edited or inserted.
void writeSettingsRow(TADOQuery& query, const SettingsValues& values);

// Opens the query on the settings table afresh with its fixed statement.
void openSettingsQuery(TADOQuery& query, const QString& connectionString);

// Saves the values into the first row: inserts one when the table is empty
// (or finishes an insert a failed post left pending), edits the current row
// otherwise, then posts. A failed post raises and leaves the query in edit
// or insert mode with the values set.
void saveSettingsRow(TADOQuery& query, const SettingsValues& values);

}  // namespace kavro::dbadmin
