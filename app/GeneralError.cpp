#include "app/GeneralError.h"

#include <QString>
#include <exception>

#include "platform/data/DataError.h"
#include "platform/ui/Ui.h"

namespace kavro::app {

bool runHandler(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const EDatabaseError& e) {
    kavro::ui::services().showMessage(e.Message());
  } catch (const std::exception& e) {
    kavro::ui::services().showMessage(QString::fromUtf8(e.what()));
  }
  return false;
}

}  // namespace kavro::app
