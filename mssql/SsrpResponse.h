// The SQL Server Resolution Protocol's server answer (SVR_RESP): the byte
// 0x05, the length of the data as two little-endian bytes, then records of
// semicolon-separated key;value pairs, each record ending with ";;":
//
//   ServerName;HOST;InstanceName;INST;IsClustered;No;Version;16.0.1000.6;tcp;1433;;
//
// The parser never fails: a datagram that is not a well-formed answer gives no
// instances, and a record without a server or instance name is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro::mssql {

struct SsrpInstance {
    std::string serverName;
    std::string instanceName;
    std::string version;
    bool clustered = false;
    std::optional<std::uint16_t> tcpPort;

    // "HOST" for the default instance (MSSQLSERVER), "HOST\INSTANCE" otherwise.
    std::string dataSourceName() const;
};

std::vector<SsrpInstance> parseSsrpResponse(std::span<const std::uint8_t> datagram);

}  // namespace kavro::mssql
