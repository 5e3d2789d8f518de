// kavro-jet password: sets, changes or removes a file's password (see jet/write/ChangePassword.h).
#include "jet/Database.h"
#include "jet/write/ChangePassword.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/OutputBuffer.h"

namespace kavro::jettool {

namespace {

int run(const Arguments& args, OutputBuffer& out) {
    const std::string& file = args.require(0, "FILE");
    if (args.positional().size() > 1) throw UsageError("unexpected argument '" + args.positional()[1] + "'");
    const bool remove = args.has("remove");
    // The current password is checked before a new one is asked for.
    const std::optional<std::string> current = openProtected(args, file, [&](const std::optional<std::string>& pw) {
        jet::Database::open(file, {jet::OpenMode::ReadOnly, pw});
        return pw;
    });
    std::optional<std::string> next;
    if (!remove) {
        next = newDatabasePassword(args, file);
        if (!next || next->empty())
            throw UsageError("no new password: give --new-password-file F or KAVRO_JET_NEW_PASSWORD, or --remove");
    }
    jet::changeDatabasePassword(file, {current, next});
    out << file << (remove ? ": password removed\n" : ": password set\n");
    return 0;
}

const RegisterCommand registration({
    "password",
    "set, change or remove a database's password",
    "password FILE [--new-password-file F | --remove] [--password P]",
    "Gives FILE a new password, or takes it off with --remove. The current\n"
    "password comes from the usual places (--password-file, --password,\n"
    "KAVRO_JET_PASSWORD, the prompt); the new one from --new-password-file F,\n"
    "KAVRO_JET_NEW_PASSWORD or the terminal (asked twice). A Jet 4 file keeps its\n"
    "pages and gets a new header password. An ACE file (.accdb) is encrypted:\n"
    "the whole file is rewritten under Agile encryption (AES-256, SHA-512, a\n"
    "fresh salt and 100 000 spins, as Access 2013 and later write it) or, with\n"
    "--remove, in plain, into a new file that replaces FILE only once complete.\n"
    "Nothing else may have the file open meanwhile.",
    {passwordOption(),
     {"new-password-file", true, "F", "the new password, the file's first line"},
     {"remove", false, "", "take the password off"}},
    run,
});

}  // namespace
}  // namespace kavro::jettool
