#include "dbadmin/SettingsRow.h"

#include "platform/data/TADOQuery.h"

namespace kavro::dbadmin {

const QStringList& databaseKindValues() {
    static const QStringList values{QStringLiteral("Access"), QStringLiteral("msSQL"), QStringLiteral("mySQL")};
    return values;
}

SettingsValues readSettingsRow(const TADOQuery& query) {
    SettingsValues v;
    v.dbType = query.FieldByName("dbType")->AsString();
    v.tabloOnEki = query.FieldByName("tabloOnEki")->AsString();
    v.sqlserverName = query.FieldByName("sqlserverName")->AsString();
    v.sqldbName = query.FieldByName("sqldbName")->AsString();
    v.sqluserName = query.FieldByName("sqluserName")->AsString();
    v.sqlsifre = query.FieldByName("sqlsifre")->AsString();
    v.sqlTrustedConnection = query.FieldByName("sqlTrustedConnection")->AsBoolean();
    v.sqlLoginInfo = query.FieldByName("sqlLoginInfo")->AsBoolean();
    v.sqlInternetSQLAcik = query.FieldByName("sqlInternetSQLAcik")->AsBoolean();
    return v;
}

void writeSettingsRow(TADOQuery& query, const SettingsValues& v) {
    query.FieldByName("dbType")->SetAsString(v.dbType);
    query.FieldByName("tabloOnEki")->SetAsString(v.tabloOnEki);
    query.FieldByName("sqlserverName")->SetAsString(v.sqlserverName);
    query.FieldByName("sqldbName")->SetAsString(v.sqldbName);
    query.FieldByName("sqluserName")->SetAsString(v.sqluserName);
    query.FieldByName("sqlsifre")->SetAsString(v.sqlsifre);
    query.FieldByName("sqlTrustedConnection")->SetAsBoolean(v.sqlTrustedConnection);
    query.FieldByName("sqlLoginInfo")->SetAsBoolean(v.sqlLoginInfo);
    query.FieldByName("sqlInternetSQLAcik")->SetAsBoolean(v.sqlInternetSQLAcik);
}

void openSettingsQuery(TADOQuery& query, const QString& connectionString) {
    query.Close();
    query.SetConnectionString(connectionString);
    query.SQL().SetText(QStringLiteral("Select * from baglantiAyar "));
    query.Open();
}

void saveSettingsRow(TADOQuery& query, const SettingsValues& values) {
    const bool pending = query.State() == dsEdit || query.State() == dsInsert;
    if (!pending && query.RecordCount() == 0)
        query.Insert();
    else
        query.Edit();
    writeSettingsRow(query, values);
    query.Post();
}

}  // namespace kavro::dbadmin
