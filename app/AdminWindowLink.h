// Links the administration window to the control panel it belongs to: the
// settings file's connection string, the workspace files its maintenance
// actions work on (with the passwords of the panel configuration), the
// release and restore of the panel's data connection around a compaction,
// and the reload of the configuration after the administrator's password
// changed. Server discovery is set by the caller.
#pragma once

class TfrmBaglantiAyar;
class TfrmMainKontrol;

namespace kavro::app {

void linkAdministrationWindow(TfrmBaglantiAyar& window, TfrmMainKontrol& panel);

}  // namespace kavro::app
