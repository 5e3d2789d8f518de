#include "platform/ui/GeneralError.h"

#include <QString>
#include <exception>

#include "platform/ui/Ui.h"

namespace kavro::ui {

bool runHandler(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        // Every error of the program carries its text in UTF-8.
        services().showMessage(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace kavro::ui
