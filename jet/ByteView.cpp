#include "jet/ByteView.h"

#include "jet/JetError.h"

namespace jet {

namespace {
std::string place(const Origin& o) {
    std::string s(o.what);
    if (o.page >= 0) s += " " + std::to_string(o.page);
    return s;
}
}  // namespace

void ByteView::corrupt(const std::string& detail) const {
    throwCorrupt(std::string(origin_.file), place(origin_) + ": " + detail);
}

void ByteView::fail(size_t off, size_t length, std::string_view item) const {
    corrupt(std::string(item) + " at offset " + std::to_string(off) + " (" + std::to_string(length) +
            " bytes) runs past the end (" + std::to_string(size_) + " bytes)");
}

}  // namespace jet
