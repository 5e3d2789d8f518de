#include "dbadmin/HandlerGuard.h"

#include "platform/data/DataError.h"
#include "platform/ui/Ui.h"

#include <QString>
#include <exception>

namespace kavro::dbadmin {

bool runGuarded(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const EDatabaseError& e) {
    ui::services().showMessage(e.Message());
  } catch (const std::exception& e) {
    ui::services().showMessage(QString::fromUtf8(e.what()));
  }
  return false;
}

}  // namespace kavro::dbadmin
