#include "sqlhelpers/QueryHelpers.h"

#include <exception>

#include "state/SharedState.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/Ui.h"
#include "sqlhelpers/Dialect.h"

namespace kavro::sqlhelpers {
namespace {

// Runs the query again with its SQL unchanged: the lines are cleared and the
// whole text added back as one entry, which closes the query, then it opens.
void rerun(TADOQuery& query) {
    const QString text = query.SQL().Text();
    query.SQL().Clear();
    query.SQL().Add(text);
    query.Open();
}

}  // namespace

bool activateQuery(TADOQuery& query) {
    try {
        query.SQL().SetText(translateDialect(query.SQL().Text(), myConnInfo.Db_Type));
        query.Open();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool executeStatement(TADOCommand& command, const QString& sql) {
    try {
        command.SetCommandText(translateDialect(sql, myConnInfo.Db_Type));
        command.Execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void reloadQuery(TADOQuery& query) {
    if (!query.Active()) return;
    kavro::ui::WaitCursor wait;
    const TBookmark bookmark = query.GetBookmark();
    rerun(query);
    try {
        query.GotoBookmark(bookmark);
    } catch (const std::exception&) {
        query.First();
    }
}

void reloadQueryAt(TADOQuery& query, const QString& idField, int id) {
    if (!query.Active()) return;
    kavro::ui::WaitCursor wait;
    rerun(query);
    if (id == 0) return;
    try {
        query.Locate(idField, id, loCaseInsensitive | loPartialKey);
    } catch (const std::exception&) {
        query.First();
    }
}

namespace {
bool eligible(const TField& field) {
    return field.DataType() != ftAutoInc && field.FieldKind() == fkData && !field.ReadOnly();
}
}  // namespace

int eligibleFieldCount(const TFields& fields) {
    int count = 0;
    for (TField* field : fields) count += eligible(*field) ? 1 : 0;
    return count;
}

int copyFieldValues(TADOQuery& source, TADOQuery& target, const TFields& fields) {
    int copied = 0;
    for (TField* field : fields) {
        if (!eligible(*field)) continue;
        try {
            target.FieldByName(field->FieldName())->SetValue(source.FieldByName(field->FieldName())->Value());
            ++copied;
        } catch (const std::exception&) {
        }
    }
    return copied;
}

}  // namespace kavro::sqlhelpers
