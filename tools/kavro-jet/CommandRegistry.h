// CommandRegistry: the subcommands of kavro-jet.
//
// Each subcommand lives in one file of commands/ and registers itself with a
// static RegisterCommand object; main() looks commands up by name. A command
// writes its results to `out` and reports failure by throwing: UsageError
// for a bad command line, jet::JetError for a bad file.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/kavro-jet/Arguments.h"

namespace kavro::jettool {

class OutputBuffer;

struct Command {
    std::string name;
    std::string summary;  // one line for the list of commands
    std::string usage;    // "tables FILE [--system] [--queries] [--password P]"
    std::string help;     // the rest of --help: what it does, its options
    std::vector<OptionSpec> options;
    int (*run)(const Arguments& args, OutputBuffer& out);
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandRegistry {
public:
    static void add(Command command);
    static const std::vector<Command>& all();
    static const Command* find(const std::string& name);
};

struct RegisterCommand {
    explicit RegisterCommand(Command command) { CommandRegistry::add(std::move(command)); }
};

// The option every command that opens a file takes; registering it brings
// --password-file along (DatabasePassword.h says where a password comes from).
inline OptionSpec passwordOption() {
    return {"password", true, "P", "the database password (others can see it)"};
}

}  // namespace kavro::jettool
