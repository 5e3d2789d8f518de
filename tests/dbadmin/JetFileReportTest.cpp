// The administration window's file information and integrity check on
// encrypted data files, with the configured password.
#include <gtest/gtest.h>

#include "dbadmin/JetFileReport.h"
#include "tests/support/jet/JetFixtures.h"

namespace {

using kavro::dbadmin::checkJetFileLines;
using kavro::dbadmin::describeJetFile;

TEST(JetFileReport, SaysHowAFileIsEncryptedAndChecksItWithItsPassword) {
    const QString agile = QString::fromStdString(jettest::encryptedFixture("db2013-enc.accdb"));
    const auto info = describeJetFile(agile, "1234");
    EXPECT_TRUE(info.encryption.startsWith(QStringLiteral("Office şifrelemesi"))) << info.encryption.toStdString();
    EXPECT_TRUE(info.encryption.contains(QStringLiteral("AES-256"))) << info.encryption.toStdString();
    ASSERT_EQ(1, info.tables.size());
    EXPECT_EQ(7u, info.tables[0].rows);

    const QString encoded = QString::fromStdString(jettest::encryptedFixture("db-enc.mdb"));
    EXPECT_TRUE(describeJetFile(encoded, "").encryption.startsWith(QStringLiteral("Jet RC4")));
    const QString plain = QString::fromStdString(jettest::fixture("V2000_testV2000.mdb"));
    EXPECT_EQ(QStringLiteral("Yok"), describeJetFile(plain, "").encryption);

    EXPECT_TRUE(checkJetFileLines("Veri", agile, "1234").last().contains(QStringLiteral("SAĞLAM")));
    const QStringList wrong = checkJetFileLines("Veri", agile, "4321");
    ASSERT_EQ(1, wrong.size());
    EXPECT_TRUE(wrong[0].contains(QStringLiteral("wrong password"))) << wrong[0].toStdString();
}

}  // namespace
