// The error of the helper module.
//
// Raised by the helper operations on input they cannot turn into a sound
// result (an amount that is no number, a negative amount to spell, an invalid
// date). The message names the operation and the offending value.
#pragma once

#include <QString>
#include <stdexcept>

class EFonkDBError : public std::runtime_error {
public:
    explicit EFonkDBError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    // The message as Unicode text (what() holds the same text in UTF-8).
    QString Message() const { return message_; }

private:
    QString message_;
};
