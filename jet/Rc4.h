// Rc4: the RC4 stream cipher, used by Jet to mask the header block of page 0.
//
// RC4 is its own inverse: apply() with the same key masks and unmasks.
#pragma once

#include <cstdint>
#include <span>

namespace jet {

class Rc4 {
public:
    explicit Rc4(std::span<const uint8_t> key);

    // XORs `data` in place with the next data.size() bytes of the key stream.
    void apply(std::span<uint8_t> data);

private:
    uint8_t s_[256];
    uint8_t i_ = 0;
    uint8_t j_ = 0;
};

}  // namespace jet
