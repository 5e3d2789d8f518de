// Access functions and operators, run as rewritten Access SQL on SQLite.
#include "jetsql/parse/AccessFunctionNames.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/SqliteDb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace jetsql {
namespace {

// The single value of SELECT <expression>, as SQLite prints it; "NULL" for Null.
std::string eval(SqliteDb& db, const std::string& expression) {
    SqliteStatement st = db.prepare(rewriteAccessSql("SELECT " + expression));
    if (!st.step()) return "<no row>";
    return st.isNull(0) ? "NULL" : st.columnText(0);
}

struct Case {
    const char* expression;
    const char* expected;
};

void expectAll(SqliteDb& db, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            EXPECT_EQ(eval(db, c.expression), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(AccessFunctions, OperatorsFollowAccess) {
    SqliteDb db;
    expectAll(db, {
                      {"5 / 2", "2.5"},
                      {"7 \\ 2", "3"},
                      {"7.5 \\ 2", "4"},
                      {"-7 \\ 2", "-3"},
                      {"7 Mod 3", "1"},
                      {"-7 Mod 3", "-1"},
                      {"6.5 Mod 4", "2"},
                      {"2 ^ 10", "1024"},
                      {"-2 ^ 2", "-4"},
                      {"'a' & Null & 1.5", "a1,5"},
                      {"Null & Null", "NULL"},
                      {"1 + 2 & 3", "33"},
                      {"Null + 1", "NULL"},
                      {"True Xor False", "-1"},
                      {"(1=1) Xor (2=2)", "0"},
                      {"'abc' = 'ABC'", "-1"},
                      {"'ISTANBUL' = 'istanbul'", "0"},
                      {"'İSTANBUL' = 'istanbul'", "-1"},
                      {"'a' < 'B'", "-1"},
                      {"'ç' < 'd'", "-1"},
                      {"'abc' Like 'A?C'", "-1"},
                      {"'x' In ('A', 'X')", "-1"},
                      {"'b' Between 'A' And 'C'", "-1"},
                      {"UCase('a') = 'a'", "-1"},
                      // Truth values are Access's: True is -1, also inside other expressions.
                      {"(1 < 2) = True", "-1"},
                      {"(1 < 2) + 1", "0"},
                      {"IIf(2 > 1, 2 > 1, 0)", "-1"},
                      {"Not (1 > 2)", "-1"},
                      {"(1 = 1) And (2 = 2)", "-1"},
                      {"Abs(3 > 2)", "1"},
                  });
}

TEST(AccessFunctions, PlusJoinsTextsAndAddsNumbers) {
    SqliteDb db;
    expectAll(db, {
                      {"'Ali' + ' ' + 'Kaya'", "Ali Kaya"},
                      {"'5' + '3'", "53"},
                      {"'a' + Null", "NULL"},
                      {"Null + 'a'", "NULL"},
                      {"2 + 3", "5"},
                      {"1.5 + 2", "3.5"},
                      {"'5' + 3", "8.0"},
                      {"2 + ' 1.5 '", "3.5"},
                      {"-1 - -2 + 1", "2"},
                      {"9223372036854775807 + 1", "9.22337203685478e+18"},
                      {"True + 1", "0"},
                  });
    try {
        eval(db, "'abc' + 1");
        ADD_FAILURE() << "no error";
    } catch (const SqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("'abc' is not a number"), std::string::npos) << e.what();
    }
}

TEST(AccessFunctions, ConditionalsEvaluateOnlyTheChosenBranch) {
    SqliteDb db;
    expectAll(db, {
                      {"IIf(Null, 'y', 'n')", "n"},
                      {"IIf(1 = 1, 'y', 1 / 0)", "y"},  // the other branch would fail
                      {"Nz(Null, 'boş')", "boş"},
                      {"Nz(Null) & '|'", "|"},
                      {"Nz(3, 1 / 0)", "3"},
                      {"Switch(1 > 2, 'a', 2 > 1, 'b')", "b"},
                      {"Switch(1 > 2, 'a')", "NULL"},
                      {"Choose(2, 'p', 'q', 'r')", "q"},
                      {"Choose(4, 'p', 'q', 'r')", "NULL"},
                  });
}

TEST(AccessFunctions, TextFunctionsCountCharacters) {
    SqliteDb db;
    expectAll(db, {
                      {"Len('Şişli')", "5"},
                      {"Len(12.5)", "4"},
                      {"Len(Null)", "NULL"},
                      {"Left('İstanbul', 2)", "İs"},
                      {"Right('İstanbul', 3)", "bul"},
                      {"Mid('İstanbul', 2, 3)", "sta"},
                      {"Mid('abc', 2)", "bc"},
                      {"Mid('abc', 5)", ""},
                      {"Left(Null, 2)", "NULL"},
                      {"UCase('ılık')", "ILIK"},
                      {"LCase('İSTANBUL')", "istanbul"},
                      {"UCase(Null)", "NULL"},
                      {"Trim('  a b  ') & '|'", "a b|"},
                      {"LTrim('  a ') & '|'", "a |"},
                      {"RTrim(' a  ') & '|'", " a|"},
                      {"InStr('Ankara', 'k')", "3"},
                      {"InStr('ANKARA', 'ara')", "4"},
                      {"InStr(3, 'abcabc', 'a')", "4"},
                      {"InStr('abc', 'z')", "0"},
                      {"InStr(1, 'ABC', 'b', 0)", "0"},
                      {"InStr('ŞIK', 'ık')", "2"},
                      {"Replace('a-b-c', '-', '+')", "a+b+c"},
                      {"Space(3) & '|'", "   |"},
                      {"String(3, '*')", "***"},
                      {"String(2, 65)", "AA"},
                      {"Chr(351)", "ş"},
                      {"Asc('A')", "65"},
                  });
}

TEST(AccessFunctions, ConversionsAndRoundingAreBankers) {
    SqliteDb db;
    expectAll(db, {
                      {"CStr(-1)", "-1"},
                      {"CLng(2.5)", "2"},
                      {"CLng(3.5)", "4"},
                      {"CInt('12')", "12"},
                      {"CDbl('1,5')", "1.5"},
                      {"CCur(1.23456)", "1.2346"},
                      {"CBool(5)", "-1"},
                      {"CBool('False')", "0"},
                      {"IsNull(Null)", "-1"},
                      {"IsNull(0)", "0"},
                      {"Int(-2.5)", "-3.0"},
                      {"Fix(-2.5)", "-2.0"},
                      {"Int(7)", "7"},
                      {"Abs(-3)", "3"},
                      {"Round(2.5)", "2.0"},
                      {"Round(3.5)", "4.0"},
                      {"Round(-2.5)", "-2.0"},
                      {"Round(2.345, 2)", "2.34"},
                      {"Round(2.3451, 2)", "2.35"},
                      {"Sgn(-0.5)", "-1"},
                      {"Sqr(16)", "4.0"},
                      {"Val('  12 34abc')", "1234"},
                      {"Val('1.5e2x')", "150"},
                      {"Val('&H1F')", "31"},
                      {"Val('&HFFFF')", "-1"},  // an Integer literal: 16 bits, signed
                      {"Val('&H10000')", "65536"},
                      {"Val('&O17')", "15"},
                      {"Val('abc')", "0"},
                  });
}

TEST(AccessFunctions, DateFunctionsWorkOnSerialDates) {
    SqliteDb db;
    expectAll(db, {
                      {"Year(#2024-03-05#)", "2024"},
                      {"Month('05.03.2024')", "3"},
                      {"Day(#3/5/2024#)", "5"},
                      {"Hour(#2024-03-05 14:07:09#)", "14"},
                      {"Minute(#2024-03-05 14:07:09#)", "7"},
                      {"Second(#2024-03-05 14:07:09#)", "9"},
                      {"Year(Null)", "NULL"},
                      {"Weekday(#2024-03-05#)", "3"},
                      {"Weekday(#2024-03-05#, 2)", "2"},
                      {"DateDiff('d', #2024-01-01#, #2024-03-01#)", "60"},
                      {"DateDiff('d', #2024-03-01#, #2024-01-01#)", "-60"},
                      {"DateDiff('m', #2024-01-31#, #2024-02-01#)", "1"},
                      {"DateDiff('yyyy', #2024-12-31#, #2025-01-01#)", "1"},
                      {"DateDiff('h', #2024-01-01 23:59#, #2024-01-02 00:01#)", "1"},
                      {"DateDiff('ww', #2024-03-02#, #2024-03-03#)", "1"},
                      {"DateDiff('w', #2024-03-01#, #2024-03-14#)", "1"},
                      {"DateDiff(\"d\",#2024-03-01#,#2024-03-02 23:00#)", "1"},
                      {"Format(DateAdd('m', 1, #2024-01-31#), 'yyyy-mm-dd')", "2024-02-29"},
                      {"Format(DateAdd('yyyy', 1, #2024-02-29#), 'yyyy-mm-dd')", "2025-02-28"},
                      {"Format(DateAdd('d', -1, #2024-03-01#), 'dd/mm/yyyy')", "29.02.2024"},
                      {"Format(DateAdd('n', 90, #2024-03-01 23:00#), 'yyyy-mm-dd hh:nn')", "2024-03-02 00:30"},
                      {"DatePart('q', #2024-08-01#)", "3"},
                      {"DatePart('y', #2024-03-01#)", "61"},
                      {"DatePart('ww', #2024-01-06#)", "1"},
                      {"DatePart('ww', #2024-01-07#)", "2"},
                      {"DatePart(\"yyyy\", #2024-08-01#)", "2024"},
                      {"Format(DateSerial(2024, 14, 1), 'yyyy-mm-dd')", "2025-02-01"},
                      {"Format(DateSerial(2024, 3, 0), 'yyyy-mm-dd')", "2024-02-29"},
                      {"DateSerial(24, 1, 1)", "45292.0"},
                      {"CDate('05.03.2024') = #3/5/2024#", "-1"},
                      {"#2024-03-05 14.07.09# = DateAdd('s', 50829, #2024-03-05#)", "-1"},
                      {"Date() = Int(Now())", "-1"},
                      {"Time() < 1", "-1"},
                  });
}

TEST(AccessFunctions, FormatUsesTurkishRegionalSettings) {
    SqliteDb db;
    expectAll(db, {
                      {"Format(#2024-03-05 14:07:09#, 'dddd d mmmm yyyy')", "Salı 5 Mart 2024"},
                      {"Format(#2024-03-05 14:07:09#, 'Short Date')", "05.03.2024"},
                      {"Format(#2024-03-05 14:07:09#, 'General Date')", "05.03.2024 14:07:09"},
                      {"Format(#2024-03-05 14:07:09#, 'hh:nn AM/PM')", "02:07 PM"},
                      {"Format(#2024-03-05#, 'dd-mmm-yy')", "05-Mar-24"},
                      {"Format(#2024-03-05 14:07:09#, 'h \"saat\" m \"dakika\"')", "14 saat 7 dakika"},
                      {"Format(1234567.891, '#,##0.00')", "1.234.567,89"},
                      {"Format(0.5, '0%')", "50%"},
                      {"Format(-3, '0.0;(0.0)')", "(3,0)"},
                      {"Format(0, '0;-0;\"sıfır\"')", "sıfır"},
                      {"Format(2.5, '0')", "3"},
                      {"Format(1234.5)", "1234,5"},
                      {"Format(1234.5, 'Standard')", "1.234,50"},
                      {"Format(12345, '0.00E+00')", "1,23E+04"},
                      {"Format('abc', '>')", "ABC"},
                      {"Format(Null, '0')", "NULL"},
                  });
}

// Regional cases run under both settings: {expression, Turkish, US English}.
struct RegionalCase {
    const char* expression;
    const char* turkish;
    const char* usEnglish;
};

void expectRegional(std::initializer_list<RegionalCase> cases) {
    SqliteDb turkish(JetSortOrder::Turkish, RegionalFormat::Turkish);
    SqliteDb english(JetSortOrder::General, RegionalFormat::UsEnglish);
    for (const RegionalCase& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            EXPECT_EQ(eval(turkish, c.expression), c.turkish) << "Turkish";
            EXPECT_EQ(eval(english, c.expression), c.usEnglish) << "US English";
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(AccessFunctions, ConversionsToTextFollowTheRegionalSettings) {
    expectRegional({
        {"CStr(437.324)", "437,324", "437.324"},
        {"CStr(1.5) & ''", "1,5", "1.5"},
        {"'x' & 2.25", "x2,25", "x2.25"},
        {"CStr(#2/12/1969#)", "12.02.1969", "2/12/1969"},
        {"#2/12/1969# & ''", "12.02.1969", "2/12/1969"},
        {"CStr(#2/12/1969 14:05:00#)", "12.02.1969 14:05:00", "2/12/1969 2:05:00 PM"},
        {"CStr(DateSerial(1969, 2, 12) + 1)", "13.02.1969", "2/13/1969"},
        {"CStr(CDate('February 12, 1969'))", "12.02.1969", "2/12/1969"},
        {"Year(DateValue('12 February 1969'))", "1969", "1969"},
        {"Month(CDate('03.04.2024'))", "4", "4"},
        {"Month(CDate('03/04/2024'))", "4", "3"},
        // Str is the documented exception: '.' always, a blank before a number that is not negative.
        {"Str(459.001)", " 459.001", " 459.001"},
        {"Str(-459.65)", "-459.65", "-459.65"},
        {"Str(459)", " 459", " 459"},
        {"Format(1234.5, 'Standard')", "1.234,50", "1,234.50"},
        {"Format(#2024-03-05#, 'Long Date')", "5 Mart 2024 Salı", "Tuesday, March 5, 2024"},
        {"Format(#2024-03-05#, 'dd/mm/yyyy')", "05.03.2024", "05/03/2024"},
        {"FormatNumber(1234.5678)", "1.234,57", "1,234.57"},
        {"FormatNumber(-0.5, 1, 0)", "-,5", "-.5"},
        {"FormatNumber(-1234.5, 2, -1, -1, 0)", "(1234,50)", "(1234.50)"},
        {"FormatCurrency(1234.5)", "₺1.234,50", "$1,234.50"},
        {"FormatCurrency(-2)", "-₺2,00", "($2.00)"},
        {"FormatPercent(0.4567)", "45,67%", "45.67%"},
        {"FormatPercent(0.4567, 0)", "46%", "46%"},
        {"FormatDateTime(#2/12/1969 14:05:00#, 2)", "12.02.1969", "2/12/1969"},
        {"FormatDateTime(#2/12/1969 14:05:00#, 4)", "14:05", "14:05"},
        {"FormatDateTime(#2/12/1969#, 1)", "12 Şubat 1969 Çarşamba", "Wednesday, February 12, 1969"},
        {"MonthName(2)", "Şubat", "February"},
        {"MonthName(12, True)", "Ara", "Dec"},
        {"WeekdayName(1)", "Pazartesi", "Sunday"},
        {"WeekdayName(1, False, 1)", "Pazar", "Sunday"},
        {"WeekdayName(3, True, 2)", "Çar", "Wed"},
        {"Weekday(#2024-03-05#, 0)", "2", "3"},
        {"IsDate('12 Şubat 1969')", "-1", "0"},
        {"IsDate('February 12, 1969')", "-1", "-1"},
    });
}

TEST(AccessFunctions, DatesByMonthName) {
    SqliteDb db;
    expectAll(db, {
                      {"Year(#February 12, 1969#)", "1969"},
                      {"Day(#12-Feb-69#)", "12"},
                      {"Month(#Dec 1 2020 10:00 PM#)", "12"},
                      {"Hour(#Dec 1 2020 10:00 PM#)", "22"},
                      {"Day(CDate('12 Şubat 1969'))", "12"},
                      {"Month(DateValue('12 şubat 1969'))", "2"},
                      {"Month(CDate('1 AĞUSTOS 2020'))", "8"},
                  });
}

TEST(AccessFunctions, FormatPatternsAsDocumented) {
    SqliteDb db;
    expectAll(db, {
                      {"Format(100000000, '##0,,')", "100"},
                      {"Format(1234567, '#,##0,')", "1.235"},
                      {"Format(1234567, '#,##0')", "1.234.567"},
                      {"Format('5551234', '@@@-@@@@')", "555-1234"},
                      {"Format('abc', '@@@@@')", "  abc"},
                      {"Format('abc', '!@@@@@')", "abc  "},
                      {"Format('abc', '&&&&&')", "abc"},
                      {"Format('HELLO', '<')", "hello"},
                      {"Format('', '@;\"Empty\"')", "Empty"},
                      {"Format(Null, '@;\"Empty\"')", "Empty"},
                      {"Format('x', '@;\"Empty\"')", "x"},
                      {"Format(Null, '0;(0);;\"Null\"')", "Null"},
                      {"Format(0, '0;(0);\"Zero\";\"Null\"')", "Zero"},
                      {"Format(-5, '0;(0);;\"Null\"')", "(5)"},
                  });
}

TEST(AccessFunctions, TextFunctionsAsDocumented) {
    SqliteDb db;
    expectAll(db, {
                      {"Replace('abcabc', 'b', 'X', 3)", "caXc"},
                      {"Replace('aBc', 'b', 'X', 1, -1, 1)", "aXc"},
                      {"Replace('aBc', 'b', 'X', 1, -1, 0)", "aBc"},
                      {"Replace('aaaa', 'a', 'b', 1, 2)", "bbaa"},
                      {"Replace('ışık', 'I', 'i')", "işik"},
                      {"Replace('abc', 'b', 'X', 9)", ""},
                      {"InStrRev('XXpXXpXXPXXP', 'P', 10, 0)", "9"},
                      {"InStrRev('XXpXXpXXPXXP', 'P', -1, 1)", "12"},
                      {"InStrRev('XXpXXpXXPXXP', 'P', 8, 0)", "0"},
                      {"InStrRev('XXpXXpXXPXXP', 'P', 8)", "6"},  // Access SQL compares as text by default
                      {"InStrRev('Şişli', 'ş')", "3"},
                      {"InStrRev(Null, 'a')", "NULL"},
                      {"StrComp('ABCD', 'abcd', 1)", "0"},
                      {"StrComp('ABCD', 'abcd', 0)", "-1"},
                      {"StrComp('abcd', 'ABCD')", "0"},
                      {"StrComp('b', 'a')", "1"},
                      {"StrComp(Null, 'a')", "NULL"},
                      {"StrReverse('VB Script')", "tpircS BV"},
                      {"StrReverse('Şişli')", "ilşiŞ"},
                      {"String(3, 298)", "***"},
                      {"String(5, 42)", "*****"},
                      {"String(3, 'ABC')", "AAA"},
                      {"Hex(5)", "5"},
                      {"Hex(459)", "1CB"},
                      {"Hex(-1)", "FFFF"},
                      {"Hex(-40000)", "FFFF63C0"},
                      {"Hex(Null)", "NULL"},
                      {"Oct(4)", "4"},
                      {"Oct(459)", "713"},
                      {"Oct(8.5)", "10"},
                      {"Partition(50, 0, 99, 5)", " 50: 54"},
                      {"Partition(-1, 0, 99, 5)", "   : -1"},
                      {"Partition(100, 0, 99, 5)", "100:   "},
                      {"Partition(1005, 100, 1010, 20)", "1000:1010"},
                      {"Partition(100, 0, 1000, 1)", " 100: 100"},
                      {"Partition(Null, 0, 99, 5)", "NULL"},
                  });
}

TEST(AccessFunctions, TypesOfValues) {
    SqliteDb db;
    expectAll(db, {
                      {"VarType(Null)", "1"},
                      {"VarType(Nz(Null))", "0"},
                      {"VarType(5)", "3"},
                      {"VarType(1.5)", "5"},
                      {"VarType(CCur(1.5))", "6"},
                      {"VarType(#1/1/2024#)", "7"},
                      {"VarType(Date())", "7"},
                      {"VarType(DateAdd('d', 1, '01.01.2024'))", "7"},
                      {"VarType(#1/1/2024# - 1)", "7"},
                      {"VarType(#1/2/2024# - #1/1/2024#)", "5"},
                      {"VarType('a')", "8"},
                      {"TypeName(#1/1/2024#)", "Date"},
                      {"TypeName('a')", "String"},
                      {"TypeName(Null)", "Null"},
                      {"TypeName(Nz(Null))", "Empty"},
                      {"IsEmpty(Nz(Null))", "-1"},
                      {"IsEmpty('')", "0"},
                      {"IsNumeric('12,5')", "-1"},
                      {"IsNumeric('abc')", "0"},
                      {"IsNumeric(#1/1/2024#)", "0"},
                      {"IsNumeric(Null)", "0"},
                      {"IsDate('31.12.2024')", "-1"},
                      {"IsDate('31.13.2024')", "0"},
                      {"IsDate(#1/1/2024#)", "-1"},
                      {"IsDate(5)", "0"},
                      {"Nz(Null) + 2", "2"},
                      {"2 - Nz(Null)", "2"},
                      {"Nz(Null) & 'x'", "x"},
                      {"10 - 2 - 3", "5"},
                      {"10 - 2.5", "7.5"},
                  });
}

// Currency with Currency or a whole number stays Currency and exact; with a
// Double, or divided, it is a Double.
TEST(AccessFunctions, CurrencyOperatorsKeepTheTypesOfVba) {
    SqliteDb db;
    expectAll(db, {
                      {"CCur(10.005) * 100", "1000.5"},
                      {"TypeName(CCur(10.005) * 100)", "Currency"},
                      {"TypeName(CCur(1) + 2 - CCur(0.5))", "Currency"},
                      {"CCur(1) + 2 - CCur(0.5)", "2.5"},
                      {"TypeName(CCur(1) - 2)", "Currency"},
                      {"TypeName(CCur(3) * CCur(2))", "Currency"},
                      {"TypeName(CCur(1) * 1.5)", "Double"},
                      {"TypeName(CCur(1) / 2)", "Double"},
                      {"TypeName(IIf(1 = 1, CCur(1), CCur(2)))", "Currency"},
                      {"TypeName(Nz(CCur(1), 0))", "Currency"},
                      {"CCur(0.1) + CCur(0.2) = 0.3", "-1"},
                      {"0.1 + 0.2 = 0.3", "0"},  // Doubles drift, as in Access
                      {"TypeName('2' * 3)", "Double"},
                      {"TypeName(2 * 3)", "Long"},
                      {"2 * Null", "NULL"},
                  });
}

TEST(AccessFunctions, DateArgumentsAsDocumented) {
    SqliteDb db;
    expectAll(db, {
                      {"Format(DateAdd('d', 1.6, #1/1/2015#), 'yyyy-mm-dd')", "2015-01-03"},
                      {"Format(DateAdd('d', 1.4, #1/1/2015#), 'yyyy-mm-dd')", "2015-01-02"},
                      {"Format(DateSerial(2015, 1, 32767), 'yyyy')", "2104"},
                      {"Format(TimeSerial(12 - 6, -15, 0), 'hh:nn')", "05:45"},
                      {"Format(TimeSerial(16, 35, 17), 'hh:nn:ss')", "16:35:17"},
                  });
}

TEST(AccessFunctions, FailuresBecomeStatementErrors) {
    SqliteDb db;
    const std::pair<const char*, const char*> cases[] = {
        {"1 / 0", "Division by zero"},
        {"'a' * 2", "Data type mismatch: 'a' is not a number (operator *)"},
        {"CCur(922337203685477) * 10", "Overflow: 922337203685477 * 10 gives 9223372036854770"},
        {"5 Mod 0", "Division by zero"},
        {"CLng(3000000000)", "CLng: Overflow"},
        {"CInt(Null)", "CInt: Invalid use of Null"},
        {"CLng('abc')", "CLng: Type mismatch"},
        {"Left('a', -1)", "Left: Invalid procedure call"},
        {"Mid('a', 0)", "Mid: Invalid procedure call"},
        {"DateAdd('x', 1, #2024-01-01#)", "DateAdd: unknown interval 'x'"},
        {"DateAdd('yyyy', 9000, #2024-01-01#)", "outside the years 100 to 9999"},
        {"DateSerial(2015, 1, 40000)", "DateSerial: Overflow"},
        {"TimeSerial(40000, 0, 0)", "TimeSerial: Overflow"},
        {"MonthName(13)", "MonthName: Invalid procedure call"},
        {"WeekdayName(0)", "WeekdayName: Invalid procedure call"},
        {"Partition(5, 10, 5, 1)", "Partition: Invalid procedure call"},
        {"StrReverse(Null)", "StrReverse: Invalid use of Null"},
        {"Replace('a', 'a', 'b', 0)", "Replace: Invalid procedure call"},
        {"FormatNumber('x')", "FormatNumber: Type mismatch"},
        {"Year('not a date')", "is not a valid date"},
        {"'a' Like '[ab'", "'[' without ']'"},
    };
    for (const auto& [expression, message] : cases) {
        SCOPED_TRACE(expression);
        try {
            eval(db, expression);
            ADD_FAILURE() << "no error";
        } catch (const SqliteError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(AccessFunctions, AggregatesOfAccess) {
    SqliteDb db;
    db.exec(
        "CREATE TABLE t (g TEXT COLLATE JETTEXT, v REAL);"
        "INSERT INTO t VALUES ('a', 2), ('A', 4), ('a', NULL), ('b', 4), ('b', 5), ('b', 6);");
    SqliteStatement st = db.prepare(rewriteAccessSql(
        "SELECT g, Count(v), First(v), Last(v), StDev(v), StDevP(v), Var(v), VarP(v) FROM t GROUP BY g ORDER BY g"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(1), 2);  // 'a' and 'A' form one group; Count skips Null
    EXPECT_EQ(st.columnDouble(2), 2.0);
    EXPECT_TRUE(st.isNull(3));  // Last is the last row's value, Null included
    EXPECT_DOUBLE_EQ(st.columnDouble(4), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(st.columnDouble(5), 1.0);
    EXPECT_DOUBLE_EQ(st.columnDouble(6), 2.0);
    EXPECT_DOUBLE_EQ(st.columnDouble(7), 1.0);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), "b");
    EXPECT_DOUBLE_EQ(st.columnDouble(6), 1.0);
    EXPECT_FALSE(st.step());
}

// Sum and Avg add four-decimal amounts exactly and whole numbers as whole numbers.
TEST(AccessFunctions, SumsOfAmountsAreExact) {
    SqliteDb db;
    db.exec(
        "CREATE TABLE t (v REAL, n INTEGER);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 10) "
        "INSERT INTO t SELECT 0.1, i FROM k;");
    SqliteStatement st = db.prepare(rewriteAccessSql("SELECT Sum(v), Avg(v), Sum(n), TypeName(Sum(n)) FROM t"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnDouble(0), 1.0);
    EXPECT_EQ(st.columnDouble(1), 0.1);
    EXPECT_EQ(st.columnText(2), "55");
    EXPECT_EQ(st.columnText(3), "Long");
}

TEST(AccessFunctions, EveryListedFunctionIsRegistered) {
    SqliteDb db;
    SqliteStatement st = db.prepare("SELECT count(*) FROM pragma_function_list WHERE name = ?");
    auto registered = [&st](std::string_view name) {
        st.reset();
        st.bind(1, name);
        st.step();
        return st.columnInt(0) > 0;
    };
    for (const AccessFunctionInfo& f : accessFunctions()) {
        if (f.kind != FunctionKind::Rewritten) {
            EXPECT_TRUE(registered(f.sqliteName)) << f.accessName;
        }
    }
    for (std::string_view helper : kOperatorFunctions) EXPECT_TRUE(registered(helper)) << helper;
    EXPECT_TRUE(registered("jet_round"));
}

TEST(AccessFunctions, DomainAggregatesAreRefusedAsAccessOnly) {
    for (const char* name : {"DLookup", "DSum", "DCount", "DAvg", "DMin", "DMax", "DFirst", "DLast"}) {
        SCOPED_TRACE(name);
        try {
            rewriteAccessSql(std::string("SELECT ") + name + "('x', 't')");
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("of Microsoft Access itself, not of the Jet SQL engine"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace jetsql
