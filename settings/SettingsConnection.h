// The connection strings of the two Jet files of the workspace.
//
// Both are composed piece by piece exactly as the application has always
// written them (the settings-file string with a blank before the '=' of
// "Data Source =" and a trailing blank, the data-file string with
// "Persist Security Info=False" and a trailing blank). The one departure: a
// path or password that holds ';', '=', a quote or edge blanks is quoted by
// the OLE DB rules, so such a value cannot change what the string says. An
// ordinary value goes in unchanged.
#pragma once

#include <QString>

// File names inside the data folder.
inline const QString kSettingsFileName = QStringLiteral("frm_ayar.fdb");

// The settings-file connection string for the data folder dirVeri (ending in
// '/'), opened with settingsPassword.
QString settingsConnectionString(const QString& dirVeri, const QString& settingsPassword);

// The data-file connection string for file fileName in dirVeri, opened with
// password.
QString dataConnectionString(const QString& dirVeri, const QString& fileName, const QString& password);
