// kavro-jet create: a new, empty Jet 4 or ACE database.
#include <cstdlib>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/DatabasePassword.h"
#include "tools/kavro-jet/FileFormat.h"
#include "tools/kavro-jet/OutputBuffer.h"

namespace kavro::jettool {

namespace {

uint16_t parseLocale(const std::string& text) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v == 0 || v > 0xFFFF)
        throw UsageError("--locale takes a Windows locale id such as 0x0409, not '" + text + "'");
    return static_cast<uint16_t>(v);
}

int run(const Arguments& args, OutputBuffer&) {
    const std::string& file = args.require(0, "FILE");
    if (args.positional().size() > 1) throw UsageError("unexpected argument '" + args.positional()[1] + "'");
    jet::CreateOptions options;
    if (auto locale = args.value("locale")) options.sortOrder = parseLocale(*locale);
    if (auto format = args.value("format")) options.version = parseFormat(*format);
    const bool ace = options.version != jet::JetVersion::Jet4;
    const bool encrypt = args.has("encrypt");
    if (encrypt && !ace)
        throw UsageError("--encrypt makes an encrypted .accdb: give --format 2007, 2010, 2016 or 2019 (a Jet 4 "
                         ".mdb has a database password of its own, given without --encrypt)");
    options.password = databasePassword(args);
    if (encrypt && !options.password) options.password = promptNewPassword(file);
    const bool hasPassword = options.password && !options.password->empty();
    if (encrypt && !hasPassword)
        throw UsageError("--encrypt needs a password: give --password-file F or KAVRO_JET_PASSWORD");
    if (ace && hasPassword && !encrypt)
        throw UsageError("a password on an .accdb encrypts the whole file: add --encrypt");
    jet::createDatabase(file, options);
    return 0;
}

const RegisterCommand registration({
    "create",
    "create a new, empty Jet 4 or ACE database",
    "create FILE [--format 2000|2007|2010|2016|2019] [--password P] [--encrypt] [--locale 0x0409]",
    "Creates FILE (which must not exist) with the system tables of an empty\n"
    "database, optionally under a database password. With --encrypt (an .accdb\n"
    "only) the password encrypts the whole file, in Agile encryption (AES-256,\n"
    "SHA-512, a fresh salt and 100 000 spins, as Access 2013 and later write it);\n"
    "the password is asked twice at a terminal when none is given. The format\n"
    "is the Access version whose file is made: 2000 a Jet 4 .mdb (the default),\n"
    "2007, 2010, 2016 or 2019 an ACE .accdb. The locale chooses the text sort\n"
    "order; only General (0x0409) can be written. The file is created with\n"
    "mode 0600 (its owner alone may read it), whatever the umask.",
    {formatOption(),
     {"locale", true, "ID", "the sort order's locale id (0x0409 General)"},
     passwordOption(),
     {"encrypt", false, "", "encrypt the new .accdb with the password"}},
    run,
});

}  // namespace
}  // namespace kavro::jettool
