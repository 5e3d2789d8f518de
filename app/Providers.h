// Registers the data providers the program uses: the Jet provider for the
// workspace's Jet files and the SQL Server provider for the administration
// window.
#pragma once

namespace kavro::app {

void registerProviders();

}  // namespace kavro::app
