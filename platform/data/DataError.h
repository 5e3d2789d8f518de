// The errors of the data-access layer.
//
// Every failure of a connection, query, command or provider is raised as an
// EDatabaseError whose message says what failed and on which query, file,
// table or server. Operations on a closed dataset raise EDatasetClosed, a
// kind of EDatabaseError, so callers that only care about "it failed" catch
// the base type. Messages never carry a password.
#pragma once

#include <QString>
#include <stdexcept>

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message);
    // The message as Unicode text (what() holds the same text in UTF-8).
    QString Message() const { return message_; }

private:
    QString message_;
};

class EDatasetClosed : public EDatabaseError {
public:
    // operation: what was asked ("Locate", "RecordCount"); dataset: the name
    // or a short description of the query.
    EDatasetClosed(const QString& operation, const QString& dataset);
};
