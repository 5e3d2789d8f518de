// UTF-8 / UTF-16 conversion for the fakes, done by Qt so that it is independent
// of the codec of the code under test.
#pragma once

#include <string>
#include <string_view>

namespace kavro::fake {

std::string toUtf8(const std::u16string& s);
std::u16string toUtf16(std::string_view s);

}  // namespace kavro::fake
