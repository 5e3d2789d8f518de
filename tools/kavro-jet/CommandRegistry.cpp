#include "tools/kavro-jet/CommandRegistry.h"

#include <algorithm>

namespace kavro::jettool {

namespace {
std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}
}  // namespace

void CommandRegistry::add(Command command) {
    auto& list = commands();
    list.push_back(std::move(command));
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
}

const std::vector<Command>& CommandRegistry::all() { return commands(); }

const Command* CommandRegistry::find(const std::string& name) {
    for (const Command& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace kavro::jettool
