// Test helper: runs a program and captures its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

Result run(const std::vector<std::string>& argv);

// kavro-jet with these arguments.
Result kavroJet(const std::vector<std::string>& args);

}  // namespace tooltest
