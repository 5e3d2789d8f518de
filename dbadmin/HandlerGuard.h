// The administration window's display of errors that no handler caught: the
// error's text in a plain message box, the rest of the handler skipped, the
// program going on. Every button of the window runs its handler through it,
// so no exception ever leaves a Qt slot.
#pragma once

#include <functional>

namespace kavro::dbadmin {

// Runs handler; answers whether it ran to its end.
bool runGuarded(const std::function<void()>& handler);

}  // namespace kavro::dbadmin
