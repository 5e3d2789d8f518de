// A test fixture over a real workspace: the Jet files that
// `kavro-jet init-workspace` makes (the password-protected settings file with
// the empty table BaglantiAyar, the demo data file with companies, periods
// and a user), with the passwords of the workspace's panel configuration.
//
// The workspace is made once per test suite; every test works on its own
// fresh copy of the Veri folder, so a test may write to or break its files.
// SetUp puts the shared state back to its initial values and points
// my_aktifDizin.dir_veri at the copy. The Jet provider is registered.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace settingstest {

class JetWorkspace : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Copies the workspace's Veri files into `dir` (created, ending in '/'),
    // replacing files of the same name.
    static void copyDataFolderTo(const QString& dir);

    static QString settingsPassword() { return settingsPassword_; }
    static QString dataPassword() { return dataPassword_; }

    // The files and connection strings of this test's copy.
    QString dirVeri() const { return dirVeri_; }
    QString settingsFile() const;
    QString dataFile() const;
    QString settingsConnection() const;
    QString dataConnection() const;

    // Runs one statement through the Jet provider; a failure fails the test.
    static void run(const QString& connectionString, const QString& sql);
    void runOnSettings(const QString& sql) const { run(settingsConnection(), sql); }
    void runOnData(const QString& sql) const { run(dataConnection(), sql); }

    // The rows of `table` as mdbtools reads them: one line per row, fields
    // separated by ';', texts in double quotes, no header.
    static QStringList exportedRows(const QString& file, const QString& table);

    // The bytes of a file (empty when it does not exist).
    static QByteArray contents(const QString& file);

    QTemporaryDir tmp;

private:
    static std::unique_ptr<QTemporaryDir> workspace_;
    static QString settingsPassword_;
    static QString dataPassword_;
    QString dirVeri_;
};

}  // namespace settingstest
