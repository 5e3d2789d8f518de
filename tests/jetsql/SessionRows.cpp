#include "SessionRows.h"

namespace jetsql {

Rows rowsOf(JetSqlSession& session, const std::string& sql) {
    auto q = session.query(sql);
    Rows out;
    while (q->next()) {
        std::string row;
        for (int i = 0; i < q->columnCount(); ++i) {
            if (i) row += '|';
            sqlite3_value* v = q->raw(i);
            row += sqlite3_value_type(v) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(sqlite3_value_text(v));
        }
        out.push_back(row);
    }
    return out;
}

}  // namespace jetsql
