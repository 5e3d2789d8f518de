// kavro-jet transfer: a Jet file's tables into a SQL Server or MySQL/MariaDB
// database, or such a database back into a new Jet file (see
// servers/Transfer.h and servers/TransferFromServer.h).
#include "jet/Database.h"
#include "mssql/OdbcSession.h"
#include "servers/ServerDialect.h"
#include "servers/Transfer.h"
#include "servers/TransferFromServer.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/FileFormat.h"
#include "tools/kavro-jet/OutputBuffer.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace kavro::jettool {

namespace {

using servers::ServerDialect;

// The connection string as given, or the first line of the file named after '@'.
std::string connectionText(const std::string& given) {
    if (given.empty() || given.front() != '@') {
        if (given.find("PWD=") != std::string::npos || given.find("pwd=") != std::string::npos)
            std::fputs(
                "kavro-jet: warning: other local users can see a password in a connection string on the command "
                "line; put the string in a file and give @FILE\n",
                stderr);
        return given;
    }
    std::ifstream in(given.substr(1));
    std::string line;
    if (!in || !std::getline(in, line)) throw UsageError("cannot read a connection string from " + given.substr(1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

ServerDialect dialectOf(const Arguments& args, const std::string& connection) {
    if (auto kind = args.value("kind")) {
        if (*kind == "mysql") return ServerDialect::MySql;
        if (*kind == "mssql") return ServerDialect::SqlServer;
        throw UsageError("--kind takes mysql or mssql, not '" + *kind + "'");
    }
    if (auto dialect = servers::dialectOfConnectionString(connection)) return *dialect;
    throw UsageError(
        "the connection string names no SQL Server or MySQL/MariaDB driver (DRIVER={FreeTDS} or DRIVER={MariaDB "
        "Unicode}); say which server it is with --kind mysql|mssql");
}

mssql::OdbcSession connect(const std::string& connection, ServerDialect dialect, const std::string& label) {
    mssql::ConnectOptions options;
    options.loginTimeoutSeconds = 15;
    options.utf8Text = dialect == ServerDialect::MySql;
    return mssql::OdbcSession::connect(connection, label, servers::productName(dialect), options);
}

// One line on the terminal that rewrites itself; nothing when stderr is no terminal.
void showProgress(const servers::TransferProgress& p) {
    if (!::isatty(STDERR_FILENO)) return;
    std::string line = "\r" + p.stage + " " + p.table + " (table " + std::to_string(p.tableNumber) + " of " +
                       std::to_string(p.tableCount) + ")";
    if (p.stage == "copying") {
        line += ": " + std::to_string(p.rowsDone);
        if (p.rowsTotal) line += " of " + std::to_string(p.rowsTotal);
        line += " rows";
    }
    line += "\033[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void endProgress() {
    if (::isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);
}

void print(const servers::TransferReport& report, const std::string& target, OutputBuffer& out) {
    for (const std::string& note : report.notes) out << "note: " << note << "\n";
    for (const std::string& line : report.lines()) out << line << "\n";
    out << std::to_string(report.tables.size()) << " tables, " << std::to_string(report.rows) << " rows copied to "
        << target << "; every value read back the same\n";
}

int run(const Arguments& args, OutputBuffer& out) {
    const auto to = args.value("to");
    if (!to) throw UsageError("--to is missing");
    const std::vector<std::string> tables = args.values("table");
    if (auto from = args.value("from")) {
        if (!args.positional().empty()) throw UsageError("unexpected argument '" + args.positional()[0] + "'");
        if (args.has("replace"))
            throw UsageError("--replace is for a transfer to a server; a new file never replaces one");
        const std::string connection = connectionText(*from);
        const ServerDialect dialect = dialectOf(args, connection);
        const std::string label = servers::serverLabelOf(connection);
        mssql::OdbcSession session = connect(connection, dialect, label);
        servers::FromServerOptions options;
        options.tables = tables;
        if (auto format = args.value("format")) options.version = parseFormat(*format);
        options.password = databasePassword(args);
        options.progress = showProgress;
        servers::TransferReport report = servers::transferFromServer(session, dialect, label, *to, options);
        endProgress();
        print(report, *to, out);
        return 0;
    }
    const std::string& file = args.require(0, "FILE");
    if (args.positional().size() > 1) throw UsageError("unexpected argument '" + args.positional()[1] + "'");
    if (args.has("format")) throw UsageError("--format is for a transfer into a new file");
    const std::string connection = connectionText(*to);
    const ServerDialect dialect = dialectOf(args, connection);
    const std::string label = servers::serverLabelOf(connection);
    std::unique_ptr<jet::Database> db = openForReading(args, file);
    mssql::OdbcSession session = connect(connection, dialect, label);
    servers::TransferOptions options;
    options.replace = args.has("replace");
    options.tables = tables;
    options.progress = showProgress;
    try {
        servers::TransferReport report = servers::transferToServer(*db, session, dialect, label, options);
        endProgress();
        print(report, label, out);
    } catch (...) {
        endProgress();
        throw;
    }
    return 0;
}

const RegisterCommand registration({
    "transfer",
    "move a file's tables to SQL Server or MySQL, or a server database into a new file",
    "transfer FILE --to CONNECTION [--replace] [--table T]... [--kind mysql|mssql] [--password P]\n"
    "       kavro-jet transfer --from CONNECTION --to FILE [--format YEAR] [--table T]... [--password P]",
    "The first form copies every user table of FILE (or the --table ones) into the\n"
    "server database an ODBC connection string names: columns in the server's\n"
    "types (see docs/transfer.md), primary keys, indexes, defaults, required\n"
    "columns and relationships as foreign keys, rows in batches inside\n"
    "transactions, autonumbers keeping their values. Then it reads every table\n"
    "back and compares row counts and a checksum of all values. A table the\n"
    "database already has is refused unless --replace is given; on any failure\n"
    "the tables made are dropped and replaced ones get their names back. FILE is\n"
    "only read; --password is its database password.\n"
    "\n"
    "The second form copies a server database into the new Jet file FILE (which\n"
    "must not exist), verifies it the same way, and gives it the --password.\n"
    "\n"
    "CONNECTION is an ODBC connection string, for example\n"
    "  DRIVER={MariaDB Unicode};SERVER=db1;PORT=3306;DATABASE=firm;UID=kavro;PWD=...\n"
    "  DRIVER={FreeTDS};SERVER=sql1;PORT=1433;DATABASE=firm;UID=sa;PWD=...;TDS_Version=7.4\n"
    "or @F for the first line of the file F, which keeps the password out of the\n"
    "process list. The driver tells the kind of server; --kind says it for a DSN.\n"
    "A progress line is shown while a terminal is attached.",
    {{"to", true, "TARGET", "the server (a connection string) or the new file"},
     {"from", true, "CONNECTION", "copy a server database into a new file"},
     {"replace", false, "", "replace tables of the same name on the server"},
     {"table", true, "T", "only this table (may be given more than once)"},
     {"kind", true, "KIND", "mysql or mssql, when the connection string names no driver"},
     formatOption(),
     passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
