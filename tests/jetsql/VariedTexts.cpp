#include "VariedTexts.h"

#include <random>

namespace jetsqltest {

std::vector<std::string> variedTexts(size_t count, uint32_t seed, size_t maxChars) {
    // Letters weigh most, so that texts share prefixes; the rest appear often enough to meet.
    static const std::vector<std::string> alphabet{
        "a", "A", "b", "B", "c", "C", "ç", "Ç", "e", "é", "É", "g", "ğ", "Ğ", "i", "I",
        "ı", "İ", "o", "O", "ö", "Ö", "s", "ş", "Ş", "u", "ü", "Ü", "z", " ", " ", "-",
        "-", "'", ".", "0", "1", "9", "ß", "æ", "ñ", "α", "Ω", "ж", "Ж", "ǅ", "ǆ", "\xF0\x9D\x84\x9E" /* U+1D11E */};
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> length(0, maxChars), pick(0, alphabet.size() - 1);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace jetsqltest
