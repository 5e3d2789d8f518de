// The errors of the data-access layer.
//
// Every failure of a connection, query, command or provider is raised as an
// EDatabaseError whose message says what failed and on which query, file,
// table or server. Operations on a closed dataset raise EDatasetClosed, a
// kind of EDatabaseError, so callers that only care about "it failed" catch
// the base type. Messages never carry a password.
//
// A failure to open a file also says which of the usual reasons it was
// (Failure()), so a message for the user can name it in the user's words.
#pragma once

#include <QString>
#include <stdexcept>

// Why a database file could not be opened, as far as the provider knows.
enum class TDataFailure {
    Other,        // anything else; the message says what
    FileMissing,  // no file at that path
    BadPassword,  // the database password does not match
    Damaged,      // not a database file, or a damaged one
    Locked,       // another program holds the file
};

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message, TDataFailure failure = TDataFailure::Other);
    // The message as Unicode text (what() holds the same text in UTF-8).
    QString Message() const { return message_; }
    TDataFailure Failure() const { return failure_; }

private:
    QString message_;
    TDataFailure failure_;
};

class EDatasetClosed : public EDatabaseError {
public:
    // operation: what was asked ("Locate", "RecordCount"); dataset: the name
    // or a short description of the query.
    EDatasetClosed(const QString& operation, const QString& dataset);
};
