#include "tools/kavro-jet/Arguments.h"

#include "tools/kavro-jet/CommandRegistry.h"

#include <cctype>

namespace kavro::jettool {

namespace {

bool isOptionWord(const std::string& arg) {
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0 || !std::isalpha(static_cast<unsigned char>(arg[2])))
        return false;
    for (size_t i = 3; i < arg.size() && arg[i] != '='; ++i)
        if (!std::isalnum(static_cast<unsigned char>(arg[i])) && arg[i] != '-') return false;
    return true;
}

}  // namespace

Arguments Arguments::parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& options) {
    Arguments a;
    bool optionsEnded = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (optionsEnded || !isOptionWord(arg)) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            a.positional_.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* definition = nullptr;
        for (const OptionSpec& o : options)
            if (o.name == name) definition = &o;
        if (!definition) throw UsageError("unknown option --" + name);
        if (definition->takesValue) {
            if (inlineValue) {
                a.values_[name].push_back(*inlineValue);
            } else if (i + 1 < argv.size()) {
                a.values_[name].push_back(argv[++i]);
            } else {
                throw UsageError("option --" + name + " needs a value");
            }
        } else {
            if (inlineValue) throw UsageError("option --" + name + " takes no value");
            a.values_[name].push_back("");
        }
    }
    return a;
}

std::optional<std::string> Arguments::value(const std::string& option) const {
    auto it = values_.find(option);
    if (it == values_.end()) return std::nullopt;
    return it->second.back();
}

std::vector<std::string> Arguments::values(const std::string& option) const {
    auto it = values_.find(option);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

const std::string& Arguments::require(size_t index, const std::string& what) const {
    if (index >= positional_.size()) throw UsageError("missing " + what);
    return positional_[index];
}

}  // namespace kavro::jettool
