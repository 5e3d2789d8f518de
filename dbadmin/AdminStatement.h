// A statement the administrator types into the window's query panel, run on
// a connection string: rows for a query, a count for anything else.
//
// Running it is the point: the text goes to the database as typed (after the
// caller's dialect translation). Whether it returns rows is read from its
// first word, past blanks, comments and opening parentheses: SELECT,
// TRANSFORM and WITH do; every other statement may change data and is the
// caller's to confirm.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kavro::dbadmin {

bool returnsRows(const QString& statement);

struct StatementResult {
    bool rowsReturned = false;
    QStringList columns;
    QList<QStringList> rows;   // texts as a grid shows them (kavro::ui::displayText); a null is "(null)"
    qint64 rowsAffected = -1;  // statements without rows; -1 when the database does not say
};

// Raises the data layer's EDatabaseError when the statement fails.
StatementResult runStatement(const QString& connectionString, const QString& statement);

}  // namespace kavro::dbadmin
