// Clock: the current time as a Jet date (days since 1899-12-30, UTC), as the
// engine stamps the objects it creates.
#pragma once

#include <chrono>

namespace jet {

inline double nowAsJetDate() {
    auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return 25569.0 + double(secs) / 86400.0;
}

}  // namespace jet
