// libFuzzer target: page 0 of an encrypted ACE file, its Office encryption
// header parsed and unlocked with a password (the Agile descriptor's XML,
// the CryptoAPI header, salts, spin counts, verifiers), then one page
// decoded. Inputs are a single page, so far more of them run than through
// the whole-file target. Any outcome other than success or a JetError is a
// finding.
#include <cstdint>
#include <cstring>
#include <vector>

#include "jet/Header.h"
#include "jet/JetError.h"
#include "jet/OfficeCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> page0(4096, 0);
    std::memcpy(page0.data(), data, size < page0.size() ? size : page0.size());
    const std::string file = "fuzz.accdb";
    try {
        const jet::Header header = jet::Header::parse(page0, file);
        const jet::OfficeEncryptionInfo info = jet::OfficeEncryptionInfo::read(page0, file);
        // The password of the Access-made seeds (db2013-enc.accdb).
        auto cipher = jet::unlockOfficeEncryption(info, header.databaseKey, "1234", file);
        std::vector<uint8_t> page(4096, 0x5A);
        cipher->decode(1, page);
        cipher->encode(1, page);
        (void)cipher->description();
    } catch (const jet::JetError&) {
    }
    return 0;
}
