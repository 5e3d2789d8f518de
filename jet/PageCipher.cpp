/*
 * Implements the Jet RC4 page cipher. Each page gets a key from pageBlockKey(), and a new Rc4 over
 * that key runs across the page's bytes in place, so encoding and decoding share one path.
 */
#include "jet/PageCipher.h"

#include "jet/Rc4.h"

namespace jet {

// Example: database key 0x11223344 and page 5 give 0x11223341, which is returned low byte first as
// 41 33 22 11.
std::array<uint8_t, 4> pageBlockKey(uint32_t databaseKey, uint32_t page) {
    uint32_t k = databaseKey ^ page;
    return {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
}

namespace {

class JetRc4Cipher final : public PageCipher {
public:
    explicit JetRc4Cipher(uint32_t key) : key_(key) {}
    // The volatile store stops the compiler from dropping the wipe as a dead write.
    ~JetRc4Cipher() override { *static_cast<volatile uint32_t*>(&key_) = 0; }
    void decode(uint32_t page, std::span<uint8_t> bytes) const override { apply(page, bytes); }
    void encode(uint32_t page, std::span<uint8_t> bytes) const override { apply(page, bytes); }
    std::string description() const override { return "RC4 page encoding (Jet)"; }
    // The key comes from the file itself, so no password is asked for.
    bool needsPassword() const override { return false; }

private:
    void apply(uint32_t page, std::span<uint8_t> bytes) const {
        auto key = pageBlockKey(key_, page);
        Rc4(key).apply(bytes);
    }
    uint32_t key_;
};

}  // namespace

std::unique_ptr<PageCipher> makeJetRc4Cipher(uint32_t databaseKey) {
    return std::make_unique<JetRc4Cipher>(databaseKey);
}

}  // namespace jet
