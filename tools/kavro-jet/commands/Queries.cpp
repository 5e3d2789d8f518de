// kavro-jet queries: the Access SQL of a database's saved queries.
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/SavedQueries.h"
#include "jetsql/parse/SavedQuerySql.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"

namespace kavro::jettool {

namespace {

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& file = args.require(0, "FILE");
    if (args.positional().size() > 2) throw UsageError("unexpected argument '" + args.positional()[2] + "'");
    auto db = openForReading(args, file);
    jet::Database::ReadScope scope(*db);
    if (args.positional().size() == 2) {
        const std::string& name = args.positional()[1];
        auto query = jet::findSavedQuery(*db, name);
        if (!query) throw jet::JetError(jet::JetErrc::NotFound, file, "no saved query named '" + name + "'");
        out << jetsql::savedQuerySql(*query) << "\n";
        return 0;
    }
    for (const jet::SavedQueryDef& query : jet::readSavedQueries(*db))
        out << "-- " << query.name << " (" << std::string(jetsql::savedQueryKindName(jetsql::savedQueryKindOf(query)))
            << ")\n"
            << jetsql::savedQuerySql(query) << "\n\n";
    return 0;
}

const RegisterCommand registration({
    "queries",
    "print the Access SQL of the saved queries",
    "queries FILE [NAME] [--password P]",
    "Prints each saved query's SQL as Access shows it, after a line\n"
    "\"-- NAME (kind)\" and followed by a blank line; with NAME, only that\n"
    "query's SQL (the name without regard to case).",
    {passwordOption()},
    run,
});

}  // namespace
}  // namespace kavro::jettool
