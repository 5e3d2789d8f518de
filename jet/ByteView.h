// ByteView: a bounds-checked, read-only window on bytes of a Jet file.
//
// Every accessor checks that the bytes it reads lie inside the view and
// throws JetError(Corrupt) naming the file and page otherwise; nothing here
// can read out of bounds. Integers are little-endian unless the name ends in
// "be" (index pages store page pointers big-endian).
//
// A view does not own its bytes: whoever made it keeps them alive (a Page
// holds its buffer; a decoded long value holds its vector).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace jet {

// Where a view's bytes come from, for error messages. Strings are not owned.
struct Origin {
    std::string_view file;
    std::string_view what = "page";
    int64_t page = -1;  // -1: not a page of the file
};

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size, Origin origin) : data_(data), size_(size), origin_(origin) {}

    size_t size() const noexcept { return size_; }
    const uint8_t* data() const noexcept { return data_; }
    const Origin& origin() const noexcept { return origin_; }

    // Throws unless [offset, offset + length) lies inside the view.
    void require(size_t offset, size_t length, std::string_view item) const {
        if (offset > size_ || length > size_ - offset) fail(offset, length, item);
    }

    uint8_t u8(size_t off) const {
        require(off, 1, "byte");
        return data_[off];
    }
    uint16_t u16(size_t off) const { return static_cast<uint16_t>(le(off, 2)); }
    uint32_t u24(size_t off) const { return static_cast<uint32_t>(le(off, 3)); }
    uint32_t u32(size_t off) const { return static_cast<uint32_t>(le(off, 4)); }
    int16_t i16(size_t off) const { return static_cast<int16_t>(u16(off)); }
    int32_t i32(size_t off) const { return static_cast<int32_t>(u32(off)); }
    int64_t i64(size_t off) const { return static_cast<int64_t>(le(off, 8)); }
    uint32_t u24be(size_t off) const { return static_cast<uint32_t>(be(off, 3)); }
    uint32_t u32be(size_t off) const { return static_cast<uint32_t>(be(off, 4)); }

    float f32(size_t off) const {
        uint32_t bits = u32(off);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double f64(size_t off) const {
        uint64_t bits = le(off, 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // The bytes [offset, offset + length), checked.
    std::span<const uint8_t> bytes(size_t off, size_t length, std::string_view item = "field") const {
        require(off, length, item);
        return {data_ + off, length};
    }

    // A narrower view on [offset, offset + length) with the same origin.
    ByteView sub(size_t off, size_t length, std::string_view item = "field") const {
        require(off, length, item);
        return ByteView(data_ + off, length, origin_);
    }

    // Throws JetError(Corrupt) with `detail` prefixed by the origin.
    [[noreturn]] void corrupt(const std::string& detail) const;

private:
    uint64_t le(size_t off, size_t n) const {
        require(off, n, "integer");
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t(data_[off + i]) << (8 * i);
        return v;
    }
    uint64_t be(size_t off, size_t n) const {
        require(off, n, "integer");
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[off + i];
        return v;
    }
    [[noreturn]] void fail(size_t off, size_t length, std::string_view item) const;

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    Origin origin_;
};

}  // namespace jet
