// A test provider holding the company table as the control panel reads it,
// and a connection to it.
#pragma once

#include <gtest/gtest.h>

#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "tests/platform/support/TestProvider.h"

class QueryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db().addTable("fr_SirketKarti", {col("SirketID", ftAutoInc, 0, true), col("SirketAdi", ftWideString, 225),
                                         col("Varsayilan", ftBoolean), col("Silindi", ftBoolean)});
        db().addRow("fr_SirketKarti", {1, "Alfa", 0, 0});
        db().addRow("fr_SirketKarti", {2, "Beta Ltd", -1, 0});
        db().addRow("fr_SirketKarti", {3, "beta", -1, 0});
        connection.setObjectName("Bagla_MyConnect");
        connection.SetLoginPrompt(false);
        connection.SetConnectionString(provider.connectionString());
        query.setObjectName("ADOSirket");
        query.SetConnection(&connection);
        query.SQL().Add("Select * from fr_SirketKarti");
    }

    TestDatabase& db() { return provider.db(); }

    ScopedTestProvider provider;
    TADOConnection connection;
    TADOQuery query;
};
