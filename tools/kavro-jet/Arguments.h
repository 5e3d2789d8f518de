// Arguments: a parsed subcommand line.
//
// Options are "--name value", "--name=value" or a bare "--flag", the name a
// letter followed by letters, digits and '-'; a lone "--" ends the options.
// Any other argument is positional, even when it starts with '-' (an SQL
// statement such as "--5" or "-1"). Only declared options are accepted; anything else is a
// UsageError naming the option. An option given more than once keeps every
// value (values); value gives the last.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavro::jettool {

struct OptionSpec {
    std::string name;  // without the dashes
    bool takesValue;
    std::string valueName;  // for help: "P", "FORMAT"
    std::string help;
};

class Arguments {
public:
    static Arguments parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& options);

    const std::vector<std::string>& positional() const { return positional_; }
    bool has(const std::string& option) const { return values_.count(option) > 0; }
    std::optional<std::string> value(const std::string& option) const;
    std::vector<std::string> values(const std::string& option) const;

    // The positional argument at `index`, or a UsageError saying `what` is missing.
    const std::string& require(size_t index, const std::string& what) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace kavro::jettool
