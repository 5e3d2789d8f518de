// Dialect translation of the application's SQL text.
//
// The application writes its SQL in one source form (Access-style date-part
// codes in double quotes, True/False, "Top 1", text in double quotes,
// GETDATE() and CASE WHEN ... ELSE 0 END) and each text is rewritten for the
// configured database kind just before it runs.
//
// The kind is one of "msSQL", "mySQL" and "Access", compared exactly (case
// and blanks count); any other kind, the empty text included, leaves the text
// unchanged. Each kind has a fixed, ordered list of rules; each rule replaces
// every occurrence of its text, scanning left to right without overlaps and
// without looking again at what it inserted, and works on the result of the
// rule before it. Matching is plain and case-sensitive: it knows nothing of
// words, string constants or comments.
#pragma once

#include <QString>
#include <QStringView>
#include <span>

namespace kavro::sqlhelpers {

struct DialectRule {
    QStringView found;
    QStringView replacement;
};

// The rules of a kind, in the order they apply; empty for an unknown kind.
std::span<const DialectRule> dialectRules(QStringView dbKind);

// The text rewritten for dbKind. Accepts any text; never fails.
QString translateDialect(QString text, QStringView dbKind);

}  // namespace kavro::sqlhelpers
