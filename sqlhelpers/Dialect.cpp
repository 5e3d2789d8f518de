#include "sqlhelpers/Dialect.h"

#include <algorithm>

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
    {u"False", u"0"},
    {u"True", u"1"},
    {u"\"", u"'"},
    {u"Top 1", u" "},
    {u"top 1", u" "},
};

constexpr DialectRule kAccessRules[] = {
    {u"GETDATE()", u"NOW()"},
    {u"CASE WHEN ", u"IIF ("},
    {u" THEN ", u" , "},
    {u" ELSE ", u" , "},
    {u"0 END", u"0.0)"},
    {u"'or'", u""},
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

// Replaces every occurrence of found, left to right, without overlaps and
// without looking again at inserted text. Copies nothing when nothing matches.
void replaceAll(QString& text, const DialectRule& rule) {
  const qsizetype foundSize = rule.found.size();
  qsizetype at = findFrom(text, rule.found, 0);
  if (at < 0) return;
  if (rule.replacement.size() == foundSize) {
    QChar* data = text.data();
    for (; at >= 0; at = findFrom(text, rule.found, at + foundSize)) {
      std::copy(rule.replacement.begin(), rule.replacement.end(), data + at);
    }
    return;
  }
  QString out;
  out.reserve(text.size() + std::max<qsizetype>(0, rule.replacement.size() - foundSize) * 64);
  const QStringView source(text);
  qsizetype copied = 0;
  for (; at >= 0; at = findFrom(source, rule.found, copied)) {
    out.append(source.sliced(copied, at - copied));
    out.append(rule.replacement);
    copied = at + foundSize;
  }
  out.append(source.sliced(copied));
  text = std::move(out);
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
