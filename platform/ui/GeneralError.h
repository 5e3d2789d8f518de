// The general error display: what happens to an error that no handler of
// the program caught. Its text is shown in a message box through the
// user-interface services, the rest of the handler it came from is skipped,
// and the program goes on. Every button and event of the windows runs its
// handler through it, so no exception ever leaves a Qt slot.
#pragma once

#include <functional>

namespace kavro::ui {

// Runs `handler`; an exception leaving it is reported in a message box.
// Answers whether the handler ran to its end.
bool runHandler(const std::function<void()>& handler);

}  // namespace kavro::ui
