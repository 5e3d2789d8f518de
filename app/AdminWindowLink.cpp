#include "app/AdminWindowLink.h"

#include "app/MainCtrlU.h"
#include "config/PanelConfig.h"
#include "dbadmin/BaglantiAyarU.h"
#include "platform/ui/GeneralError.h"
#include "settings/SettingsConnection.h"
#include "state/SharedState.h"

namespace kavro::app {

void linkAdministrationWindow(TfrmBaglantiAyar& window, TfrmMainKontrol& panel) {
    window.setSettingsConnection([&panel] { return panel.fnk_connstrAyardb(); });
    window.setMaintenanceTargets([&panel] {
        kavro::dbadmin::MaintenanceTargets targets;
        targets.settingsFile = my_aktifDizin.dir_veri + kSettingsFileName;
        targets.settingsPassword = panel.panelConfig().settingsFilePassword;
        targets.dataFile = my_aktifDizin.dir_veri + myConnInfo.dbFileName;
        targets.dataPassword = panel.panelConfig().dataFilePassword;
        targets.panelConfigFile = my_aktifDizin.dir_appdata + kavro::config::kPanelConfigFileName;
        return targets;
    });
    window.setDataFileHandles([&panel] { panel.releaseDataConnection(); },
                              [&panel] { kavro::ui::runHandler([&panel] { panel.restoreDataConnection(); }); });
    window.setAdminPasswordChanged([&panel] { panel.reloadPanelConfig(); });
}

}  // namespace kavro::app
