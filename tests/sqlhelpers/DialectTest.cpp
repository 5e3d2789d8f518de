// Dialect translation: the worked examples and the rule semantics (order,
// left-to-right non-overlapping replacement, exact kind match).
#include <gtest/gtest.h>

#include <QStringList>
#include <random>

#include "QStringPrinter.h"
#include "sqlhelpers/Dialect.h"

using namespace kavro::sqlhelpers;

namespace {

struct Case {
    const char* kind;
    const char16_t* input;
    const char16_t* output;
};

const Case kCases[] = {
    // Worked examples.
    {"msSQL", u"DateDiff(\"d\",Tarih,GETDATE())", u"DateDiff(day,Tarih,GETDATE())"},
    {"msSQL", u"DATEPART(\"yyyy\",Tarih)", u"DATEPART(year,Tarih)"},
    {"msSQL", u"Where Silindi=False ", u"Where Silindi=0 "},
    {"msSQL", u"Where Ad=\"X\"", u"Where Ad='X'"},
    {"Access", u" CASE WHEN sum(Tutar) IS NOT NULL THEN sum(Tutar) ELSE 0 END ",
     u" IIF (sum(Tutar) IS NOT NULL , sum(Tutar) , 0.0) "},
    {"mySQL", u"Select Top 1 * from X", u"Select   * from X"},
    // Every rule of the SQL Server group; date parts are found before the quotes go.
    {"msSQL", u"DateAdd(\"d\",1,T) DATEPART(\"m\",T) Aktif=True", u"DateAdd(day,1,T) DATEPART(month,T) Aktif=1"},
    {"msSQL", u"DateDiff( \"d\",A,B)", u"DateDiff( 'd',A,B)"},
    {"msSQL", u"DATEPART(\"m\",A)+DATEPART(\"m\",B)", u"DATEPART(month,A)+DATEPART(month,B)"},
    {"msSQL", u"DATEPART(\"M\",T) datediff(\"d\",A,B)", u"DATEPART('M',T) datediff('d',A,B)"},
    {"msSQL", u"IsTrue=TRUE or x=false", u"Is1=TRUE or x=false"},
    {"msSQL", u"TrueTrueFalse\"\"", u"110''"},
    {"msSQL", u"Select *\r\nFrom T\r\nWhere Ad=\"A\" and B=True\n", u"Select *\r\nFrom T\r\nWhere Ad='A' and B=1\n"},
    // MySQL.
    {"mySQL", u"IsTrue=True and Silindi=False and Ad=\"X\"", u"Is1=1 and Silindi=0 and Ad='X'"},
    {"mySQL", u"select top 1 a, TOP 1 b", u"select   a, TOP 1 b"},
    {"mySQL", u"Select Top True", u"Select  "},               // rule 2 makes the "Top 1" rule 4 removes
    {"mySQL", u"DateDiff(\"d\",A,B)", u"DateDiff('d',A,B)"},  // date parts are SQL Server rules only
    // Access.
    {"Access", u"Select GETDATE(), getdate()", u"Select NOW(), getdate()"},
    {"Access", u"A='or' B='OR' C='Or'", u"A= B= C='Or'"},
    {"Access", u"CASE WHEN a THEN b ELSE 1 END", u"IIF (a , b , 1 END"},  // no ELSE 0: no closing parenthesis
    {"Access", u"Where A=True and B=\"x\"", u"Where A=True and B=\"x\""},
    // Kinds that select no group.
    {"MSSQL", u"Where Silindi=False and Ad=\"X\"", u"Where Silindi=False and Ad=\"X\""},
    {"mssql", u"Where Silindi=False", u"Where Silindi=False"},
    {"Access ", u"Select GETDATE()", u"Select GETDATE()"},
    {"", u"Select Top 1 True", u"Select Top 1 True"},
    // Empty text.
    {"msSQL", u"", u""},
    {"Access", u"", u""},
};

TEST(DialectTest, TranslatesEachCase) {
    for (const Case& c : kCases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(kind.toStdString() + " | " + QString::fromUtf16(c.input).toStdString());
        EXPECT_EQ(translateDialect(QString::fromUtf16(c.input), kind), QString::fromUtf16(c.output));
    }
}

TEST(DialectTest, SecondPassChangesNothingForServerKinds) {
    for (const Case& c : kCases) {
        const QString kind = QString::fromLatin1(c.kind);
        if (kind != u"msSQL" && kind != u"mySQL") continue;
        const QString once = translateDialect(QString::fromUtf16(c.input), kind);
        EXPECT_EQ(translateDialect(once, kind), once) << kind.toStdString() << " | " << once.toStdString();
    }
}

TEST(DialectTest, AccessRemovalCanJoinANewOccurrenceForTheNextPass) {
    // Removing the middle 'or' joins "'o" and "r'" into a new "'or'", which this
    // pass does not look at again; a second pass removes it.
    const QString once = translateDialect(QStringLiteral("x='o'or'r'"), u"Access");
    EXPECT_EQ(once, QStringLiteral("x='or'"));
    EXPECT_EQ(translateDialect(once, u"Access"), QStringLiteral("x="));
}

TEST(DialectTest, AgreesWithQtReplaceOnMixedText) {
    // Texts stitched from pieces of every rule, so that matches touch, overlap
    // and grow or shrink the text; Qt's own replace is the reference.
    const QStringList pieces = {QStringLiteral("DateDiff(\"d\","),
                                QStringLiteral("DateAdd(\"d\","),
                                QStringLiteral("DATEPART(\"m\","),
                                QStringLiteral("DATEPART(\"yyyy\","),
                                QStringLiteral("False"),
                                QStringLiteral("True"),
                                QStringLiteral("\""),
                                QStringLiteral("Top 1"),
                                QStringLiteral("top "),
                                QStringLiteral("GETDATE()"),
                                QStringLiteral("CASE WHEN "),
                                QStringLiteral(" THEN "),
                                QStringLiteral(" ELSE "),
                                QStringLiteral("0 END"),
                                QStringLiteral("'or'"),
                                QStringLiteral("'O"),
                                QStringLiteral("R'"),
                                QStringLiteral("Tr"),
                                QStringLiteral("ue"),
                                QStringLiteral("x"),
                                QStringLiteral(" "),
                                QStringLiteral("DATE"),
                                QStringLiteral("ş"),
                                QStringLiteral("\r\n")};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[static_cast<qsizetype>(random() % pieces.size())];
        for (const QString& kind : {QStringLiteral("msSQL"), QStringLiteral("mySQL"), QStringLiteral("Access")}) {
            QString expected = text;
            for (const DialectRule& rule : dialectRules(kind)) {
                expected.replace(rule.found.toString(), rule.replacement.toString(), Qt::CaseSensitive);
            }
            ASSERT_EQ(translateDialect(text, kind), expected) << kind.toStdString() << " | " << text.toStdString();
        }
    }
}

}  // namespace
