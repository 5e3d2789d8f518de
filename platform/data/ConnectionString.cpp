#include "platform/data/ConnectionString.h"

#include "platform/data/DataError.h"

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

[[noreturn]] void malformed(const QString& what) {
    throw EDatabaseError(QStringLiteral("Invalid connection string: %1").arg(what));
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    int pairNumber = 0;
    while (pos < n) {
        ++pairNumber;
        // Key: up to a single '='; "==" is a '=' inside the key.
        QString key;
        bool sawEquals = false;
        while (pos < n) {
            const QChar c = text[pos];
            if (c == u'=') {
                if (pos + 1 < n && text[pos + 1] == u'=') {
                    key += u'=';
                    pos += 2;
                    continue;
                }
                sawEquals = true;
                ++pos;
                break;
            }
            if (c == u';') break;
            key += c;
            ++pos;
        }
        key = key.trimmed();
        if (!sawEquals) {
            // The text may be a piece of a password cut at a ';': it is not shown.
            if (!key.isEmpty()) malformed(QStringLiteral("pair %1 has no '='").arg(pairNumber));
            ++pos;  // an empty pair
            continue;
        }
        if (key.isEmpty()) malformed(QStringLiteral("a value has no key"));

        while (pos < n && isBlank(text[pos])) ++pos;
        QString value;
        if (pos < n && (text[pos] == u'"' || text[pos] == u'\'')) {
            const QChar quote = text[pos++];
            bool closed = false;
            while (pos < n) {
                if (text[pos] == quote) {
                    if (pos + 1 < n && text[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    closed = true;
                    ++pos;
                    break;
                }
                value += text[pos++];
            }
            if (!closed) malformed(QStringLiteral("the quoted value of \"%1\" is not closed").arg(key));
            while (pos < n && isBlank(text[pos])) ++pos;
            if (pos < n && text[pos] != u';')
                malformed(QStringLiteral("text follows the quoted value of \"%1\"").arg(key));
        } else {
            const qsizetype end = text.indexOf(u';', pos);
            const qsizetype stop = end < 0 ? n : end;
            value = text.mid(pos, stop - pos).trimmed();
            pos = stop;
        }
        ++pos;  // the ';'
        result.set(key, value);
    }
    return result;
}

int ConnectionString::indexOf(const QString& key) const {
    const QString wanted = key.trimmed();
    for (int i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].key.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString ConnectionString::value(const QString& key) const {
    const int i = indexOf(key);
    return i < 0 ? QString() : pairs_[i].value;
}

bool ConnectionString::contains(const QString& key) const {
    return indexOf(key) >= 0;
}

void ConnectionString::set(const QString& key, const QString& value) {
    const int i = indexOf(key);
    if (i < 0)
        pairs_.append({key.trimmed(), value});
    else
        pairs_[i].value = value;
}

void ConnectionString::remove(const QString& key) {
    const int i = indexOf(key);
    if (i >= 0) pairs_.removeAt(i);
}

QString ConnectionString::quoteValue(const QString& value) {
    const bool needsQuotes = value.contains(u';') || value.contains(u'=') || value.contains(u'"') ||
                             value.contains(u'\'') || value.trimmed().size() != value.size();
    if (!needsQuotes) return value;
    const QChar quote = (value.contains(u'"') && !value.contains(u'\'')) ? u'\'' : u'"';
    QString doubled = value;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

QString ConnectionString::toString() const {
    QStringList parts;
    parts.reserve(pairs_.size());
    for (const Pair& p : pairs_) {
        QString key = p.key;
        key.replace(u'=', QStringLiteral("=="));
        parts.append(key + u'=' + quoteValue(p.value));
    }
    return parts.join(u';');
}
