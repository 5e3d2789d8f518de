#include "dbadmin/AdminStatement.h"

#include "platform/data/TADOCommand.h"
#include "platform/data/TADOQuery.h"
#include "platform/data/TField.h"
#include "platform/ui/DisplayLocale.h"

namespace kavro::dbadmin {

namespace {

// The position past blanks, "--" line comments, "/* */" block comments and
// opening parentheses from `i` on.
qsizetype skipToFirstWord(const QString& text, qsizetype i) {
    while (i < text.size()) {
        if (text[i].isSpace() || text[i] == u'(') {
            ++i;
        } else if (text.mid(i, 2) == QStringLiteral("--")) {
            const qsizetype end = text.indexOf(u'\n', i);
            i = end < 0 ? text.size() : end + 1;
        } else if (text.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

bool returnsRows(const QString& statement) {
    qsizetype start = skipToFirstWord(statement, 0);
    qsizetype end = start;
    while (end < statement.size() && (statement[end].isLetter() || statement[end] == u'_')) ++end;
    const QString word = statement.mid(start, end - start).toUpper();
    return word == QStringLiteral("SELECT") || word == QStringLiteral("TRANSFORM") || word == QStringLiteral("WITH");
}

StatementResult runStatement(const QString& connectionString, const QString& statement) {
    StatementResult result;
    if (!returnsRows(statement)) {
        TADOCommand command;
        command.SetConnectionString(connectionString);
        command.SetCommandText(statement);
        result.rowsAffected = command.Execute();
        return result;
    }
    TADOQuery query;
    query.SetConnectionString(connectionString);
    query.SQL().SetText(statement);
    query.Open();
    result.rowsReturned = true;
    for (const TField* field : query.Fields()) result.columns << field->FieldName();
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList row;
        for (const TField* field : query.Fields())
            row << (field->IsNull() ? QStringLiteral("(null)") : kavro::ui::displayText(field->Value()));
        result.rows << row;
    }
    query.Close();
    return result;
}

}  // namespace kavro::dbadmin
