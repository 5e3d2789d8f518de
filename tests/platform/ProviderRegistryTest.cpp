#include <gtest/gtest.h>

#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "tests/platform/support/TestProvider.h"

namespace {

TEST(ProviderRegistry, FindsByNameInAnyCaseAndWithoutVersion) {
    ScopedTestProvider provider("Kavro.Registry.1");
    EXPECT_NE(ProviderRegistry::find("kavro.registry.1"), nullptr);
    EXPECT_NE(ProviderRegistry::find("Kavro.Registry"), nullptr);
    EXPECT_EQ(ProviderRegistry::find("Kavro.Registry.2"), nullptr);
    EXPECT_EQ(ProviderRegistry::find("Kavro"), nullptr);
    EXPECT_EQ(ProviderRegistry::find(""), nullptr);
}

TEST(ProviderRegistry, VersionlessNameIsAmbiguousWithTwoVersions) {
    ScopedTestProvider one("Kavro.Twice.1");
    ScopedTestProvider two("Kavro.Twice.2");
    EXPECT_EQ(ProviderRegistry::find("Kavro.Twice"), nullptr);
}

TEST(ProviderRegistry, RemovedProviderIsGone) {
    { ScopedTestProvider provider("Kavro.Gone.1"); }
    EXPECT_EQ(ProviderRegistry::find("Kavro.Gone.1"), nullptr);
}

TEST(ProviderRegistry, ConnectionNamesAnUnknownOrMissingProvider) {
    TADOConnection connection;
    connection.setObjectName("Bagla_MyConnect");
    connection.SetConnectionString("Provider=No.Such.Provider.1;Data Source=x");
    try {
        connection.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("Bagla_MyConnect")) << e.what();
        EXPECT_TRUE(e.Message().contains("No.Such.Provider.1")) << e.what();
    }
    EXPECT_FALSE(connection.Connected());
    connection.SetConnectionString("Data Source=x");
    EXPECT_THROW(connection.Open(), EDatabaseError);
    EXPECT_FALSE(connection.Connected());
}

}  // namespace
