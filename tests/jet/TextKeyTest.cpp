// Text keys under the General sort order: the alphabet in order, case
// ignored, descending keys inverted, and what cannot be encoded refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "jet/Checker.h"
#include "jet/Database.h"
#include "jet/keys/TextKey.h"
#include "jet/Writer.h"

using namespace jet;
using namespace jet::keys;

namespace {

std::vector<uint8_t> keyOf(std::string_view text, bool ascending = true) {
    std::vector<uint8_t> key;
    EXPECT_TRUE(appendTextKey(key, text, ascending, kGeneralSortOrder)) << text;
    return key;
}

}  // namespace

TEST(TextKey, SortsTheAlphabetAndDigitsAndIgnoresCase) {
    const std::string ordered = "_0123456789abcdefghijklmnopqrstuvwxyz";
    for (size_t i = 1; i < ordered.size(); ++i)
        EXPECT_LT(keyOf(ordered.substr(i - 1, 1)), keyOf(ordered.substr(i, 1))) << ordered[i - 1] << ordered[i];
    EXPECT_EQ(keyOf("MSysObjects"), keyOf("msysobjects"));
    EXPECT_EQ((std::vector<uint8_t>{0x7F, 0x73, 0x59, 0x78, 0x01, 0x00}), keyOf("WiZ"));
    EXPECT_LT(keyOf("ab"), keyOf("abc"));
    EXPECT_GT(keyOf("ab", false), keyOf("abc", false));
}

TEST(TextKey, RefusesWhatItCannotEncode) {
    std::vector<uint8_t> key;
    for (std::string_view text : {"Şirket", "a b", "a-b", "ı"})
        EXPECT_FALSE(appendTextKey(key, text, true, kGeneralSortOrder)) << text;
    EXPECT_FALSE(appendTextKey(key, "abc", true, 0x041F));
    EXPECT_TRUE(key.empty());
}

// A table whose name holds w and z is filed in the catalog's name index and
// found again by name.
TEST(TextKey, TablesNamedWithEveryLetterAreCreated) {
    const auto path = std::filesystem::temp_directory_path() / ("kavro-textkey-" + std::to_string(getpid()) + ".mdb");
    std::filesystem::remove(path);
    {
        auto db = Database::create(path.string());
        WriteTransaction tx(*db);
        tx.createTable({"Zwx_Wizard", {{"ID", ColumnType::Long}}, {}});
        tx.createTable({"quick_brown_fox_jumps_over_lazy_dog", {{"ID", ColumnType::Long}}, {}});
        tx.commit();
    }
    auto db = Database::open(path.string());
    EXPECT_TRUE(db->catalog().findTable("zwx_wizard"));
    EXPECT_TRUE(db->catalog().findTable("quick_brown_fox_jumps_over_lazy_dog"));
    CheckReport report = checkDatabase(*db);
    EXPECT_TRUE(report.problems.empty()) << (report.problems.empty() ? "" : report.problems[0]);
    std::filesystem::remove(path);
}
