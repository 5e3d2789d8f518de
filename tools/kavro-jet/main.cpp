// kavro-jet: command-line tool for Jet (Access) database files.
//
// kavro-jet COMMAND ARGS...; kavro-jet --help lists the commands and
// kavro-jet COMMAND --help describes one, kavro-jet --version prints the
// version. Exit status: 0 on success, 1 when
// the command fails, 2 for a bad command line; the reason is one line on
// stderr.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "jet/JetError.h"
#include "tools/kavro-jet/CommandRegistry.h"
#include "tools/kavro-jet/OutputBuffer.h"

namespace {

using kavro::jettool::Command;
using kavro::jettool::CommandRegistry;

void printOverview(std::FILE* to) {
    std::string s = "usage: kavro-jet COMMAND [ARGS...]\n\ncommands:\n";
    for (const Command& c : CommandRegistry::all()) {
        s += "  " + c.name + std::string(c.name.size() < 10 ? 10 - c.name.size() : 1, ' ') + c.summary + "\n";
    }
    s += "\nkavro-jet COMMAND --help describes a command; kavro-jet --version prints the version.\n";
    std::fputs(s.c_str(), to);
}

void printHelp(const Command& c) {
    std::string s = "usage: kavro-jet " + c.usage + "\n\n" + c.summary + ".\n" + c.help + "\n";
    if (!c.options.empty()) s += "\noptions:\n";
    for (const auto& o : c.options) {
        std::string left = "--" + o.name + (o.takesValue ? " " + o.valueName : "");
        s += "  " + left + std::string(left.size() < 18 ? 18 - left.size() : 1, ' ') + o.help + "\n";
    }
    s += "  --help            show this help\n";
    std::fputs(s.c_str(), stdout);
}

std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printOverview(stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printOverview(stdout);
        return 0;
    }
    if (args[0] == "--version") {
        std::puts("kavro-jet " KAVRO_VERSION);
        return 0;
    }
    const Command* command = CommandRegistry::find(args[0]);
    if (!command) {
        std::fprintf(stderr, "kavro-jet: unknown command '%s' (kavro-jet --help lists them)\n", args[0].c_str());
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& a : rest) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            printHelp(*command);
            return 0;
        }
    }
    try {
        kavro::jettool::OutputBuffer out(stdout);
        int status = command->run(kavro::jettool::Arguments::parse(rest, command->options), out);
        out.flush();
        return status;
    } catch (const kavro::jettool::UsageError& e) {
        std::fprintf(stderr, "kavro-jet %s: %s (usage: kavro-jet %s)\n", command->name.c_str(),
                     oneLine(e.what()).c_str(), command->usage.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavro-jet %s: %s\n", command->name.c_str(), oneLine(e.what()).c_str());
        return 1;
    }
}
