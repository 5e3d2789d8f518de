// DatabasePassword: where kavro-jet takes a database password from.
//
// In this order: --password-file F (the file's first line), --password P
// (which says once on stderr that other local users can see it in the
// process list), the KAVRO_JET_PASSWORD environment variable. When none is
// given, the file turns out to be protected and standard input is a
// terminal, openProtected() asks for it there without echo. A new password
// (the password command) comes from sources of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "jet/Database.h"
#include "jet/JetError.h"
#include "tools/kavro-jet/Arguments.h"

namespace kavro::jettool {

inline constexpr const char* kPasswordVariable = "KAVRO_JET_PASSWORD";
inline constexpr const char* kNewPasswordVariable = "KAVRO_JET_NEW_PASSWORD";

// The password the command line or the environment gives; nullopt for none.
std::optional<std::string> databasePassword(const Arguments& args);

// Reads a password from the terminal without echo; nullopt when standard
// input is no terminal.
std::optional<std::string> promptPassword(const std::string& file);

// Asks for a new password twice on the terminal without echo (UsageError
// when the two differ); nullopt when standard input is no terminal.
std::optional<std::string> promptNewPassword(const std::string& file);

// A new password: --new-password-file F (its first line), the
// KAVRO_JET_NEW_PASSWORD environment variable, or asked twice on the
// terminal without echo (UsageError when the two differ); nullopt when none
// is given and standard input is no terminal.
std::optional<std::string> newDatabasePassword(const Arguments& args, const std::string& file);

// Runs open(password) with the given password; when none was given and the
// file wants one, asks on the terminal and runs it once more.
template <typename Open>
auto openProtected(const Arguments& args, const std::string& file, Open open)
    -> decltype(open(std::optional<std::string>{})) {
    const std::optional<std::string> given = databasePassword(args);
    try {
        return open(given);
    } catch (const jet::JetError& e) {
        if (given || e.code() != jet::JetErrc::BadPassword) throw;
        std::optional<std::string> typed = promptPassword(file);
        if (!typed) throw;
        return open(typed);
    }
}

// Opens `file` for reading, with the password given or asked for as above.
std::unique_ptr<jet::Database> openForReading(const Arguments& args, const std::string& file);

}  // namespace kavro::jettool
