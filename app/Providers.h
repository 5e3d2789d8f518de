// Registers the data providers the program uses: the Jet provider for the
// workspace's Jet files, and the SQL Server and MySQL providers for a data
// connection on a server and for the administration window.
#pragma once

namespace kavro::app {

void registerProviders();

}  // namespace kavro::app
