// The general error display: what happens to an error that no handler of
// the program caught. Its text is shown in a message box, the rest of the
// handler it came from is skipped, and the program goes on.
#pragma once

#include <functional>

namespace kavro::app {

// Runs `handler`; an exception leaving it is reported in a message box
// through the user-interface services. Answers whether it ran to its end.
bool runHandler(const std::function<void()>& handler);

}  // namespace kavro::app
