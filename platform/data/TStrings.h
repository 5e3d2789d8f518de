// A list of text lines, as a query keeps its SQL.
//
// Text() joins the lines, each followed by a line feed. SetText() replaces the
// lines by the pieces of a text split at CR LF, CR or LF (a final line break
// ends the last line, it does not start an empty one). Add() appends one entry
// exactly as given, line breaks inside it included. Every change calls the
// change handler, which a query uses to close itself.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TStrings {
public:
    TStrings() = default;
    explicit TStrings(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

    QString Text() const;
    void SetText(const QString& text);
    void Clear();
    int Add(const QString& line);  // returns the new line's index
    int Count() const { return lines_.size(); }
    const QString& operator[](int index) const { return lines_.at(index); }
    const QStringList& Lines() const { return lines_; }

private:
    void changed();

    QStringList lines_;
    std::function<void()> onChange_;
};
