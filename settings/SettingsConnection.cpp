#include "settings/SettingsConnection.h"

#include "platform/data/ConnectionString.h"

QString settingsConnectionString(const QString& dirVeri, const QString& settingsPassword) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source =" +
           ConnectionString::quoteValue(dirVeri + kSettingsFileName) +
           ";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Password=" + ConnectionString::quoteValue(settingsPassword) +
           ";Locale Identifier=0x0000041f ";
}

QString dataConnectionString(const QString& dirVeri, const QString& fileName, const QString& password) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ConnectionString::quoteValue(dirVeri + fileName) + ";" +
           "Persist Security Info=False;Jet OLEDB:Database Password=" + ConnectionString::quoteValue(password) + " ";
}
