// kavro-jet sql: runs one Access SQL statement on a Jet file.
#include <memory>

#include "jetsql/JetSqlSession.h"
#include "jetsql/parse/AccessParameters.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"
#include "tools/kavro-jet/ValueText.h"

namespace kavro::jettool {

namespace {

// The header follows the first row (or the end): a statement that fails
// on its first row prints nothing.
void printCsv(jetsql::JetQuery& q, OutputBuffer& out) {
    std::string& text = out.text();
    bool more = q.next();
    for (int i = 0; i < q.columnCount(); ++i) {
        if (i) text += ',';
        appendCsvField(q.column(i).name, text);
    }
    text += "\r\n";
    for (; more; more = q.next()) {
        for (int i = 0; i < q.columnCount(); ++i) {
            if (i) text += ',';
            appendCsv(q.value(i), text);
        }
        text += "\r\n";
        out.maybeFlush();
    }
}

void printJsonLines(jetsql::JetQuery& q, OutputBuffer& out) {
    std::string& text = out.text();
    std::vector<std::string> keys;
    for (int i = 0; i < q.columnCount(); ++i) {
        std::string k;
        appendJsonString(q.column(i).name, k);
        keys.push_back(k + ":");
    }
    while (q.next()) {
        text += '{';
        for (int i = 0; i < q.columnCount(); ++i) {
            if (i) text += ',';
            text += keys[static_cast<size_t>(i)];
            appendJson(q.value(i), text);
        }
        text += "}\n";
        out.maybeFlush();
    }
}

// The statement run to its end, its rows left out, and each table it read:
// the way in, how often it was taken and the rows it gave.
void printPlan(jetsql::JetSqlSession& session, jetsql::JetQuery& q, OutputBuffer& out) {
    long rows = 0;
    while (q.next()) ++rows;
    for (const jetsql::JetTableRead& r : session.statistics().reads) {
        out << r.table << ": " << r.how << ", " << std::to_string(r.starts) << (r.starts == 1 ? " time, " : " times, ")
            << std::to_string(r.rows) << (r.rows == 1 ? " row\n" : " rows\n");
    }
    out << std::to_string(rows) << (rows == 1 ? " row in the result\n" : " rows in the result\n");
}

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& file = args.require(0, "FILE");
    const std::string& statement = args.require(1, "STATEMENT");
    if (args.positional().size() > 2) throw UsageError("unexpected argument '" + args.positional()[2] + "'");
    const std::string format = args.value("format").value_or("csv");
    if (format != "csv" && format != "jsonl") throw UsageError("unknown format '" + format + "' (use csv or jsonl)");
    jetsql::NamedParams params;
    for (const std::string& given : args.values("param")) {
        const auto eq = given.find('=');
        if (eq == std::string::npos || eq == 0) throw UsageError("--param wants NAME=VALUE, not '" + given + "'");
        params.emplace_back(given.substr(0, eq), given.substr(eq + 1));
    }
    auto session = openProtected(args, file, [&](const std::optional<std::string>& password) {
        return std::make_unique<jetsql::JetSqlSession>(file, jetsql::JetSqlOpenOptions{password, false});
    });
    std::unique_ptr<jetsql::JetQuery> query;
    try {
        const jetsql::StatementKind kind = jetsql::classifyAccessSql(statement);
        if (kind != jetsql::StatementKind::Select && kind != jetsql::StatementKind::Execute) {
            out << std::to_string(session->execute(statement, params)) << "\n";
            return 0;
        }
        query = session->query(statement, params);
    } catch (const jetsql::JetSqlMissingParameter& e) {
        const char* why = jetsql::isFormReference(e.parameter()) ? "a form reference is a parameter outside Access"
                                                                 : "a name that is no column is a parameter";
        throw jetsql::JetSqlError(std::string(e.what()) + " (" + why + ": give it with --param \"" + e.parameter() +
                                  "=VALUE\")");
    }
    if (query->columnCount() == 0) {  // EXECUTE of an action query
        out << std::to_string(query->rowsChanged()) << "\n";
        return 0;
    }
    if (args.has("plan")) {
        printPlan(*session, *query, out);
        return 0;
    }
    try {
        if (format == "csv")
            printCsv(*query, out);
        else
            printJsonLines(*query, out);
    } catch (...) {
        out.text().clear();  // rows not yet written stay unwritten: the error is the answer
        throw;
    }
    return 0;
}

const RegisterCommand registration({
    "sql",
    "run one Access SQL statement",
    "sql FILE \"STATEMENT\" [--param NAME=VALUE ...] [--format csv|jsonl] [--plan] [--password P]",
    "A SELECT prints its rows in the spelling of export (csv with a header row,\n"
    "or jsonl); any other statement prints the number of rows it changed.\n"
    "The statement is Access SQL: [names], \"text\" or 'text', #dates#, True/False\n"
    "(Yes/No, On/Off), TOP n, &, Access LIKE wildcards and functions (IIf, Nz,\n"
    "Left, DateAdd, ...);\n"
    "CREATE TABLE and DROP TABLE in Access DDL. Text compares without regard to case.\n"
    "The statement is one transaction: when it fails, the file is left unchanged.\n"
    "System tables (MSys*) can be read, not changed. A statement holds at most\n"
    "64 000 characters and 50 levels of nesting; one value at most 64 MiB.\n"
    "A statement that starts with '-' is still the statement; \"--\" ends the options.\n"
    "Saved select and union queries are read by name like tables; EXECUTE name\n"
    "[value, ...] runs a saved query, its parameters given in order. A parameter\n"
    "(declared with PARAMETERS, or a name that is no column, such as [Enter a\n"
    "value], or a form reference such as [Forms]![Orders]![OrderID]) takes its\n"
    "value from --param NAME=VALUE, bound as a value; without one the statement\n"
    "fails naming it. CREATE VIEW v AS SELECT ..., CREATE PROCEDURE p [(params)]\n"
    "AS statement, DROP VIEW and DROP PROCEDURE write and remove saved queries.\n"
    "--plan runs a SELECT without printing its rows and shows how it read each\n"
    "table: read whole, or sought through which index (=, a range, a LIKE prefix),\n"
    "how many times and how many rows.",
    {{"format", true, "FORMAT", "csv or jsonl (SELECT only)"},
     {"param", true, "NAME=VALUE", "the value of a parameter; may be given several times"},
     {"plan", false, "", "show how each table was read instead of the rows"},
     passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
