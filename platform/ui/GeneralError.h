// The general error display: what happens to an error that no handler of
// the program caught. Its text is shown in a message box through the
// user-interface services and written as one line to standard error (the
// panel's log when it runs from a terminal or as a service), the rest of the
// handler it came from is skipped, and the program goes on. Every button and event of the windows runs its
// handler through it, so no exception ever leaves a Qt slot.
#pragma once

#include <QString>
#include <functional>

namespace kavro::ui {

// Runs `handler`; an exception leaving it is reported in a message box.
// Answers whether the handler ran to its end.
bool runHandler(const std::function<void()>& handler);

// Writes `text` to standard error as one line ("kavro-panel: HATA: ..."),
// its line breaks shown as " / ".
void logError(const QString& text);

}  // namespace kavro::ui
