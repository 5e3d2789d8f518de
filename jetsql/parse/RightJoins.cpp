#include "jetsql/parse/RightJoins.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace jetsql {

namespace {

using Tokens = std::vector<Token>;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

template <std::size_t N>
bool isAnyOf(const Token& t, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (t.is(w)) return true;
    return false;
}

const Token& at(const Tokens& t, std::size_t i) {
    return t[i < t.size() ? i : t.size() - 1];
}

bool isEnd(const Token& t) {
    return t.kind == TokenKind::End || t.isSymbol(";");
}

// Left( and Right( are functions, not joins.
bool isCall(const Tokens& t, std::size_t i) {
    return at(t, i + 1).isSymbol("(");
}

// Words that end a FROM clause at its own level.
bool endsFromClause(const Token& t) {
    static constexpr std::array<std::string_view, 7> kWords = {"WHERE", "GROUP", "HAVING", "ORDER",
                                                               "UNION", "PIVOT", "WITH"};
    return isEnd(t) || isAnyOf(t, kWords);
}

// A join word at i: INNER, LEFT, RIGHT, FULL, CROSS or JOIN (not a call).
bool isJoinWord(const Tokens& t, std::size_t i) {
    static constexpr std::array<std::string_view, 6> kWords = {"INNER", "LEFT", "RIGHT", "FULL", "CROSS", "JOIN"};
    return isAnyOf(at(t, i), kWords) && !isCall(t, i);
}

// The index of the ')' closing the '(' at `open`, or kNone.
std::size_t closing(const Tokens& t, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < t.size() && t[i].kind != TokenKind::End; ++i) {
        if (t[i].isSymbol("(")) ++depth;
        if (t[i].isSymbol(")") && --depth == 0) return i;
    }
    return kNone;
}

// A table's alias after its name or subquery at i (AS x, or a bare x), or none.
std::optional<std::string> aliasAt(const Tokens& t, std::size_t& i) {
    static constexpr std::array<std::string_view, 15> kNotAliases = {
        "INNER", "LEFT",   "RIGHT", "FULL",  "CROSS", "OUTER", "JOIN", "ON",
        "WHERE", "GROUP",  "HAVING", "ORDER", "UNION", "PIVOT", "WITH"};
    if (t[i].is("AS")) {
        ++i;
        if (!t[i].isName() && t[i].kind != TokenKind::String) return std::nullopt;
        return t[i++].text;
    }
    if (t[i].kind == TokenKind::QuotedName || (t[i].kind == TokenKind::Word && !isAnyOf(t[i], kNotAliases)))
        return t[i++].text;
    return std::nullopt;
}

// The names the tables of the FROM clause at `from` go by (alias, or the
// table's own name), in the order written; none when one of them cannot be
// named (a subquery without an alias) or the clause cannot be read.
std::optional<std::vector<std::string>> tablesOfFrom(const Tokens& t, std::size_t from) {
    std::vector<std::string> names;
    bool expectTable = true;
    int depth = 0;
    int conditionDepth = -1;  // the depth of the ON being read, or -1
    std::size_t i = from + 1;
    while (i < t.size()) {
        const Token& k = t[i];
        if (isEnd(k) || (depth == 0 && endsFromClause(k))) break;
        if (conditionDepth >= 0 && depth == conditionDepth && (k.isSymbol(",") || isJoinWord(t, i)))
            conditionDepth = -1;
        if (k.isSymbol("(")) {
            if (at(t, i + 1).is("SELECT")) {
                const std::size_t close = closing(t, i);
                if (close == kNone) return std::nullopt;
                i = close + 1;
                if (expectTable) {
                    const auto alias = aliasAt(t, i);
                    if (!alias) return std::nullopt;
                    names.push_back(*alias);
                    expectTable = false;
                }
                continue;
            }
            ++depth;
            ++i;
            continue;
        }
        if (k.isSymbol(")")) {
            if (depth == 0) break;
            if (--depth < conditionDepth) conditionDepth = -1;
            ++i;
            continue;
        }
        if (conditionDepth >= 0) {
            ++i;
            continue;
        }
        if (expectTable) {
            if (!k.isName()) return std::nullopt;
            std::string name = k.text;
            ++i;
            while ((t[i].isSymbol(".") || t[i].isSymbol("!")) && t[i + 1].isName()) {
                name = t[i + 1].text;
                i += 2;
            }
            names.push_back(aliasAt(t, i).value_or(name));
            expectTable = false;
            continue;
        }
        if (k.is("ON")) conditionDepth = depth;
        if (k.is("JOIN") || k.isSymbol(",")) expectTable = true;
        ++i;
    }
    if (names.empty()) return std::nullopt;
    return names;
}

// True when the FROM clause at `from` holds a RIGHT JOIN of its own (not
// one of a subquery's).
bool hasRightJoin(const Tokens& t, std::size_t from) {
    int depth = 0;
    for (std::size_t i = from + 1; i < t.size(); ++i) {
        const Token& k = t[i];
        if (isEnd(k) || (depth == 0 && endsFromClause(k))) return false;
        if (k.isSymbol("(") && at(t, i + 1).is("SELECT")) {
            i = closing(t, i);
            if (i == kNone) return false;
            continue;
        }
        if (k.isSymbol("(")) ++depth;
        if (k.isSymbol(")") && depth-- == 0) return false;
        if (k.is("RIGHT") && isJoinWord(t, i)) return true;
    }
    return false;
}

// The SELECT whose list the FROM at `from` ends, or kNone.
std::size_t selectOf(const Tokens& t, std::size_t from) {
    int depth = 0;
    for (std::size_t i = from; i-- > 0;) {
        if (t[i].isSymbol(")")) ++depth;
        if (t[i].isSymbol("(") && depth-- == 0) return kNone;
        if (depth == 0 && t[i].is("SELECT")) return i;
        if (depth == 0 && (t[i].is("FROM") || t[i].is("DELETE"))) return kNone;
    }
    return kNone;
}

// A bare * standing as a whole item of the select list at i.
bool isBareStar(const Tokens& t, std::size_t i, std::size_t from) {
    static constexpr std::array<std::string_view, 4> kBefore = {"SELECT", "DISTINCT", "DISTINCTROW", "ALL"};
    if (!t[i].isSymbol("*")) return false;
    const Token& before = t[i - 1];
    const bool starts = isAnyOf(before, kBefore) || before.isSymbol(",") ||
                        (before.kind == TokenKind::Number && i >= 2 && t[i - 2].is("TOP"));
    return starts && (i + 1 == from || t[i + 1].isSymbol(","));
}

// Writes each bare * of the select lists whose FROM clause holds a RIGHT
// JOIN as that clause's tables, t.*, in the order written.
Tokens expandStars(Tokens t) {
    for (std::size_t from = t.size(); from-- > 0;) {
        if (!t[from].is("FROM") || !hasRightJoin(t, from)) continue;
        const std::size_t select = selectOf(t, from);
        if (select == kNone) continue;
        const auto tables = tablesOfFrom(t, from);
        if (!tables) continue;
        for (std::size_t i = from; i-- > select + 1;) {
            if (!isBareStar(t, i, from)) continue;
            const std::size_t offset = t[i].offset;
            Tokens items;
            for (const std::string& name : *tables) {
                if (!items.empty()) items.push_back({TokenKind::Symbol, ",", offset});
                items.push_back({TokenKind::QuotedName, name, offset});
                items.push_back({TokenKind::Symbol, ".", offset});
                items.push_back({TokenKind::Symbol, "*", offset});
            }
            t.erase(t.begin() + static_cast<long>(i));
            t.insert(t.begin() + static_cast<long>(i), items.begin(), items.end());
        }
    }
    return t;
}

// Swaps the RIGHT JOIN whose RIGHT stands at r; false when its parts
// cannot be told apart.
bool swapAt(Tokens& t, std::size_t r) {
    std::size_t join = r + 1;
    if (t[join].is("OUTER")) ++join;
    // The left side: back to the FROM, ',' or '(' that starts it.
    std::size_t start = kNone;
    bool severalTables = false;
    int depth = 0;
    for (std::size_t i = r; i-- > 0;) {
        const Token& k = t[i];
        if (k.isSymbol(")")) ++depth;
        if (k.isSymbol("(") && depth-- == 0) {
            start = i + 1;
            break;
        }
        if (depth != 0) continue;
        if (k.is("FROM") || k.isSymbol(",")) {
            start = i + 1;
            break;
        }
        if (k.is("SELECT") || isEnd(k)) return false;
        severalTables = severalTables || k.is("JOIN");
    }
    if (start == kNone || start == r) return false;
    // The right side, up to its ON.
    std::size_t on = kNone;
    depth = 0;
    for (std::size_t i = join + 1; i < t.size() && on == kNone; ++i) {
        const Token& k = t[i];
        if (isEnd(k)) return false;
        if (k.isSymbol("(")) ++depth;
        if (k.isSymbol(")") && depth-- == 0) return false;
        if (depth != 0) continue;
        if (k.is("ON")) on = i;
        else if (isJoinWord(t, i) || k.isSymbol(",") || endsFromClause(k)) return false;
    }
    if (on == kNone || on == join + 1) return false;
    // The condition, up to what ends it at its level.
    std::size_t end = on + 1;
    for (depth = 0; end < t.size(); ++end) {
        const Token& k = t[end];
        if (isEnd(k)) break;
        if (k.isSymbol("(")) ++depth;
        if (k.isSymbol(")") && depth-- == 0) break;
        if (depth == 0 && (k.isSymbol(",") || isJoinWord(t, end) || endsFromClause(k))) break;
    }
    if (end == on + 1) return false;

    const std::size_t offset = t[r].offset;
    Tokens swapped(t.begin() + static_cast<long>(join + 1), t.begin() + static_cast<long>(on));
    swapped.push_back({TokenKind::Word, "LEFT", offset});
    swapped.push_back({TokenKind::Word, "JOIN", offset});
    if (severalTables) swapped.push_back({TokenKind::Symbol, "(", offset});
    swapped.insert(swapped.end(), t.begin() + static_cast<long>(start), t.begin() + static_cast<long>(r));
    if (severalTables) swapped.push_back({TokenKind::Symbol, ")", offset});
    swapped.insert(swapped.end(), t.begin() + static_cast<long>(on), t.begin() + static_cast<long>(end));
    t.erase(t.begin() + static_cast<long>(start), t.begin() + static_cast<long>(end));
    t.insert(t.begin() + static_cast<long>(start), swapped.begin(), swapped.end());
    return true;
}

}  // namespace

std::vector<Token> swapRightJoins(std::vector<Token> tokens) {
    bool any = false;
    for (std::size_t i = 0; i < tokens.size() && !any; ++i) any = tokens[i].is("RIGHT") && isJoinWord(tokens, i);
    if (!any) return tokens;
    tokens = expandStars(std::move(tokens));
    // Each swap takes one RIGHT away and adds none, and the search starts
    // again; one that cannot be swapped stays and the search goes past it.
    std::size_t i = 0;
    while (i < tokens.size()) {
        const bool rightJoin = tokens[i].is("RIGHT") && (at(tokens, i + 1).is("JOIN") ||
                                                         (at(tokens, i + 1).is("OUTER") && at(tokens, i + 2).is("JOIN")));
        if (rightJoin && swapAt(tokens, i))
            i = 0;
        else
            ++i;
    }
    return tokens;
}

}  // namespace jetsql
