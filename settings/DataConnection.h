// The data connection: the control panel's one connection to the
// application's local Jet data file.
//
// openDataConnection composes the data-file string from the shared state
// (only for DbtAccess, the one kind that has a data connection), closes the
// connection, gives it the string, opens it and records the string in
// myConnInfo.ConnString. A failed open leaves the connection closed with the
// new string and ConnString unchanged, and raises an EDatabaseError naming
// the data file and the reason (OpenFailure.h).
#pragma once

class TADOConnection;

namespace kavro::settings {

void openDataConnection(TADOConnection& Bagla_MyConnect);

}  // namespace kavro::settings
