#include "sqlhelpers/Dialect.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kavro::sqlhelpers {

namespace {

constexpr DialectRule kMsSqlRules[] = {
    {u"DateDiff(\"d\",", u"DateDiff(day,"},
    {u"DateAdd(\"d\",", u"DateAdd(day,"},
    {u"DATEPART(\"m\",", u"DATEPART(month,"},
    {u"DATEPART(\"yyyy\",", u"DATEPART(year,"},
    {u"False", u"0"},
    {u"True", u"1"},
    {u"\"", u"'"},
};

constexpr DialectRule kMySqlRules[] = {
    {u"False", u"0"}, {u"True", u"1"}, {u"\"", u"'"}, {u"Top 1", u" "}, {u"top 1", u" "},
};

constexpr DialectRule kAccessRules[] = {
    {u"GETDATE()", u"NOW()"}, {u"CASE WHEN ", u"IIF ("}, {u" THEN ", u" , "},
    {u" ELSE ", u" , "},      {u"0 END", u"0.0)"},       {u"'or'", u""},
    {u"'OR'", u""},
};

// The first occurrence of found in text at or after from, or -1. Anchors on
// the first character, which the vectorised character search finds quickly.
qsizetype findFrom(QStringView text, QStringView found, qsizetype from) {
    const QChar first = found.front();
    const QStringView rest = found.sliced(1);
    const qsizetype last = text.size() - found.size();
    while (from <= last) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at > last) return -1;
        if (text.sliced(at + 1, rest.size()) == rest) return at;
        from = at + 1;
    }
    return -1;
}

void copyChars(QChar* to, const QChar* from, qsizetype count) {
    if (count > 0 && to != from) std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(QChar));
}

// Replaces every occurrence of the rule's text, left to right, without
// overlaps and without looking again at inserted text. Works in place: a
// replacement that is not longer than its text is written behind the search,
// which never reads it again; a longer one makes room from the end.
void replaceAll(QString& text, const DialectRule& rule) {
    const QStringView found = rule.found;
    const QStringView replacement = rule.replacement;
    qsizetype at = findFrom(text, found, 0);
    if (at < 0) return;
    QChar* data = text.data();  // the one copy, when the caller still shares the text
    const QStringView view(data, text.size());

    if (replacement.size() <= found.size()) {
        qsizetype read = at;
        qsizetype write = at;
        for (; at >= 0; at = findFrom(view, found, read)) {
            copyChars(data + write, data + read, at - read);
            write += at - read;
            std::copy(replacement.begin(), replacement.end(), data + write);
            write += replacement.size();
            read = at + found.size();
        }
        copyChars(data + write, data + read, view.size() - read);
        text.truncate(write + view.size() - read);
        return;
    }

    std::vector<qsizetype> matches;
    for (; at >= 0; at = findFrom(view, found, at + found.size())) matches.push_back(at);
    const qsizetype oldSize = text.size();
    const qsizetype growth = static_cast<qsizetype>(matches.size()) * (replacement.size() - found.size());
    text.resize(oldSize + growth);
    data = text.data();
    qsizetype readEnd = oldSize;
    qsizetype writeEnd = oldSize + growth;
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const qsizetype tail = readEnd - (*match + found.size());
        writeEnd -= tail;
        copyChars(data + writeEnd, data + readEnd - tail, tail);
        writeEnd -= replacement.size();
        std::copy(replacement.begin(), replacement.end(), data + writeEnd);
        readEnd = *match;
    }
}

}  // namespace

std::span<const DialectRule> dialectRules(QStringView dbKind) {
    if (dbKind == u"msSQL") return kMsSqlRules;
    if (dbKind == u"mySQL") return kMySqlRules;
    if (dbKind == u"Access") return kAccessRules;
    return {};
}

QString translateDialect(QString text, QStringView dbKind) {
    for (const DialectRule& rule : dialectRules(dbKind)) {
        replaceAll(text, rule);
    }
    return text;
}

}  // namespace kavro::sqlhelpers
