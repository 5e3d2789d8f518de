// The user-interface services seen from the logic's side.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/RecordingUi.h"

using kavro::ui::Answer;
using kavro::ui::Cursor;
using kavro::ui::Icon;

TEST(UiTest, WaitCursorEndsWithTheDefaultEvenOnAnException) {
    kavro::ui::RecordingUi ui;
    try {
        kavro::ui::WaitCursor wait;
        EXPECT_EQ(ui.current, Cursor::SqlWait);
        throw std::runtime_error("query failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ui.cursors, (std::vector<Cursor>{Cursor::SqlWait, Cursor::Default}));
}

TEST(UiTest, WithoutAnInstalledUiTheSilentOneAnswers) {
    { kavro::ui::RecordingUi scoped; }
    auto& ui = kavro::ui::services();
    EXPECT_EQ(ui.confirm("Sil?", kavro::ui::Icon::Question), Answer::Yes);
    EXPECT_TRUE(ui.chooseFileToOpen("t", "/", "*").isEmpty());
}

TEST(UiTest, RecordingUiAnswersFromItsQueues) {
    kavro::ui::RecordingUi ui;
    ui.answers = {Answer::No};
    ui.files = {"/data/a.mdf"};
    EXPECT_EQ(kavro::ui::services().confirm("Emin misiniz?", Icon::Error), Answer::No);
    EXPECT_EQ(kavro::ui::services().confirm("Emin misiniz?", Icon::Question), Answer::Yes);
    EXPECT_EQ(kavro::ui::services().chooseFileToOpen("Dosya", "/", "*"), "/data/a.mdf");
    EXPECT_EQ(ui.confirmations.size(), 2);
    EXPECT_EQ(ui.confirmationIcons, (std::vector<Icon>{Icon::Error, Icon::Question}));
}
