// TransferFromServer: brings a server database (SQL Server or MySQL/MariaDB)
// back into a new Jet file, for a company that leaves the server or wants an
// offline copy: every base table with its columns (ServerSchema.h says how
// server types become Jet types), rows, primary key and other indexes, and
// foreign keys as relationships with their cascades; then the same
// verification as the transfer to a server, reading the new file back.
//
// The file is written under a temporary name beside FILE and takes its name
// only when complete and verified; on any failure nothing is left. The
// server is only read. An existing FILE is refused.
#pragma once

#include "servers/ServerDialect.h"
#include "servers/Transfer.h"

#include "jet/Format.h"

#include <optional>
#include <string>

namespace kavro::servers {

struct FromServerOptions {
    std::vector<std::string> tables;  // empty: every base table
    jet::JetVersion version = jet::JetVersion::Jet4;
    std::optional<std::string> password;  // of the new file
    std::uint64_t rowsPerTransaction = 50000;
    std::function<void(const TransferProgress&)> progress;
};

TransferReport transferFromServer(mssql::OdbcSession& source, ServerDialect dialect, const std::string& label,
                                  const std::string& path, const FromServerOptions& options = {});

}  // namespace kavro::servers
