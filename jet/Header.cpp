#include "jet/Header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "jet/ByteView.h"
#include "jet/JetError.h"
#include "jet/Rc4.h"
#include "jet/TextCodec.h"

namespace jet {

namespace {

constexpr uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr size_t kMaskStart = 0x18;
constexpr size_t kVersionOffset = 0x14;
constexpr size_t kJet3SortOrder = 0x3A;
constexpr size_t kCodePage = 0x3C;
constexpr size_t kDatabaseKey = 0x3E;
constexpr size_t kPassword = 0x42;
constexpr size_t kJet4SortOrder = 0x6E;
constexpr size_t kCreationDate = 0x72;

// The Jet 4 password mask: the integer part of the creation date, little-endian.
std::array<uint8_t, 4> dateMask(double creationDate) {
    int32_t days = 0;
    if (std::isfinite(creationDate) && creationDate > -2147483648.0 && creationDate < 2147483648.0)
        days = static_cast<int32_t>(creationDate);
    uint32_t u = static_cast<uint32_t>(days);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

}  // namespace

JetVersion detectVersion(std::span<const uint8_t> page0, const std::string& file) {
    static constexpr char kJet[] = "Standard Jet DB";
    static constexpr char kAce[] = "Standard ACE DB";
    if (page0.size() < 0x20)
        throw JetError(JetErrc::NotJet, file,
                       "not a Jet database (the file is only " + std::to_string(page0.size()) + " bytes long)");
    bool jetMagic = std::memcmp(page0.data() + 4, kJet, 15) == 0;
    bool aceMagic = std::memcmp(page0.data() + 4, kAce, 15) == 0;
    if (page0[0] != 0x00 || page0[1] != 0x01 || (!jetMagic && !aceMagic))
        throw JetError(JetErrc::NotJet, file, "not a Jet database (no Jet or ACE signature on page 0)");
    uint8_t v = page0[kVersionOffset];
    switch (v) {
        case 0:
            return JetVersion::Jet3;
        case 1:
            return JetVersion::Jet4;
        case 2:
            return JetVersion::Ace12;
        case 3:
            return JetVersion::Ace14;
        case 4:
            return JetVersion::Ace15;
        case 5:
            return JetVersion::Ace16;
        case 6:
            return JetVersion::Ace17;
        default:
            throw JetError(JetErrc::Unsupported, file, "unknown Jet file version " + std::to_string(v));
    }
}

void Header::toggleMask(std::span<uint8_t> page0, JetVersion version) {
    const Layout& layout = layoutFor(version);
    size_t n = std::min<size_t>(layout.headerMaskedLength, page0.size() > kMaskStart ? page0.size() - kMaskStart : 0);
    Rc4 rc4(kHeaderKey);
    rc4.apply(page0.subspan(kMaskStart, n));
}

Header Header::parse(std::span<const uint8_t> page0, const std::string& file) {
    Header h;
    h.version = detectVersion(page0, file);
    const Layout& layout = layoutFor(h.version);
    if (page0.size() < layout.pageSize)
        throw JetError(JetErrc::Truncated, file,
                       "the file is truncated: page 0 needs " + std::to_string(layout.pageSize) +
                           " bytes, the file has " + std::to_string(page0.size()));
    std::vector<uint8_t> plain(page0.begin(), page0.begin() + layout.pageSize);
    toggleMask(plain, h.version);
    ByteView v(plain.data(), plain.size(), {file, "page", 0});

    h.codePage = v.u16(kCodePage);
    h.databaseKey = v.u32(kDatabaseKey);
    if (layout.jet3) {
        h.sortOrder = v.u16(kJet3SortOrder);
    } else {
        h.sortOrder = v.u16(kJet4SortOrder);
        h.sortVersion = v.u8(kJet4SortOrder + 3);
        h.creationDate = v.f64(kCreationDate);
    }
    auto pw = v.bytes(kPassword, layout.passwordLength);
    h.password.assign(pw.begin(), pw.end());
    if (!layout.jet3) {
        auto mask = dateMask(h.creationDate);
        for (size_t i = 0; i < h.password.size(); ++i) h.password[i] ^= mask[i % 4];
    }
    return h;
}

bool Header::hasPassword() const {
    return std::any_of(password.begin(), password.end(), [](uint8_t b) { return b != 0; });
}

std::string Header::passwordText(const TextCodec& codec) const {
    size_t end = password.size();
    if (isJet3(version)) {
        end = std::find(password.begin(), password.end(), 0) - password.begin();
    } else {
        size_t units = 0;
        while (units * 2 + 1 < password.size() && (password[units * 2] | password[units * 2 + 1]) != 0) ++units;
        end = units * 2;
    }
    return codec.decode(std::span<const uint8_t>(password.data(), end));
}

void Header::writePassword(std::span<uint8_t> page0, std::string_view password, const std::string& file) {
    JetVersion version = detectVersion(page0, file);
    const Layout& layout = layoutFor(version);
    if (page0.size() < layout.pageSize) throw JetError(JetErrc::Truncated, file, "page 0 is incomplete");
    toggleMask(page0, version);
    TextCodec codec(layout.jet3, static_cast<uint16_t>(page0[kCodePage] | (page0[kCodePage + 1] << 8)));
    std::string stored = codec.encode(password);
    if (stored.size() > layout.passwordLength) {
        toggleMask(page0, version);
        throw JetError(JetErrc::Unsupported, file, "the password is longer than 20 characters");
    }
    std::vector<uint8_t> bytes(layout.passwordLength, 0);
    std::memcpy(bytes.data(), stored.data(), stored.size());
    if (!layout.jet3) {
        double created;
        std::memcpy(&created, page0.data() + kCreationDate, sizeof created);
        auto mask = dateMask(created);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= mask[i % 4];
    }
    std::memcpy(page0.data() + kPassword, bytes.data(), bytes.size());
    toggleMask(page0, version);
}

}  // namespace jet
