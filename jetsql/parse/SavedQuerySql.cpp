/*
 * Rebuilds the Access SQL text of a saved query from its attribute rows, and maps query kinds to
 * and from Jet's numeric codes. savedQuerySql finds the kind with savedQueryKindOf and hands it to
 * QueryText::sql. That call writes PARAMETERS, the statement for the kind and the OWNERACCESS
 * suffix. The statement is built by helpers that each read one attribute's rows: fromTables for
 * tables and joins, selectBody for the clauses after the select list, and orderings for ORDER BY.
 * QueryText holds only a reference to the definition, every lookup rescans its rows, and
 * accessName brackets the names they write.
 */
#include "jetsql/parse/SavedQuerySql.h"

#include <memory>
#include <stdexcept>

#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

namespace {

namespace attr {
// Attribute numbers of the rows. Each row's attribute field decides which clause it feeds.
constexpr uint8_t kKind = 1, kParameter = 2, kFlags = 3, kRemote = 4, kTable = 5, kColumn = 6, kJoin = 7, kWhere = 8,
                  kGroupBy = 9, kHaving = 10, kOrderBy = 11;
}

// Bits of the flags row (attribute 3). kSelectStar appends '*' to the column list. kTop adds TOP,
// with the count taken from that same row's name1, and kPercent adds PERCENT after the count.
constexpr int16_t kSelectStar = 0x01, kDistinct = 0x02, kOwnerAccess = 0x04, kDistinctRow = 0x08, kTop = 0x10,
                  kPercent = 0x20;
// In a union query, this bit of the flags row means plain UNION; without it, UNION ALL is written.
constexpr int16_t kUnionDistinct = 0x02;
// An append query's column row with this bit is a VALUES item. Rows without it form the SELECT
// list.
constexpr int16_t kAppendValue = static_cast<int16_t>(0x8000);
// Crosstab bits on column and group-by rows. kCrosstabPivot marks the PIVOT column and
// kCrosstabNormal marks ordinary select and group-by items. A column with neither bit is the
// TRANSFORM value.
constexpr int16_t kCrosstabPivot = 0x01, kCrosstabNormal = 0x02;
// Aliases (name2) of the two table rows that carry a union's halves. Each row's expression holds
// the text of its half.
constexpr std::string_view kUnionPart1 = "X7YZ_____1", kUnionPart2 = "X7YZ_____2";
// The only parameter type that takes a size suffix, as in Text(50).
constexpr int16_t kTextType = 10;

// One kind's codes: the catalog Flags value, the kind-row flag and the word savedQueryKindName
// returns.
struct KindCodes {
    SavedQueryKind kind;
    uint32_t objectFlags;
    int16_t rowFlag;
    std::string_view name;
};

// Searched linearly both ways: by kind in codesOf, and by objectFlags or rowFlag in
// savedQueryKindOf. Select comes first, so codesOf falls back to it.
constexpr KindCodes kKinds[] = {
    {SavedQueryKind::Select, 0, 1, "select"},
    {SavedQueryKind::MakeTable, 80, 2, "make-table"},
    {SavedQueryKind::Append, 64, 3, "append"},
    {SavedQueryKind::Update, 48, 4, "update"},
    {SavedQueryKind::Delete, 32, 5, "delete"},
    {SavedQueryKind::Crosstab, 16, 6, "crosstab"},
    {SavedQueryKind::DataDefinition, 96, 7, "data-definition"},
    {SavedQueryKind::PassThrough, 112, 8, "pass-through"},
    {SavedQueryKind::Union, 128, 9, "union"},
};

const KindCodes& codesOf(SavedQueryKind kind) {
    for (const KindCodes& k : kKinds)
        if (k.kind == kind) return k;
    // Falls back to the Select entry when no entry matches the kind.
    return kKinds[0];
}

using Row = jet::QueryAttributeRow;

// Puts the separator only between parts: {"a","b"} with ", " gives "a, b". An empty vector gives
// an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : std::string()) + parts[i];
    return out;
}

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Any text wrapped in brackets counts as already quoted, so "[My Table]" passes through bracketed
// and accessName unchanged instead of being bracketed twice.
bool alreadyBracketed(std::string_view s) {
    return s.size() >= 2 && s.front() == '[' && s.back() == ']';
}

std::string bracketed(std::string_view s) {
    return alreadyBracketed(s) ? std::string(s) : "[" + std::string(s) + "]";
}

// Text of one query, rebuilt clause by clause.
class QueryText {
public:
    // Keeps only a reference, so the definition must outlive this object.
    explicit QueryText(const jet::SavedQueryDef& q) : q_(q) {}

    // Returns pointers into q_.rows, in stored order. They stay valid only while the definition's
    // row vector is left unchanged.
    std::vector<const Row*> rowsOf(uint8_t attribute) const {
        std::vector<const Row*> out;
        for (const Row& r : q_.rows)
            if (r.attribute == attribute) out.push_back(&r);
        return out;
    }
    // Returns null when no row has the attribute. More than one such row throws, because these
    // attributes are read as single clauses.
    const Row* rowOf(uint8_t attribute) const {
        auto rows = rowsOf(attribute);
        if (rows.size() > 1) fail("more than one row of attribute " + std::to_string(attribute));
        return rows.empty() ? nullptr : rows.front();
    }
    // Returns the flags row's flag, or 0 when the row or its flag is missing. In that case hasFlag
    // is false for every mask.
    int16_t flags() const {
        const Row* r = rowOf(attr::kFlags);
        return r && r->flag ? *r->flag : 0;
    }
    bool hasFlag(int16_t mask) const { return (flags() & mask) != 0; }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("saved query '" + q_.name + "': " + what);
    }

    // Writes the declarations in row order. A Text parameter named 'Start Date' with size 50 gives
    // "PARAMETERS [Start Date] Text(50);" plus a newline. With no parameters it returns an empty
    // string, so the statement starts the text.
    std::string parameters() const {
        std::vector<std::string> parts;
        for (const SavedQueryParameter& p : savedQueryParameters(q_)) {
            std::string typeName;
            switch (p.type) {
                case 0:
                    typeName = "Value";
                    break;
                case 1:
                    typeName = "Bit";
                    break;
                case 2:
                    typeName = "Byte";
                    break;
                case 3:
                    typeName = "Short";
                    break;
                case 4:
                    typeName = "Long";
                    break;
                case 5:
                    typeName = "Currency";
                    break;
                case 6:
                    typeName = "IEEESingle";
                    break;
                case 7:
                    typeName = "IEEEDouble";
                    break;
                case 8:
                    typeName = "DateTime";
                    break;
                case 9:
                    typeName = "Binary";
                    break;
                case 10:
                    typeName = "Text";
                    break;
                case 11:
                    typeName = "LongBinary";
                    break;
                case 12:
                    typeName = "Memo";
                    break;
                case 15:
                    typeName = "Guid";
                    break;
                default:
                    // Throws on a type code outside the listed ones, naming the parameter and the
                    // code.
                    fail("parameter '" + p.name + "' has the unknown type " + std::to_string(p.type));
            }
            if (p.type == kTextType && p.size > 0) typeName += "(" + std::to_string(p.size) + ")";
            parts.push_back(accessName(p.name) + " " + typeName);
        }
        return parts.empty() ? std::string() : "PARAMETERS " + join(parts, ", ") + ";\n";
    }

    // DISTINCT wins over DISTINCTROW when both bits are set. The TOP count comes from the flags
    // row's name1, so count "10" with kPercent gives "TOP 10 PERCENT ". Every word ends in a space
    // so the column list can follow directly.
    std::string selectType() const {
        std::string out;
        if (hasFlag(kDistinct))
            out = "DISTINCT ";
        else if (hasFlag(kDistinctRow))
            out = "DISTINCTROW ";
        if (hasFlag(kTop)) {
            // Never null here: hasFlag(kTop) can only be true when the flags row exists.
            const Row* r = rowOf(attr::kFlags);
            out += "TOP " + r->name1.value_or("") + (hasFlag(kPercent) ? " PERCENT " : " ");
        }
        return out;
    }

    // Joins an expression to its alias. Expression "Price*2" with name1 "Total" gives "Price*2 AS
    // Total". Without name1 the expression is written alone.
    static std::string withAlias(const Row& r) {
        std::string out = r.expression.value_or("");
        if (r.name1) out += " AS " + accessName(*r.name1);
        return out;
    }

    std::string columns(const std::vector<const Row*>& rows) const {
        std::vector<std::string> parts;
        for (const Row* r : rows) parts.push_back(withAlias(*r));
        // '*' goes after the explicit columns, giving "a, b, *". A query whose only column is '*'
        // has no column rows at all.
        if (hasFlag(kSelectStar)) parts.push_back("*");
        return join(parts, ", ");
    }

    // The FROM list: tables, with the joins nested over them as Access nests them.
    struct Source {
        // Matched case-insensitively against a join row's table names. It holds the alias when the
        // table row has one.
        std::string key;   // the table's alias or name (simple sources)
        std::string text;  // simple sources
        // Both set on a join node and both null on a leaf. They are shared pointers so a node can
        // move from the working list into a new join.
        std::shared_ptr<Source> left, right;
        int16_t joinType = 0;
        // The join's ON conditions. A later join row that repeats this join adds its condition in
        // front of the earlier ones.
        std::vector<std::string> on;

        // A leaf matches its own key. A join matches when either side holds the table, so a name
        // is found however deep its joins are nested.
        bool contains(std::string_view table) const {
            if (!left) return equalsIgnoreCase(key, table);
            return left->contains(table) || right->contains(table);
        }
        // Top-level joins are written bare and nested ones in parentheses, as in "(a INNER JOIN b
        // ON x) LEFT JOIN c ON y". Several conditions are each parenthesised and joined with AND:
        // "ON (x) AND (y)".
        std::string render(bool top, const QueryText& owner) const {
            if (!left) return text;
            std::string word;
            switch (joinType) {
                case 1:
                    word = " INNER JOIN ";
                    break;
                case 2:
                    word = " LEFT JOIN ";
                    break;
                case 3:
                    word = " RIGHT JOIN ";
                    break;
                default:
                    owner.fail("unknown join type " + std::to_string(joinType));
            }
            std::string out = top ? "" : "(";
            out += left->render(false, owner) + word + right->render(false, owner) + " ON ";
            out += on.size() > 1 ? "(" + join(on, ") AND (") + ")" : on.front();
            return out + (top ? "" : ")");
        }
    };

    static std::shared_ptr<Source> simple(std::string key, std::string text) {
        auto s = std::make_shared<Source>();
        s->key = std::move(key);
        s->text = std::move(text);
        return s;
    }

    // Turns each table row into a leaf, then folds in the join rows in order. Each join takes the
    // items holding its two tables out of the list and appends one node joining them, so later
    // joins nest over earlier ones. The items left at the end become the comma-separated FROM
    // entries.
    std::vector<std::string> fromTables() const {
        std::vector<std::shared_ptr<Source>> sources;
        for (const Row* t : rowsOf(attr::kTable)) {
            std::string text;
            // The table row's expression becomes a bracketed prefix before the dotted name: "[X].T
            // AS A".
            if (t->expression) text = bracketed(*t->expression) + ".";
            if (t->name1) text += accessName(*t->name1, true);
            if (t->name2) text += " AS " + accessName(*t->name2);
            // Joins find this item by its alias when there is one, and otherwise by its table
            // name.
            sources.push_back(simple(t->name2 ? *t->name2 : t->name1.value_or(""), text));
        }
        for (const Row* j : rowsOf(attr::kJoin)) {
            const std::string from = j->name1.value_or(""), to = j->name2.value_or("");
            std::shared_ptr<Source> fromSource, toSource;
            // Stops once both sides are found. An item holding both tables becomes both sides and
            // stays in the list. Otherwise each found item is erased, so the new join node
            // replaces it.
            for (auto it = sources.begin(); it != sources.end() && (!fromSource || !toSource);) {
                if (!fromSource && (*it)->contains(from)) {
                    fromSource = *it;
                    if (!toSource && (*it)->contains(to)) {
                        toSource = *it;
                        break;
                    }
                    it = sources.erase(it);
                } else if (!toSource && (*it)->contains(to)) {
                    toSource = *it;
                    it = sources.erase(it);
                } else {
                    ++it;
                }
            }
            // A table named only in a join row, with no table row of its own, gets its own leaf.
            if (!fromSource) fromSource = simple(from, accessName(from, true));
            if (!toSource) toSource = simple(to, accessName(to, true));
            const int16_t type = j->flag.value_or(0);
            const std::string on = j->expression.value_or("");
            // Both tables already sit in one item. That is accepted only when the item is a join
            // of the same type, which then gains this condition; anything else throws.
            if (fromSource == toSource) {
                if (fromSource->left && fromSource->joinType == type) {
                    fromSource->on.insert(fromSource->on.begin(), on);
                    continue;
                }
                fail("the joins of '" + from + "' and '" + to + "' disagree");
            }
            auto joined = std::make_shared<Source>();
            joined->left = fromSource;
            joined->right = toSource;
            joined->joinType = type;
            joined->on.push_back(on);
            sources.push_back(joined);
        }
        std::vector<std::string> out;
        for (const auto& s : sources) out.push_back(s->render(true, *this));
        return out;
    }

    // Writes the IN clause of another database: the path in quotes and the type in brackets. A
    // type with no path gives "IN '' [type]"; neither gives an empty string.
    std::string remote(const std::optional<std::string>& path, const std::optional<std::string>& type) const {
        if (!path && !type) return {};
        std::string out = " IN '" + path.value_or("") + "'";
        if (type) out += " [" + *type + "]";
        return out;
    }
    // The remote row's name1 is the path and its expression is the database type.
    std::string fromRemote() const {
        const Row* r = rowOf(attr::kRemote);
        return r ? remote(r->name1, r->expression) : std::string();
    }

    std::string expressionOf(uint8_t attribute) const {
        const Row* r = rowOf(attribute);
        return r && r->expression ? *r->expression : std::string();
    }

    // An order row whose name1 is "D", in any case, sorts descending; others get no direction
    // word. The clause starts on a new line so it can follow either a select body or a union.
    std::string orderings() const {
        std::vector<std::string> parts;
        for (const Row* r : rowsOf(attr::kOrderBy)) {
            std::string item = r->expression.value_or("");
            if (r->name1 && equalsIgnoreCase(*r->name1, "D")) item += " DESC";
            parts.push_back(item);
        }
        return parts.empty() ? std::string() : "\nORDER BY " + join(parts, ", ");
    }

    // The clauses after the select list: [INTO], FROM, WHERE, GROUP BY, HAVING, ORDER BY.
    std::string selectBody(const std::vector<const Row*>& columnRows, const std::vector<const Row*>& groupRows,
                           const std::string& into) const {
        // The into text sits between the select list and FROM, as in "SELECT a INTO T FROM b".
        std::string out = columns(columnRows) + into;
        const auto from = fromTables();
        // The IN clause follows the whole FROM list. With no table rows, FROM is left out
        // entirely.
        if (!from.empty()) out += "\nFROM " + join(from, ", ") + fromRemote();
        if (const std::string where = expressionOf(attr::kWhere); !where.empty()) out += "\nWHERE " + where;
        std::vector<std::string> groups;
        for (const Row* r : groupRows) groups.push_back(r->expression.value_or(""));
        if (!groups.empty()) out += "\nGROUP BY " + join(groups, ", ");
        if (const std::string having = expressionOf(attr::kHaving); !having.empty()) out += "\nHAVING " + having;
        return out + orderings();
    }

    // Keeps rows whose flag has any bit of mask (set true) or none of them (set false). A missing
    // flag counts as 0.
    static std::vector<const Row*> filter(const std::vector<const Row*>& rows, int16_t mask, bool set) {
        std::vector<const Row*> out;
        for (const Row* r : rows)
            if (((r->flag.value_or(0) & mask) != 0) == set) out.push_back(r);
        return out;
    }

    // Takes the kind from the caller instead of rereading it. The kind row is used only for the
    // target table of make-table and append queries.
    std::string statement(SavedQueryKind kind) const {
        const Row* kindRow = rowOf(attr::kKind);
        const auto columnRows = rowsOf(attr::kColumn);
        const auto groupRows = rowsOf(attr::kGroupBy);
        switch (kind) {
            case SavedQueryKind::Select:
                return "SELECT " + selectType() + selectBody(columnRows, groupRows, "");
            case SavedQueryKind::MakeTable: {
                // The target is the kind row's name1, written as a dotted name. Its name2 and
                // expression add "IN 'path' [type]".
                std::string into = " INTO " + accessName(kindRow ? kindRow->name1.value_or("") : "", true);
                if (kindRow) into += remote(kindRow->name2, kindRow->expression);
                return "SELECT " + selectType() + selectBody(columnRows, groupRows, into);
            }
            case SavedQueryKind::Delete:
                // DELETE reuses the select layout, so its column rows and the '*' flag form the
                // list after DELETE.
                return "DELETE " + selectType() + selectBody(columnRows, groupRows, "");
            case SavedQueryKind::Append: {
                std::string out = "INSERT INTO " + accessName(kindRow ? kindRow->name1.value_or("") : "", true);
                std::vector<std::string> targets;
                // Every column row with a name2 names a target column, whether it feeds VALUES or
                // SELECT.
                for (const Row* r : columnRows)
                    if (r->name2) targets.push_back(accessName(*r->name2, true));
                if (!targets.empty()) out += " (" + join(targets, ", ") + ")";
                if (kindRow) out += remote(kindRow->name2, kindRow->expression);
                // If any row carries the value bit, the query is written as INSERT ... VALUES with
                // only those rows' expressions. Otherwise the rows without the bit form an INSERT
                // ... SELECT.
                const auto values = filter(columnRows, kAppendValue, true);
                if (!values.empty()) {
                    std::vector<std::string> parts;
                    for (const Row* r : values) parts.push_back(r->expression.value_or(""));
                    return out + "\nVALUES (" + join(parts, ", ") + ")";
                }
                return out + "\nSELECT " + selectType() +
                       selectBody(filter(columnRows, kAppendValue, false), groupRows, "");
            }
            case SavedQueryKind::Update: {
                // The tables and joins are the UPDATE target. Each column row becomes "target =
                // expression": name2 "Price" with expression "Price*1.1" gives "Price =
                // Price*1.1". No GROUP BY, HAVING or ORDER BY is written.
                std::string out = "UPDATE " + join(fromTables(), ", ") + fromRemote();
                std::vector<std::string> sets;
                for (const Row* r : columnRows)
                    sets.push_back(accessName(r->name2.value_or(""), true) + " = " + r->expression.value_or(""));
                out += "\nSET " + join(sets, ", ");
                if (const std::string where = expressionOf(attr::kWhere); !where.empty()) out += "\nWHERE " + where;
                return out;
            }
            case SavedQueryKind::Crosstab: {
                // TRANSFORM is written only when exactly one column has neither bit and that
                // column has an expression. PIVOT is always written, but it stays bare unless
                // there is exactly one pivot column.
                const auto transform = filter(columnRows, kCrosstabPivot | kCrosstabNormal, false);
                const auto pivot = filter(columnRows, kCrosstabPivot, true);
                std::string out;
                if (transform.size() == 1 && transform.front()->expression)
                    out = "TRANSFORM " + withAlias(*transform.front()) + "\n";
                out +=
                    "SELECT " + selectType() +
                    selectBody(filter(columnRows, kCrosstabNormal, true), filter(groupRows, kCrosstabNormal, true), "");
                return out + "\nPIVOT " + (pivot.size() == 1 ? pivot.front()->expression.value_or("") : "");
            }
            case SavedQueryKind::Union: {
                std::string parts[2];
                for (const Row* t : rowsOf(attr::kTable)) {
                    // The halves are found by alias. If an alias appears twice, the later row
                    // wins.
                    if (t->name2 == kUnionPart1) parts[0] = cleanUnionPart(t->expression.value_or(""));
                    if (t->name2 == kUnionPart2) parts[1] = cleanUnionPart(t->expression.value_or(""));
                }
                // Throws when either half is missing or blank.
                if (parts[0].empty() || parts[1].empty()) fail("a union query without its two parts");
                // The union query's own ORDER BY rows follow the second half.
                return parts[0] + "\nUNION " + (hasFlag(kUnionDistinct) ? "" : "ALL ") + parts[1] + orderings();
            }
            case SavedQueryKind::DataDefinition:
            case SavedQueryKind::PassThrough:
                return {};
        }
        return {};
    }

    // Trims surrounding whitespace and turns each run of CR and LF characters into one "\n". For
    // example, "  SELECT a\r\n\r\nFROM b " becomes "SELECT a\nFROM b".
    static std::string cleanUnionPart(std::string s) {
        const auto first = s.find_first_not_of(" \t\r\n");
        const auto last = s.find_last_not_of(" \t\r\n");
        s = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\r' || s[i] == '\n') {
                while (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n')) ++i;
                out += '\n';
            } else {
                out += s[i];
            }
        }
        return out;
    }

    // For data-definition and pass-through queries, the kind row's expression is returned as
    // stored, minus trailing NUL characters, with no PARAMETERS, suffix or ';'. Other kinds get
    // PARAMETERS, then the statement, then OWNERACCESS when flagged, then ';'.
    std::string sql(SavedQueryKind kind) const {
        if (kind == SavedQueryKind::DataDefinition || kind == SavedQueryKind::PassThrough) {
            const Row* r = rowOf(attr::kKind);
            std::string text = r && r->expression ? *r->expression : std::string();
            while (!text.empty() && text.back() == '\0') text.pop_back();
            return text;
        }
        std::string out = parameters() + statement(kind);
        if (hasFlag(kOwnerAccess)) out += "\nWITH OWNERACCESS OPTION";
        return out + ";";
    }

private:
    const jet::SavedQueryDef& q_;
};

}  // namespace

uint32_t objectFlagsOf(SavedQueryKind kind) {
    return codesOf(kind).objectFlags;
}

int16_t kindRowFlagOf(SavedQueryKind kind) {
    return codesOf(kind).rowFlag;
}

std::string_view savedQueryKindName(SavedQueryKind kind) {
    return codesOf(kind).name;
}

bool readsAsTable(SavedQueryKind kind) {
    return kind == SavedQueryKind::Select || kind == SavedQueryKind::Union;
}

// The high nibble of the catalog Flags chooses the kind. Zero means select, but a kind row's flag
// can still name another kind: flag 4 gives Update. With no kind row or an unknown flag, the query
// stays Select. A nonzero nibble not in the table throws.
SavedQueryKind savedQueryKindOf(const jet::SavedQueryDef& query) {
    const uint32_t objectKind = query.objectFlags & 0xF0;
    if (objectKind == 0) {
        QueryText text(query);
        if (const Row* r = text.rowOf(attr::kKind); r && r->flag)
            for (const KindCodes& k : kKinds)
                if (k.rowFlag == *r->flag) return k.kind;
        return SavedQueryKind::Select;
    }
    for (const KindCodes& k : kKinds)
        if (k.objectFlags == objectKind) return k.kind;
    throw std::runtime_error("saved query '" + query.name + "': unknown kind of query (flags " +
                             std::to_string(query.objectFlags) + ")");
}

// Returns one entry per attribute-2 row, in row order: name1 gives the name, flag the type code
// and extra the size. Missing values become empty or 0.
std::vector<SavedQueryParameter> savedQueryParameters(const jet::SavedQueryDef& query) {
    std::vector<SavedQueryParameter> out;
    for (const Row& r : query.rows)
        if (r.attribute == attr::kParameter)
            out.push_back({r.name1.value_or(""), r.flag.value_or(0), r.extra.value_or(0)});
    return out;
}

std::string savedQuerySql(const jet::SavedQueryDef& query) {
    return QueryText(query).sql(savedQueryKindOf(query));
}

// A fully bracketed name is returned as given. Otherwise each part is checked: the whole name, or
// each dot-separated piece when dotted. A part stays bare when it is non-empty and made only of
// ASCII letters, digits and '_'; otherwise it is bracketed. Dotted "dbo.Order Details" gives
// "dbo.[Order Details]", and an empty part gives "[]".
std::string accessName(std::string_view name, bool dotted) {
    if (alreadyBracketed(name)) return std::string(name);
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t dot = dotted ? name.find('.', start) : std::string_view::npos;
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        bool plain = !part.empty();
        for (char c : part) plain = plain && isWordCharacter(c);
        out += plain ? std::string(part) : bracketed(part);
        if (dot == std::string_view::npos) break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

}  // namespace jetsql
