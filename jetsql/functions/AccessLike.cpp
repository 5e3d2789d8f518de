/*
 * Compiles Access LIKE patterns into a list of elements compared by collation weight, and installs
 * them in SQLite as the like() function and as a named collation. The constructor decodes the
 * UTF-8 pattern into literal, any-run, any-char, digit and class elements, merging consecutive
 * runs and caching the weights of the ASCII characters. matches() decodes the text into code
 * points with their weights and walks both sequences, keeping a single backtrack point at the most
 * recent any-run. likeFn caches the compiled pattern in SQLite auxdata, and collate compares texts
 * with jetCompare under the connection's sort order.
 */
#include "jetsql/functions/AccessLike.h"

#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/parse/AccessFunctionNames.h"
#include "jetsql/values/SqliteValue.h"
#include "jet/types/Utf8.h"

#include <stdexcept>
#include <string>

namespace jetsql {

AccessLikePattern::AccessLikePattern(std::string_view pattern, JetSortOrder order) : order_(order) {
    // Weights of all 128 ASCII code points are computed once, so matches can look them up by byte
    // instead of calling jetWeight.
    for (char32_t cp = 0; cp < asciiWeights_.size(); ++cp) asciiWeights_[cp] = jetWeight(cp, order);
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char32_t cp = jet::utf8::decode(pattern, i);
        Element e;
        if (cp == U'*' || cp == U'%') {
            // Consecutive * or % merge into one AnyRun, so "a**b" compiles the same as "a*b".
            if (!elements_.empty() && elements_.back().kind == Kind::AnyRun) continue;
            e.kind = Kind::AnyRun;
        } else if (cp == U'?' || cp == U'_') {
            e.kind = Kind::AnyChar;
        } else if (cp == U'#') {
            e.kind = Kind::Digit;
        } else if (cp == U'[') {
            e.kind = Kind::Class;
            std::vector<char32_t> members;
            bool closed = false;
            bool first = true;
            while (i < pattern.size()) {
                const char32_t c = jet::utf8::decode(pattern, i);
                if (c == U']') {
                    closed = true;
                    break;
                }
                // '!' negates only as the first member, so "[!a]" excludes a while "[a!]" lists
                // '!' as a literal member.
                if (c == U'!' && first) {
                    e.negated = true;
                    first = false;
                    continue;
                }
                first = false;
                members.push_back(c);
            }
            // An unclosed class throws; likeFn turns the exception into an error of the statement.
            if (!closed) throw std::invalid_argument("invalid LIKE pattern: '[' without ']'");
            for (std::size_t k = 0; k < members.size(); ++k) {
                // A range needs three members x-y, so in "[a-]" both a and '-' are literal
                // members. A reversed range such as [z-a] is normalized by min and max. Ranges
                // compare primary weights only, while single members compare the full weight.
                if (k + 2 < members.size() && members[k + 1] == U'-') {
                    const std::uint32_t a = jetWeight(members[k], order).primary;
                    const std::uint32_t b = jetWeight(members[k + 2], order).primary;
                    e.ranges.push_back({std::min(a, b), std::max(a, b)});
                    k += 2;
                } else {
                    e.chars.push_back(jetWeight(members[k], order));
                }
            }
            // "[]" matches nothing to match: it stands for the empty text.
            if (members.empty() && !e.negated) continue;
        } else {
            e.weight = jetWeight(cp, order);
        }
        elements_.push_back(std::move(e));
    }
}

bool AccessLikePattern::matchesOne(const Element& e, char32_t cp, const CharWeight& w) const {
    switch (e.kind) {
        case Kind::Literal:
            return e.weight == w;
        case Kind::AnyChar:
            return true;
        case Kind::Digit:
            // Digit tests the code point itself, not its weight.
            return isAsciiDigit(cp);
        case Kind::Class: {
            bool in = false;
            for (const CharWeight& c : e.chars) in = in || c == w;
            for (const Range& r : e.ranges) in = in || (w.primary >= r.low && w.primary <= r.high);
            // Comparing against negated flips the outcome for [!...] classes.
            return in != e.negated;
        }
        case Kind::AnyRun:
            // AnyRun never gets here from matches, which handles it before calling matchesOne.
            break;
    }
    return false;
}

bool AccessLikePattern::matches(std::string_view text) const {
    struct Char {
        char32_t cp;
        CharWeight w;
    };
    // The buffer is reused across calls to avoid reallocating, and it is thread_local so
    // concurrent calls on different threads do not share it.
    thread_local std::vector<Char> chars;
    chars.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A byte below 128 is a whole one-byte UTF-8 character, so its weight comes from the
        // table.
        if (b < asciiWeights_.size()) {
            chars.push_back({b, asciiWeights_[b]});
            ++i;
            continue;
        }
        const char32_t cp = jet::utf8::decode(text, i);
        chars.push_back({cp, jetWeight(cp, order_)});
    }
    const std::size_t n = chars.size();
    const std::size_t m = elements_.size();
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starP = kNone;
    std::size_t starT = 0;
    // Elements are matched greedily, with backtracking only to the most recent AnyRun. Trace for
    // "*c" against "cbc": the run is recorded at t=0; c matches and the pattern ends; b fails, so
    // the run absorbs one more character and retries from t=1; b fails again and the retry moves
    // to t=2; c matches and the pattern ends exactly with the text.
    while (t < n) {
        if (p < m && elements_[p].kind == Kind::AnyRun) {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < m && matchesOne(elements_[p], chars[t].cp, chars[t].w)) {
            ++p;
            ++t;
            continue;
        }
        if (starP == kNone) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < m && elements_[p].kind == Kind::AnyRun) ++p;
    return p == m;
}

namespace {

// like(pattern, text), the function behind SQLite's LIKE operator.
void likeFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // argv[0] is the pattern and argv[1] the text, in SQLite's like(pattern, text) order; a Null
    // in either gives Null.
    if (value::isNull(argv[0]) || value::isNull(argv[1])) return sqlite3_result_null(ctx);
    // Slot 0 holds the compiled pattern, which SQLite keeps across rows while the pattern argument
    // stays the same, so the pattern is compiled once per statement rather than once per row.
    auto* pattern = static_cast<AccessLikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        try {
            pattern = new AccessLikePattern(value::text(argv[0]), sortOrderOf(ctx));
        } catch (const std::invalid_argument& e) {
            return value::resultError(ctx, e.what());
        }
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<AccessLikePattern*>(p); });
        // The pattern is read back because SQLite invokes the destructor at once when it cannot
        // keep auxdata, which would leave the earlier pointer dangling.
        pattern = static_cast<AccessLikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            // SQLite could not keep it (out of memory): compile for this call only.
            const AccessLikePattern once(value::text(argv[0]), sortOrderOf(ctx));
            return sqlite3_result_int(ctx, once.matches(value::text(argv[1])) ? 1 : 0);
        }
    }
    // A text is matched where SQLite holds it; a number in its Access text form.
    const bool matched = sqlite3_value_type(argv[1]) == SQLITE_TEXT ? pattern->matches(value::textView(argv[1]))
                                                                    : pattern->matches(value::text(argv[1]));
    sqlite3_result_int(ctx, matched ? 1 : 0);
}

int collate(void* data, int lenA, const void* a, int lenB, const void* b) {
    // data is the FunctionContext pointer passed at registration below.
    const JetSortOrder order = static_cast<const FunctionContext*>(data)->order;
    return jetCompare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lenA)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lenB)), order);
}

}  // namespace

void registerLikeAndCollation(FunctionRegistry& r) {
    r.scalar("like", 2, likeFn);
    // The name is copied into a std::string to get a NUL-terminated C string for SQLite.
    const std::string name(kCollation);
    // The destructor is null because the context table lives for the whole program.
    if (sqlite3_create_collation_v2(r.db(), name.c_str(), SQLITE_UTF8, r.contextData(), collate, nullptr) != SQLITE_OK)
        throw std::runtime_error("SQLite refused to register collation " + name + ": " + sqlite3_errmsg(r.db()));
}

}  // namespace jetsql
