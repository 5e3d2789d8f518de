/*
 * Parses the Access DDL statements CREATE TABLE, DROP TABLE, CREATE INDEX, DROP INDEX and ALTER
 * TABLE into plain structs, using a recursive-descent parser over TokenWalker's tokens. Each
 * public parse function builds a fresh DdlParser and calls one entry method. That method reads
 * keywords in order, fills its struct and ends with finish(). Column definitions go through
 * column(), which turns type words into AccessType through kTypes, and turns inline keys into
 * single-column indexes and foreign keys. For CREATE TABLE, the parser also keeps the starting
 * token of every column and key, so that validate() can point its errors at the definition at
 * fault.
 */
#include "jetsql/parse/AccessDdl.h"

#include "jetsql/parse/AccessSqlLexer.h"

#include <charconv>
#include <optional>

namespace jetsql {

// Gives one canonical spelling per type, while many spellings read in. COUNTER reads as Long and
// prints back as LONG; the autonumber is kept as a flag on the column, not in the type.
std::string_view accessTypeName(AccessType type) {
    switch (type) {
        case AccessType::Boolean:
            return "YESNO";
        case AccessType::Byte:
            return "BYTE";
        case AccessType::Integer:
            return "SHORT";
        case AccessType::Long:
            return "LONG";
        case AccessType::Currency:
            return "CURRENCY";
        case AccessType::Single:
            return "SINGLE";
        case AccessType::Double:
            return "DOUBLE";
        case AccessType::DateTime:
            return "DATETIME";
        case AccessType::Binary:
            return "BINARY";
        case AccessType::Text:
            return "TEXT";
        case AccessType::OleObject:
            return "LONGBINARY";
        case AccessType::Memo:
            return "MEMO";
        case AccessType::Guid:
            return "GUID";
        case AccessType::Decimal:
            return "DECIMAL";
    }
    // Reached only for a value outside the enumerators listed.
    return "?";
}

namespace {

struct TypeSpelling {
    std::string_view word;
    AccessType type;
};

// typeOf scans this table in order and takes the first entry that matches. INTEGER, INT and
// INTEGER4 give Long, while SHORT, SMALLINT and INTEGER2 give Integer. The three autonumber words
// give Long, and column() marks the column as an autonumber.
constexpr TypeSpelling kTypes[] = {
    {"COUNTER", AccessType::Long},
    {"AUTOINCREMENT", AccessType::Long},
    {"IDENTITY", AccessType::Long},
    {"TEXT", AccessType::Text},
    {"VARCHAR", AccessType::Text},
    {"CHAR", AccessType::Text},
    {"CHARACTER", AccessType::Text},
    {"NVARCHAR", AccessType::Text},
    {"NCHAR", AccessType::Text},
    {"STRING", AccessType::Text},
    {"ALPHANUMERIC", AccessType::Text},
    {"MEMO", AccessType::Memo},
    {"LONGTEXT", AccessType::Memo},
    {"LONGCHAR", AccessType::Memo},
    {"NOTE", AccessType::Memo},
    {"NTEXT", AccessType::Memo},
    {"LONG", AccessType::Long},
    {"INTEGER", AccessType::Long},
    {"INT", AccessType::Long},
    {"INTEGER4", AccessType::Long},
    {"SHORT", AccessType::Integer},
    {"SMALLINT", AccessType::Integer},
    {"INTEGER2", AccessType::Integer},
    {"BYTE", AccessType::Byte},
    {"TINYINT", AccessType::Byte},
    {"INTEGER1", AccessType::Byte},
    {"YESNO", AccessType::Boolean},
    {"BIT", AccessType::Boolean},
    {"LOGICAL", AccessType::Boolean},
    {"LOGICAL1", AccessType::Boolean},
    {"BOOLEAN", AccessType::Boolean},
    {"DATETIME", AccessType::DateTime},
    {"DATE", AccessType::DateTime},
    {"TIME", AccessType::DateTime},
    {"TIMESTAMP", AccessType::DateTime},
    {"CURRENCY", AccessType::Currency},
    {"MONEY", AccessType::Currency},
    {"DOUBLE", AccessType::Double},
    {"FLOAT", AccessType::Double},
    {"FLOAT8", AccessType::Double},
    {"NUMBER", AccessType::Double},
    {"IEEEDOUBLE", AccessType::Double},
    {"SINGLE", AccessType::Single},
    {"REAL", AccessType::Single},
    {"FLOAT4", AccessType::Single},
    {"IEEESINGLE", AccessType::Single},
    {"DECIMAL", AccessType::Decimal},
    {"NUMERIC", AccessType::Decimal},
    {"DEC", AccessType::Decimal},
    {"GUID", AccessType::Guid},
    {"UNIQUEIDENTIFIER", AccessType::Guid},
    {"BINARY", AccessType::Binary},
    {"VARBINARY", AccessType::Binary},
    {"LONGBINARY", AccessType::OleObject},
    {"OLEOBJECT", AccessType::OleObject},
    {"GENERAL", AccessType::OleObject},
    {"IMAGE", AccessType::OleObject},
};

// The error text in name() spells out 64, so the two must change together.
constexpr std::size_t kMaxNameLength = 64;

// Besides the token cursor, the parser keeps positions that validate() needs. columnTokens_ runs
// parallel to out.columns, and indexTokens_ to out.indexes. Every push to one of those lists needs
// a matching position push.
class DdlParser : private TokenWalker {
public:
    explicit DdlParser(std::string_view sql) : TokenWalker(sql) {}

    // At least one element is read before the first ')', so an empty list fails inside element().
    // Validation runs only after the whole statement is consumed.
    CreateTable createTable() {
        expect("CREATE");
        expect("TABLE");
        CreateTable out;
        out.table = name("table name");
        expectSymbol("(");
        while (true) {
            element(out);
            if (cur().isSymbol(",")) {
                advance();
                continue;
            }
            expectSymbol(")");
            break;
        }
        finish();
        validate(out);
        return out;
    }

    DropTable dropTable() {
        expect("DROP");
        expect("TABLE");
        DropTable out{name("table name")};
        finish();
        return out;
    }

    // Example: CREATE UNIQUE INDEX i ON t (a DESC, b) WITH DISALLOW NULL. Columns are ascending
    // unless DESC follows them.
    CreateIndex createIndex() {
        expect("CREATE");
        CreateIndex out;
        if (cur().is("UNIQUE")) {
            advance();
            out.unique = true;
        }
        expect("INDEX");
        out.name = name("index name");
        expect("ON");
        out.table = name("table name");
        expectSymbol("(");
        while (true) {
            IndexedColumn column{name("column name")};
            if (cur().is("ASC")) {
                advance();
            } else if (cur().is("DESC")) {
                advance();
                column.ascending = false;
            }
            out.columns.push_back(std::move(column));
            if (!cur().isSymbol(",")) break;
            advance();
        }
        expectSymbol(")");
        // Only one WITH option is read. Any further tokens are left to finish().
        if (cur().is("WITH")) {
            advance();
            const Token& option = cur();
            if (option.is("PRIMARY")) {
                out.primary = true;
                advance();
            } else if (option.is("DISALLOW")) {
                advance();
                expect("NULL");
                out.disallowNull = true;
            } else if (option.is("IGNORE")) {
                advance();
                expect("NULL");
                out.ignoreNull = true;
            } else {
                failExpected("PRIMARY, DISALLOW NULL or IGNORE NULL after WITH", option);
            }
        }
        finish();
        return out;
    }

    // Both the index name and its table are required.
    DropIndex dropIndex() {
        expect("DROP");
        expect("INDEX");
        DropIndex out;
        out.name = name("index name");
        expect("ON");
        out.table = name("table name");
        finish();
        return out;
    }

    // The action is chosen by the word after the table name, then by CONSTRAINT or its absence.
    AlterTable alterTable() {
        expect("ALTER");
        expect("TABLE");
        AlterTable out;
        out.table = name("table name");
        const Token& action = cur();
        if (action.is("ADD")) {
            advance();
            if (cur().is("CONSTRAINT")) {
                out.action = AlterTable::Action::AddConstraint;
                advance();
                AccessIndex index;
                index.name = name("constraint name");
                const Token& at = cur();
                if (at.is("FOREIGN")) {
                    advance();
                    expect("KEY");
                    std::vector<std::string> columns = columnList();
                    out.foreignKeys.push_back(references(index.name, std::move(columns)));
                } else {
                    if (!keyKind(index)) failExpected("PRIMARY KEY, UNIQUE or FOREIGN KEY", at);
                    index.columns = columnList();
                    out.indexes.push_back(std::move(index));
                }
            } else {
                // An added column is parsed as a one-column CREATE TABLE, so it accepts every
                // type, size and inline key that CREATE TABLE does. column() always adds one
                // column or fails, so front() exists.
                out.action = AlterTable::Action::AddColumn;
                accept("COLUMN");
                CreateTable scratch;
                column(scratch);
                out.column = std::move(scratch.columns.front());
                out.indexes = std::move(scratch.indexes);
                out.foreignKeys = std::move(scratch.foreignKeys);
                for (AccessIndex& index : out.indexes) index.columns = {out.column.name};
            }
        } else if (action.is("DROP")) {
            advance();
            if (cur().is("CONSTRAINT")) {
                advance();
                out.action = AlterTable::Action::DropConstraint;
                out.name = name("constraint name");
            } else {
                accept("COLUMN");
                out.action = AlterTable::Action::DropColumn;
                out.name = name("column name");
            }
        } else if (action.is("ALTER")) {
            advance();
            accept("COLUMN");
            out.action = AlterTable::Action::AlterColumn;
            // Keeps the position of the column definition, so the error below points at its first
            // token.
            const std::size_t start = position();
            CreateTable scratch;
            column(scratch);
            // Inline keys are rejected here, though column() would accept them, because ALTER
            // COLUMN keeps only the column.
            if (!scratch.indexes.empty() || !scratch.foreignKeys.empty())
                fail("ALTER COLUMN changes the type only; add keys with ADD CONSTRAINT", tokens()[start]);
            out.column = std::move(scratch.columns.front());
        } else {
            failExpected("ADD, DROP or ALTER after the table name", action);
        }
        finish();
        return out;
    }

private:
    std::string name(const char* what) {
        const Token& t = expectName(std::string("a ") + what);
        if (t.text.size() > kMaxNameLength) fail(std::string(what) + " longer than 64 characters", t);
        return t.text;
    }

    // The token must be a Number whose whole text converts to an int. "10.5" stops at '.' and
    // fails, as does 300 for a size limited to 1..255.
    int integer(int low, int high, const char* what) {
        const Token& t = cur();
        int value = 0;
        const auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
        if (t.kind != TokenKind::Number || res.ec != std::errc() || res.ptr != t.text.data() + t.text.size() ||
            value < low || value > high)
            fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high),
                 t);
        advance();
        return value;
    }

    // A parenthesized, comma-separated list of at least one column name.
    std::vector<std::string> columnList() {
        expectSymbol("(");
        std::vector<std::string> columns{name("column name")};
        while (cur().isSymbol(",")) {
            advance();
            columns.push_back(name("column name"));
        }
        expectSymbol(")");
        return columns;
    }

    // PRIMARY KEY | UNIQUE, after an optional CONSTRAINT name. Returns false
    // when the current token starts neither.
    bool keyKind(AccessIndex& index) {
        // A primary key is always unique as well.
        if (cur().is("PRIMARY")) {
            advance();
            expect("KEY");
            index.primaryKey = true;
            index.unique = true;
            return true;
        }
        if (cur().is("UNIQUE")) {
            advance();
            index.unique = true;
            return true;
        }
        // CHECK is rejected by name, so it gives a clearer message than the generic expectation
        // the caller would report.
        if (cur().is("CHECK")) fail("CHECK constraints are not supported", cur());
        return false;
    }

    // REFERENCES t2 [(cols)] [ON UPDATE CASCADE] [ON DELETE CASCADE], for
    // a foreign key whose name and columns are read already.
    AccessForeignKey references(std::string constraintName, std::vector<std::string> columns) {
        expect("REFERENCES");
        AccessForeignKey key;
        key.name = std::move(constraintName);
        key.columns = std::move(columns);
        key.referencedTable = name("table name");
        // Referenced columns are optional. When they are given, their count must equal the count
        // of the key's own columns.
        if (cur().isSymbol("(")) {
            const Token& at = cur();
            key.referencedColumns = columnList();
            if (key.referencedColumns.size() != key.columns.size())
                fail("the foreign key names " + std::to_string(key.columns.size()) + " columns but references " +
                         std::to_string(key.referencedColumns.size()),
                     at);
        }
        // ON clauses may repeat, in either order. Each accepts only CASCADE, and the event chooses
        // whether cascadeUpdates or cascadeDeletes is set.
        while (cur().is("ON")) {
            advance();
            const Token& event = cur();
            if (!event.is("UPDATE") && !event.is("DELETE")) failExpected("UPDATE or DELETE after ON", event);
            advance();
            if (cur().is("SET")) fail("ON " + event.text + " SET NULL is not supported; only CASCADE", cur());
            expect("CASCADE");
            (event.is("UPDATE") ? key.cascadeUpdates : key.cascadeDeletes) = true;
        }
        return key;
    }

    // Decides between a table constraint and a column. PRIMARY or UNIQUE followed by a type word
    // is a column with that name: "Unique TEXT" is a column, while "UNIQUE (a)" is a key. Foreign
    // keys push no position, because indexTokens_ follows only out.indexes.
    void element(CreateTable& out) {
        elementStart_ = position();
        if (cur().is("CONSTRAINT") || ((cur().is("PRIMARY") || cur().is("UNIQUE")) && !peekIsType())) {
            AccessIndex index;
            if (cur().is("CONSTRAINT")) {
                advance();
                index.name = name("constraint name");
            }
            const Token& at = cur();
            if (at.is("FOREIGN")) {
                advance();
                expect("KEY");
                std::vector<std::string> columns = columnList();
                out.foreignKeys.push_back(references(index.name, std::move(columns)));
                return;
            }
            if (!keyKind(index)) failExpected("PRIMARY KEY, UNIQUE or FOREIGN KEY", at);
            index.columns = columnList();
            out.indexes.push_back(std::move(index));
            indexTokens_.push_back(elementStart_);
            return;
        }
        column(out);
    }

    // The text of a DEFAULT expression, as written: up to a ',' or ')' that
    // closes nothing of it, or the next column constraint.
    std::string defaultExpression() {
        // depth counts parentheses opened inside the expression, so "DEFAULT (1, 2)" keeps its
        // inner comma. The any flag keeps the first token from ever counting as a stop word. end
        // is the offset of the token after the last one taken, so the span includes any whitespace
        // before that token. This is why trailing blanks are trimmed below. "DEFAULT (1+2) NOT
        // NULL" gives "(1+2)".
        const Token& first = cur();
        int depth = 0;
        std::size_t end = first.offset;
        for (bool any = false;; any = true) {
            const Token& t = cur();
            if (t.kind == TokenKind::End) break;
            if (depth == 0 && (t.isSymbol(",") || t.isSymbol(")"))) break;
            if (depth == 0 && any &&
                (t.is("NOT") || t.is("PRIMARY") || t.is("UNIQUE") || t.is("CONSTRAINT") || t.is("WITH")))
                break;
            if (t.isSymbol("(")) ++depth;
            if (t.isSymbol(")")) --depth;
            advance();
            end = cur().offset;
        }
        // An empty span, such as DEFAULT followed directly by ',' or ')', is an error.
        if (end <= first.offset) failExpected("a value after DEFAULT", first);
        std::string_view text = sql().substr(first.offset, end - first.offset);
        while (!text.empty() &&
               (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        return std::string(text);
    }

    // "PRIMARY" or "UNIQUE" used as a column name is followed by a type word.
    bool peekIsType() const { return peek().kind == TokenKind::Word && typeOf(peek()).has_value(); }

    static std::optional<AccessType> typeOf(const Token& t) {
        for (const TypeSpelling& s : kTypes) {
            if (t.is(s.word)) return s.type;
        }
        return std::nullopt;
    }

    // Text and Binary default to size 255 and Decimal to precision 18 before any size in
    // parentheses overrides them. The constraint loop runs until a token that none of its branches
    // knows, and leaves that token, normally ',' or ')', to the caller. NULL is accepted and
    // changes nothing.
    void column(CreateTable& out) {
        AccessColumn col;
        col.name = name("column name");
        const Token& typeTok = cur();
        const std::optional<AccessType> type = typeOf(typeTok);
        if (!type) fail("unknown column type " + describe(typeTok) + " for column " + col.name, typeTok);
        advance();
        col.type = *type;
        col.autoIncrement = typeTok.is("COUNTER") || typeTok.is("AUTOINCREMENT") || typeTok.is("IDENTITY");
        if (col.type == AccessType::Text || col.type == AccessType::Binary) col.size = 255;
        if (col.type == AccessType::Decimal) col.precision = 18;
        if (cur().isSymbol("(")) typeArguments(col, typeTok);

        while (true) {
            const Token& t = cur();
            if (t.is("NOT")) {
                advance();
                expect("NULL");
                col.notNull = true;
            } else if (t.is("NULL")) {
                advance();
            } else if (t.is("WITH")) {
                advance();
                if (!cur().is("COMPRESSION") && !cur().is("COMP")) failExpected("COMPRESSION after WITH");
                if (col.type != AccessType::Text && col.type != AccessType::Memo)
                    fail("WITH COMPRESSION applies to text columns only", t);
                advance();
                col.compressed = true;
            } else if (t.is("DEFAULT")) {
                advance();
                col.defaultValue = defaultExpression();
            } else {
                AccessIndex index;
                const std::size_t start = position();
                if (t.is("CONSTRAINT")) {
                    advance();
                    index.name = name("constraint name");
                    const Token& at = cur();
                    // A named inline foreign key uses the constraint name and this column alone.
                    // The continue skips the index push below.
                    if (at.is("REFERENCES")) {
                        out.foreignKeys.push_back(references(index.name, {col.name}));
                        continue;
                    }
                    if (!keyKind(index)) failExpected("PRIMARY KEY, UNIQUE or REFERENCES", at);
                } else if (t.is("REFERENCES")) {
                    out.foreignKeys.push_back(references("", {col.name}));
                    continue;
                } else if (!keyKind(index)) {
                    // A token that starts no constraint ends the column definition.
                    break;
                }
                // An inline key always covers only this column.
                index.columns = {col.name};
                out.indexes.push_back(std::move(index));
                indexTokens_.push_back(start);
            }
        }
        columnTokens_.push_back(elementStart_);
        out.columns.push_back(std::move(col));
    }

    void typeArguments(AccessColumn& col, const Token& typeTok) {
        const Token& open = cur();
        advance();
        // An autonumber takes both numbers, first value and step. The step may be negative but
        // never 0.
        if (col.autoIncrement) {
            col.seed = integer(-2147483647, 2147483647, "the first number");
            expectSymbol(",");
            col.increment = integer(-2147483647, 2147483647, "the step");
            if (col.increment == 0) fail("the step of an autonumber may not be 0", open);
        } else if (col.type == AccessType::Text || col.type == AccessType::Binary) {
            col.size = integer(1, 255, "the size");
        } else if (col.type == AccessType::Decimal) {
            // Example: DECIMAL(10, 2) sets precision 10 and scale 2. The scale may not exceed the
            // precision just read.
            col.precision = integer(1, 28, "the precision");
            if (cur().isSymbol(",")) {
                advance();
                col.scale = integer(0, col.precision, "the scale");
            }
        } else {
            fail("type " + typeTok.text + " takes no size", open);
        }
        expectSymbol(")");
    }

    // Runs after the whole statement is parsed, so keys may name columns defined later in the
    // list.
    void validate(CreateTable& out) const {
        for (std::size_t i = 0; i < out.columns.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                // Names are compared without regard to case. The error points at the later of the
                // two definitions.
                if (equalsIgnoreCase(out.columns[i].name, out.columns[j].name))
                    fail("column " + out.columns[i].name + " is defined twice", tokens()[columnTokens_[i]]);
            }
        }
        bool havePrimary = false;
        for (std::size_t k = 0; k < out.indexes.size(); ++k) {
            AccessIndex& index = out.indexes[k];
            const Token& at = tokens()[indexTokens_[k]];
            if (index.primaryKey) {
                // A second primary key fails, whether it is written inline or as a table
                // constraint.
                if (havePrimary) fail("a table has only one primary key", at);
                havePrimary = true;
            }
            for (const std::string& c : index.columns) {
                AccessColumn* col = nullptr;
                for (AccessColumn& candidate : out.columns) {
                    if (equalsIgnoreCase(candidate.name, c)) col = &candidate;
                }
                if (!col) fail("key names column " + c + ", which the table does not have", at);
                // Key columns are looked up by name, ignoring case. A primary key makes each of
                // its columns NOT NULL.
                if (index.primaryKey) col->notNull = true;
            }
        }
        // Any key naming a column already failed above, so this is reached for a table that has
        // only foreign keys.
        if (out.columns.empty()) fail("a table needs at least one column", tokens().back());
    }

    std::size_t elementStart_ = 0;
    std::vector<std::size_t> columnTokens_;
    std::vector<std::size_t> indexTokens_;
};

}  // namespace

// Each call builds a new parser, so no positions or state carry over from one statement to the
// next.
CreateTable parseCreateTable(std::string_view sql) {
    return DdlParser(sql).createTable();
}
DropTable parseDropTable(std::string_view sql) {
    return DdlParser(sql).dropTable();
}
CreateIndex parseCreateIndex(std::string_view sql) {
    return DdlParser(sql).createIndex();
}
DropIndex parseDropIndex(std::string_view sql) {
    return DdlParser(sql).dropIndex();
}
AlterTable parseAlterTable(std::string_view sql) {
    return DdlParser(sql).alterTable();
}

}  // namespace jetsql
