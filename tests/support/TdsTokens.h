// Encoders of the server-side TDS 7.2+ tokens the fake sends: the login
// answer (ENVCHANGE, INFO, LOGINACK, DONE) and the answer to a batch
// (COLMETADATA, ROW, ERROR, DONE).
#pragma once

#include "tests/support/TdsReply.h"
#include "tests/support/TdsWire.h"

#include <cstdint>
#include <string>

namespace kavro::fake {

struct LoginAnswer {
    std::uint32_t tdsVersion = 0x74000004;  // TDS 7.4
    std::string serverName;                 // used in INFO and ERROR tokens
    std::string database;                   // database the session starts in
    std::uint32_t packetSize = 4096;
};

// The token stream of a successful login.
Bytes encodeLoginAccepted(const LoginAnswer& answer);

// The token stream of a refused login: the error, then DONE with the error bit.
Bytes encodeLoginRefused(const ServerError& error, const std::string& serverName);

// The token stream answering one SQL batch. Raises std::invalid_argument when a
// cell does not fit its column type.
Bytes encodeReply(const Reply& reply, const std::string& serverName);

// DONE with the attention bit, the answer to a client's cancel.
Bytes encodeAttentionAck();
// The answer to a transaction manager request (the ODBC driver's begin,
// commit and rollback): the transaction's ENVCHANGE and DONE.
Bytes encodeTransactionReply(std::uint16_t requestType);

}  // namespace kavro::fake
