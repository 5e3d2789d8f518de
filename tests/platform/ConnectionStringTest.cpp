#include <gtest/gtest.h>

#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

namespace {

TEST(ConnectionString, ReadsTheSettingsFileStringAsComposed) {
    const auto cs = ConnectionString::parse(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source =/app/Veri/frm_ayar.fdb;Jet OLEDB:Engine Type=5;"
        "Jet OLEDB:Database Password=pw;Locale Identifier=0x0000041f ");
    EXPECT_EQ(cs.value("provider"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(cs.value("DATA SOURCE"), "/app/Veri/frm_ayar.fdb");
    EXPECT_EQ(cs.value(" Data Source "), "/app/Veri/frm_ayar.fdb");
    EXPECT_EQ(cs.value("Jet OLEDB:Engine Type"), "5");
    EXPECT_EQ(cs.value("jet oledb:database password"), "pw");
    EXPECT_EQ(cs.value("Locale Identifier"), "0x0000041f");
    EXPECT_EQ(cs.pairs().size(), 5);
}

struct ParseCase {
    const char* text;
    const char* key;
    const char* value;
};

class ConnectionStringValues : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ConnectionStringValues, ParsesValue) {
    const ParseCase& c = GetParam();
    const auto cs = ConnectionString::parse(QString::fromUtf8(c.text));
    EXPECT_TRUE(cs.contains(c.key));
    EXPECT_EQ(cs.value(c.key), QString::fromUtf8(c.value)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionStringValues,
                         ::testing::Values(ParseCase{"Password=\"a;b=c\"", "Password", "a;b=c"},
                                           ParseCase{"Password='it''s'", "Password", "it's"},
                                           ParseCase{"Password=\"say \"\"hi\"\"\"", "Password", "say \"hi\""},
                                           ParseCase{"Password=  \" padded \"  ;x=1", "Password", " padded "},
                                           ParseCase{"User ID=;Password=", "User ID", ""},
                                           ParseCase{";;a=1;", "a", "1"}, ParseCase{"a=1;A=2", "a", "2"},
                                           ParseCase{"we==ird=v", "we=ird", "v"},
                                           ParseCase{"Data Source=C:\\App\\Veri\\kavroData.fdb", "Data Source",
                                                     "C:\\App\\Veri\\kavroData.fdb"},
                                           ParseCase{"Şifre=çğ", "şifre", "çğ"}));

TEST(ConnectionString, RejectsMalformedTextWithoutShowingValues) {
    for (const char* text : {"Password=\"secret;x=1", "Password=\"secret\"tail", "Provider=x;secret"}) {
        try {
            ConnectionString::parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EDatabaseError& e) {
            const QString m = e.Message();
            EXPECT_FALSE(m.contains("secret")) << m.toStdString();
            EXPECT_TRUE(m.startsWith("Invalid connection string")) << m.toStdString();
        }
    }
}

TEST(ConnectionString, BuildsOrdinaryStringsExactlyAsComposed) {
    const QString composed =
        "Initial Catalog=master;Data Source=SRV\\SQLEXPRESS;Provider=SQLOLEDB.1;Persist Security Info=True;"
        "User ID=;Password=";
    EXPECT_EQ(ConnectionString::parse(composed).toString(), composed);
}

TEST(ConnectionString, QuotesOnlyValuesThatNeedIt) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a b", "a b"},           {" lead", "\" lead\""},
        {"trail ", "\"trail \""}, {"x;y", "\"x;y\""},
        {"x=y", "\"x=y\""},       {"say \"hi\"", "'say \"hi\"'"},
        {"it's", "\"it's\""},     {"both'\"", "\"both'\"\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectionString::quoteValue(c.value), QString(c.written)) << c.value;
        ConnectionString cs;
        cs.set("Password", c.value);
        cs.set("User ID", "sa");
        EXPECT_EQ(ConnectionString::parse(cs.toString()).value("password"), QString(c.value)) << c.value;
    }
}

TEST(ConnectionString, SetKeepsPlaceAndRemoveDrops) {
    auto cs = ConnectionString::parse("A=1;B=2;C=3");
    cs.set("b", "two");
    cs.remove("A");
    cs.set("D", "4");
    EXPECT_EQ(cs.toString(), "B=two;C=3;D=4");
}

}  // namespace
