#include "platform/data/TStrings.h"

QString TStrings::Text() const {
    QString text;
    for (const QString& line : lines_) {
        text += line;
        text += u'\n';
    }
    return text;
}

void TStrings::SetText(const QString& text) {
    lines_.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines_.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines_.append(text.mid(start));
    changed();
}

void TStrings::Clear() {
    lines_.clear();
    changed();
}

int TStrings::Add(const QString& line) {
    lines_.append(line);
    changed();
    return lines_.size() - 1;
}

void TStrings::changed() {
    if (onChange_) onChange_();
}
