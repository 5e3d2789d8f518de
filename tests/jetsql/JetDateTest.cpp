// Serial dates (days since 1899-12-30) and the date texts that Access reads.
#include "jetsql/values/JetDate.h"

#include <gtest/gtest.h>

namespace jetsql {
namespace {

TEST(JetDate, SerialsMatchAccess) {
    struct Case {
        DateParts parts;
        double serial;
    };
    // The epoch is 1899-12-30, so 1900-01-01 is 2. The value -1.25 is 1899-12-29 at 06:00: the
    // whole part counts days back and the fraction still counts time forward. Years 100 to 9999
    // bound the range.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},    {{1900, 1, 1, 0, 0, 0}, 2.0},         {{2024, 12, 31, 0, 0, 0}, 45657.0},
        {{2024, 3, 5, 12, 0, 0}, 45356.5}, {{1899, 12, 29, 6, 0, 0}, -1.25},  // before the epoch the time still runs
                                                                              // forwards
        {{100, 1, 1, 0, 0, 0}, -657434.0}, {{9999, 12, 31, 0, 0, 0}, 2958465.0},
    };
    // Each case must survive the round trip, date parts to serial and back.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(toSerial(c.parts), c.serial);
        const auto back = fromSerial(c.serial);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.parts);
    }
    // One day past either end of the range gives no value.
    EXPECT_FALSE(fromSerial(2958466.0).has_value());
    EXPECT_FALSE(fromSerial(-657435.0).has_value());
}

TEST(JetDate, RoundsToTheNearestSecond) {
    const double serial = toSerial({2024, 3, 5, 23, 59, 59}) + 0.9 / 86400;
    // 23:59:59.9 rounds up to midnight of the following day.
    EXPECT_EQ(*fromSerial(serial), (DateParts{2024, 3, 6, 0, 0, 0}));
}

TEST(JetDate, WeekdayCountsFromSunday) {
    // Sunday is 1 and Saturday is 7.
    EXPECT_EQ(weekdaySunday(toSerial({2024, 3, 5})), 3);  // a Tuesday
    EXPECT_EQ(weekdaySunday(0.0), 7);                     // 1899-12-30 was a Saturday
    // -1.5 is 1899-12-29 at noon, a Friday.
    EXPECT_EQ(weekdaySunday(-1.5), 6);
}

TEST(JetDate, ParsesAccessAndRegionalDateTexts) {
    struct Case {
        const char* text;
        DateTextOrder order;
        DateParts parts;
    };
    const auto mdy = DateTextOrder::MonthDayYear;
    const auto dmy = DateTextOrder::DayMonthYear;
    // The day-month-year order swaps only slash dates. Two-digit years up to 29 map to 20xx, and
    // 30 maps to 1930. A time on its own falls on day 0, 1899-12-30.
    const Case cases[] = {
        {"12/31/2024", mdy, {2024, 12, 31}},
        {"2024-12-31", mdy, {2024, 12, 31}},
        {"2024/1/2", mdy, {2024, 1, 2}},
        {"1/2/2024", dmy, {2024, 2, 1}},
        {"05.03.2024", dmy, {2024, 3, 5}},
        {"05.03.2024", mdy, {2024, 3, 5}},  // dots are always day.month.year
        {"2024-03-05 14.07.09", mdy, {2024, 3, 5, 14, 7, 9}},
        {"2024-03-05 14:07", mdy, {2024, 3, 5, 14, 7, 0}},
        {"1/2/2024 2:30 PM", mdy, {2024, 1, 2, 14, 30, 0}},
        {"1/2/2024 12:05:01 am", mdy, {2024, 1, 2, 0, 5, 1}},
        {"3/4/29", mdy, {2029, 3, 4}},
        {"3/4/30", mdy, {1930, 3, 4}},
        {"14:30:15", mdy, {1899, 12, 30, 14, 30, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto serial = parseDateText(c.text, c.order);
        ASSERT_TRUE(serial.has_value());
        EXPECT_EQ(*fromSerial(*serial), c.parts);
    }
    // The rejected texts are: empty, February 30, month 13, hour 25, letters, 13 PM and a date
    // with no year.
    for (const char* bad : {"", "2/30/2024", "13/1/2024", "2024-01-01 25:00", "abc", "1/2/2024 13:00 PM", "1/2"}) {
        EXPECT_FALSE(parseDateText(bad, mdy).has_value()) << bad;
    }
}

}  // namespace
}  // namespace jetsql
