// OLE DB connection strings: parsing and building.
//
// A connection string is a list of key=value pairs separated by ';'. Keys are
// compared without regard to letter case, and blanks around a key or an
// unquoted value are ignored ("Data Source =x" has the key "Data Source"). A
// value may be quoted with '"' or '\''; inside, the quote character doubled
// stands for itself, and ';' and '=' are plain characters. A '=' inside a key
// is written doubled. Empty pairs (";;", a trailing ';') are skipped; when a
// key occurs twice the later value wins.
//
// toString() writes the pairs in order, "key=value" joined by ';', quoting a
// value only when it holds ';', '=', a quote, or leading/trailing blanks, so a
// string composed of ordinary pieces comes back exactly as composed (bar the
// blanks a parse removes around keys and values).
#pragma once

#include <QList>
#include <QString>

class ConnectionString {
public:
    struct Pair {
        QString key;
        QString value;
    };

    ConnectionString() = default;

    // Parses text; raises EDatabaseError on an unterminated quote, on text
    // after a closing quote, or on a pair without '='. Messages name the key
    // but never show a value (values may be passwords).
    static ConnectionString parse(const QString& text);

    // The value of key (any letter case), or an empty text when absent.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    // Sets key to value, keeping its place when present, appending otherwise.
    void set(const QString& key, const QString& value);
    void remove(const QString& key);

    const QList<Pair>& pairs() const { return pairs_; }
    bool isEmpty() const { return pairs_.isEmpty(); }

    QString toString() const;

    // A value as toString() writes it: unchanged when ordinary, quoted
    // otherwise.
    static QString quoteValue(const QString& value);

private:
    int indexOf(const QString& key) const;

    QList<Pair> pairs_;
};
