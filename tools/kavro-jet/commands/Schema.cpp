// kavro-jet schema: table definitions as Access DDL.
#include "jet/Database.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"
#include "tools/kavro-jet/SchemaText.h"

namespace kavro::jettool {

namespace {

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& file = args.require(0, "FILE");
    if (args.positional().size() > 2) throw UsageError("unexpected argument '" + args.positional()[2] + "'");
    auto db = openForReading(args, file);
    std::vector<std::string> names;
    if (args.positional().size() == 2)
        names.push_back(args.positional()[1]);
    else
        names = db->userTables();
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out.text() += "\n";
        appendSchema(*db, *db->table(names[i]), out.text());
        out.maybeFlush();
    }
    return 0;
}

const RegisterCommand registration({
    "schema",
    "show table definitions as Access DDL",
    "schema FILE [TABLE] [--password P]",
    "Prints CREATE TABLE, CREATE INDEX and foreign-key statements for TABLE, or for\n"
    "every user table. Column flags DDL cannot express are shown as comments.",
    {passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
