// kavro-jet compact: Compact and Repair of a database into a new file (see jet/write/Compact.h).
#include "jet/write/Compact.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"

namespace kavro::jettool {

namespace {

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& source = args.require(0, "SRC");
    const std::string& destination = args.require(1, "DST");
    if (args.positional().size() > 2) throw UsageError("unexpected argument '" + args.positional()[2] + "'");
    jet::CompactResult r = openProtected(args, source, [&](const std::optional<std::string>& password) {
        return jet::compactDatabase(source, destination, {password});
    });
    out << source << " -> " << destination << ": " << std::to_string(r.tables) << " tables, " << std::to_string(r.rows)
        << " rows, " << std::to_string(r.queries) << " queries, " << std::to_string(r.relationships)
        << " relationship columns; " << std::to_string(r.sourceBytes) << " -> " << std::to_string(r.destinationBytes)
        << " bytes\n";
    return 0;
}

const RegisterCommand registration({
    "compact",
    "compact and repair a database into a new file",
    "compact SRC DST [--password P]",
    "Writes DST (which must not exist) anew from SRC, as Access's Compact and\n"
    "Repair does: every user table with its columns, indexes and rows, every\n"
    "relationship, saved query, linked table and property, with the free space\n"
    "left out, the indexes rebuilt, the row counts made true and each\n"
    "autonumber counter set to the largest number in use. DST keeps SRC's format,\n"
    "sort order and database password; an encrypted .accdb gives an encrypted\n"
    "DST under the same password (Agile AES-256, SHA-512, a fresh salt). SRC is\n"
    "only read. DST is written under a temporary name beside it and appears only\n"
    "when complete. Forms, reports, macros and modules are not copied. Only Jet 4\n"
    "and ACE files in the General sort order can be compacted; others are refused.",
    {passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
