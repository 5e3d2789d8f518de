// VariedTexts: reproducible texts that exercise Jet's text order and keys:
// Turkish letters in both cases, dotted and dotless i, blanks (inside and at
// the end), hyphens, apostrophes, dots, digits, accented Latin letters, a
// Greek and a Cyrillic letter, a letter past Latin Extended-A and a
// surrogate pair, in mixed case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jetsqltest {

// `count` texts of 0 to `maxChars` characters, the same for the same seed.
std::vector<std::string> variedTexts(size_t count, uint32_t seed, size_t maxChars = 8);

}  // namespace jetsqltest
