// kavro-jet check: the integrity check of a Jet file (see jet/check/Checker.h).
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"

namespace kavro::jettool {

namespace {

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& file = args.require(0, "FILE");
    if (args.positional().size() > 1) throw UsageError("unexpected argument '" + args.positional()[1] + "'");
    auto db = openForReading(args, file);
    jet::CheckReport report = jet::checkDatabase(*db);
    for (const std::string& p : report.problems) out << "problem: " << p << "\n";
    for (const std::string& n : report.notes) out << "note: " << n << "\n";
    out << file << ": " << (report.ok() ? "ok" : std::to_string(report.problems.size()) + " problems") << " ("
        << std::to_string(report.pages) << " pages, " << std::to_string(report.tables) << " tables, "
        << std::to_string(report.rows) << " rows, " << std::to_string(report.indexes) << " indexes checked)\n";
    return report.ok() ? 0 : 1;
}

const RegisterCommand registration({
    "check",
    "check the integrity of a database",
    "check FILE [--password P]",
    "Reads the whole file and checks its catalog (the rows of the system tables\n"
    "and containers, a definition for every table row, a row for every table\n"
    "definition in use), its page structure (page types, pages\n"
    "claimed twice, pages the global usage map marks free while in use), every\n"
    "table's usage maps against the pages that name it, its rows, moved rows and\n"
    "long values, its row count and next autonumber, and every index against a\n"
    "scan of the table: one entry per row, the keys this engine knows how to\n"
    "compute, ascending order, no duplicate in a unique index.\n"
    "Prints one line per problem and a summary; the exit status is 0 only when\n"
    "there is no problem. Notes (pages left by dropped tables) do not count.",
    {passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
