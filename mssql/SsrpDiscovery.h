// SQL Server discovery over the SQL Server Resolution Protocol (UDP, the SQL
// Server Browser's port 1434).
//
// discoverSqlServers sends the one-byte enumeration request CLNT_BCAST_EX
// (0x02) to each target and collects the answers until the time-out: each
// instance becomes one row named "HOST" (default instance) or "HOST\INSTANCE",
// of source type 1 (a data source), in the order the answers arrive; a name
// reported twice in one call appears once. lookupInstancePort asks one host
// for one named instance (CLNT_UCAST_INST, 0x04) and returns its TCP port.
//
// Promises: nothing is sent to any address but the targets; both calls return
// within their time-out plus a few milliseconds whatever the network does
// (host names that do not resolve in time are skipped); malformed answers are
// ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::mssql {

constexpr std::uint16_t kSqlBrowserPort = 1434;

// One row of the server list: the name by which the instance is reached and
// its source type (always 1 here: the OLE DB source type of a data source).
struct DataSourceRow {
    std::string name;
    int sourceType = 1;
};

struct SsrpTarget {
    std::string host;
    std::uint16_t port = kSqlBrowserPort;
};

// Reads "host", "host:port", "[ipv6]" or "[ipv6]:port" (a bare IPv6 address
// is taken whole). Raises SqlServerError for an empty host or a bad port.
SsrpTarget parseSsrpTarget(std::string_view text);

// Raises SqlServerError only when a target is written wrongly; the network's
// failures give fewer rows, never an error.
std::vector<DataSourceRow> discoverSqlServers(const std::vector<std::string>& targets,
                                              std::chrono::milliseconds timeout);

// nullopt when the host does not answer in time, does not know the instance,
// or reports no TCP port for it.
std::optional<std::uint16_t> lookupInstancePort(const std::string& host, const std::string& instance,
                                                std::uint16_t browserPort, std::chrono::milliseconds timeout);

}  // namespace kavro::mssql
