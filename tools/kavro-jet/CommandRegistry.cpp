#include "tools/kavro-jet/CommandRegistry.h"

#include <algorithm>

#include "tools/kavro-jet/DatabasePassword.h"

namespace kavro::jettool {

namespace {
std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}
}  // namespace

void CommandRegistry::add(Command command) {
    // Every command that takes a database password also takes it from a
    // file, the environment or the terminal (DatabasePassword.h).
    const bool takesPassword = std::any_of(command.options.begin(), command.options.end(),
                                           [](const OptionSpec& o) { return o.name == "password"; });
    if (takesPassword) {
        command.options.push_back({"password-file", true, "F", "read the database password from the first line of F"});
        const std::string shortForm = "[--password P]";
        if (auto at = command.usage.find(shortForm); at != std::string::npos)
            command.usage.replace(at, shortForm.size(), "[--password-file F | --password P]");
        command.help +=
            std::string(
                "\n\nThe password comes from --password-file F, --password P (visible to other local\n"
                "users in the process list), or the ") +
            kPasswordVariable +
            " environment variable; for\na protected file given none, kavro-jet asks on the terminal without echo.";
    }
    auto& list = commands();
    list.push_back(std::move(command));
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
}

const std::vector<Command>& CommandRegistry::all() {
    return commands();
}

const Command* CommandRegistry::find(const std::string& name) {
    for (const Command& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace kavro::jettool
