// kavro-jet tables: the names of a database's tables or saved queries.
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
    std::vector<std::string> names;
    if (args.has("queries")) {
        names = db->queries();
    } else {
        names = db->userTables();
        if (args.has("system")) {
            auto system = db->systemTables();
            names.insert(names.end(), system.begin(), system.end());
        }
    }
    for (const std::string& n : names) out << n << "\n";
    return 0;
}

const RegisterCommand registration({
    "tables",
    "list the tables (or saved queries) of a database",
    "tables FILE [--system] [--queries] [--password P]",
    "Prints one name a line: the user tables in catalog order, then with --system the\n"
    "system tables too; with --queries the saved queries instead.",
    {{"system", false, "", "also list the system tables (MSys...)"},
     {"queries", false, "", "list the saved queries instead of tables"},
     passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
