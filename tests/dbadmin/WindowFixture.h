// The administration window for tests: a window with a recording user
// interface, its executable folder in a temporary directory, and helpers to
// give it a settings table on the in-memory test provider and to point its
// SQL Server fields at the fake TDS server.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

#include "state/SharedState.h"
#include "dbadmin/BaglantiAyarU.h"
#include "mssql/SqlServerProvider.h"
#include "platform/ui/RecordingUi.h"
#include "tests/platform/support/TestProvider.h"
#include "tests/support/FakeTdsServer.h"

namespace dbadmintest {

// The twelve columns of BaglantiAyar.
inline QList<ColumnInfo> settingsColumns() {
    return {col("AyarID", ftAutoInc, 0, true),       col("ayarKodu", ftWideString, 20),
            col("tabloOnEki", ftWideString, 20),     col("accDBYolu", ftWideString, 225),
            col("sqlserverName", ftWideString, 100), col("sqldbName", ftWideString, 50),
            col("sqluserName", ftWideString, 50),    col("sqlsifre", ftWideString, 50),
            col("sqlTrustedConnection", ftBoolean),  col("sqlLoginInfo", ftBoolean),
            col("sqlInternetSQLAcik", ftBoolean),    col("dbType", ftWideString, 20)};
}

// A settings row: AyarID is filled by the table.
inline QList<QVariant> settingsRow(const QString& dbType, bool trusted, bool loginInfo, const QString& password = "s1r",
                                   const QString& prefix = "ab") {
    return {QVariant(),  "KOD",    prefix,  "C:\\acc.mdb", "SUNUCU", "kavro_Data",
            "kullanici", password, trusted, loginInfo,     true,     dbType};
}

class WindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kavro::mssql::ConnectOptions options;
        options.loginTimeoutSeconds = 2;
        kavro::mssql::registerSqlServerProvider(options);
    }

    void SetUp() override {
        kavro::state::resetSharedState();
        ASSERT_TRUE(tmp.isValid());
        my_aktifDizin.dir_Root = tmp.path() + "/";
        window = std::make_unique<TfrmBaglantiAyar>();
    }

    // A settings table on the test provider, with the given rows.
    void useSettingsTable(const QList<QList<QVariant>>& rows = {}) {
        provider.db().addTable("BaglantiAyar", settingsColumns());
        for (const auto& row : rows) provider.db().addRow("BaglantiAyar", row);
        const QString text = provider.connectionString();
        window->setSettingsConnection([text] { return text; });
    }

    TestTable& table() { return *provider.db().table("BaglantiAyar"); }
    QVariant stored(int row, const QString& column) {
        const TestTable& t = table();
        for (int c = 0; c < t.columns.size(); ++c)
            if (t.columns[c].name == column) return t.rows.at(row).at(c);
        ADD_FAILURE() << "no column " << column.toStdString();
        return {};
    }

    // The SQL Server fields pointed at the fake server with a SQL login.
    void useFakeServer(const QString& password = "gizli") {
        window->EdtServerName->setCurrentText(QStringLiteral("127.0.0.1,%1").arg(server.port()));
        window->rbLoginInfo->setChecked(true);
        window->EdtUserID->setText("sa");
        window->EdtPassword->setText(password);
    }

    QString dumpText() {
        QFile file(my_aktifDizin.dir_Root + "_update.file");
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir tmp;
    kavro::ui::RecordingUi ui;
    ScopedTestProvider provider;
    kavro::fake::FakeTdsServer server;
    std::unique_ptr<TfrmBaglantiAyar> window;
};

}  // namespace dbadmintest
