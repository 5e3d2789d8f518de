// Base64: standard base64 (RFC 4648, with padding) of binary values.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kavro::jettool {

void appendBase64(std::span<const uint8_t> bytes, std::string& out);

}  // namespace kavro::jettool
