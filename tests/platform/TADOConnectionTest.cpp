#include <gtest/gtest.h>

#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "tests/platform/support/TestProvider.h"

namespace {

TEST(TADOConnection, OpensWithModeAndClosesAgain) {
    ScopedTestProvider provider;
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetMode(cmShareDenyNone);
    connection.SetConnectionString(provider.connectionString());
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Open();  // opening an open connection does nothing
    EXPECT_EQ(provider.db().opened.size(), 1);
    EXPECT_EQ(provider.db().modes.value(0), cmShareDenyNone);
    connection.SetConnectionString(provider.connectionString() + ";Data Source=other");
    EXPECT_FALSE(connection.Connected());
    connection.SetConnected(true);
    EXPECT_TRUE(provider.db().opened.last().contains("Data Source=other"));
    connection.SetConnected(false);
    EXPECT_EQ(provider.db().liveSessions, 0);
}

TEST(TADOConnection, LoginPromptAsksTheHandlerOnlyWhenOn) {
    ScopedTestProvider provider;
    TADOConnection connection;
    int asked = 0;
    connection.OnLogin = [&](QString& user, QString& password) {
        ++asked;
        EXPECT_EQ(user, "sa");
        user = "admin";
        password = "p;w";
    };
    connection.SetConnectionString(provider.connectionString() + ";User ID=sa");
    connection.SetLoginPrompt(false);
    connection.Open();
    EXPECT_EQ(asked, 0);
    connection.Close();
    connection.SetLoginPrompt(true);
    connection.Open();
    EXPECT_EQ(asked, 1);
    const auto received = ConnectionString::parse(provider.db().opened.last());
    EXPECT_EQ(received.value("User ID"), "admin");
    EXPECT_EQ(received.value("Password"), "p;w");
}

TEST(TADOConnection, FailedOpenStaysClosedAndCarriesTheProvidersMessage) {
    ScopedTestProvider provider;
    provider.db().openError = "cannot open /data/kavroData.fdb: not a Jet file";
    TADOConnection connection;
    connection.setObjectName("Bagla_MyConnect");
    connection.SetConnectionString(provider.connectionString());
    try {
        connection.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Bagla_MyConnect: cannot open /data/kavroData.fdb: not a Jet file");
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.ConnectionString(), provider.connectionString());
}

}  // namespace
