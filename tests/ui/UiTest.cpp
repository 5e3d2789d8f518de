// The user-interface services seen from the logic's side.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QDateTime>
#include <QLocale>

#include "platform/ui/DisplayLocale.h"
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

TEST(UiTest, GridTextsFollowTheTurkishDisplayLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    struct Case {
        QVariant value;
        const char* shown;
    } cases[] = {
        {QDateTime(QDate(2022, 1, 10), QTime(14, 7, 31)), "10.01.2022 14:07"},
        {QDateTime(QDate(2022, 1, 10), QTime(0, 0)), "10.01.2022"},
        {QDate(2022, 12, 31), "31.12.2022"},
        {1234.5, "1234,5"},
        {qlonglong(1234567), "1234567"},
        {QString("Çağrı A.Ş."), "Çağrı A.Ş."},
        {QVariant(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(kavro::ui::displayText(c.value), QString::fromUtf8(c.shown));
    EXPECT_EQ(kavro::ui::displayNumber(1234567), "1.234.567");
    QLocale::setDefault(before);
}
