#include "jet/keys/TextCodeTables.h"

#include <stdexcept>
#include <string>
#include <string_view>

extern const char kavro_index_codes_gen_97[];
extern const char kavro_index_mappings_ext_gen_97[];
extern const char kavro_index_codes_genleg[];
extern const char kavro_index_codes_ext_genleg[];
extern const char kavro_index_codes_gen[];
extern const char kavro_index_codes_ext_gen[];

namespace jet::keys {

namespace {

[[noreturn]] void badTable(const char* table, size_t line, const std::string& what) {
    throw std::logic_error(std::string("text key table ") + table + ", line " + std::to_string(line) + ": " + what);
}

// Splits `text` into lines, without their line ends.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        size_t comma = text.find(',');
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

class TableBuilder {
public:
    TableBuilder(CodeTable& table, const char* name) : table_(table), name_(name) {}

    // Appends the bytes written in hex in `field` (an odd count of digits
    // has its leading 0 left out) and returns their offset.
    uint32_t addBytes(std::string_view field, uint8_t& length) {
        uint32_t at = static_cast<uint32_t>(table_.bytes.size());
        size_t i = 0;
        int pending = field.size() % 2 ? 0 : -1;
        for (char c : field) {
            int d = hexDigit(c);
            if (d < 0) badTable(name_, line_, "'" + std::string(field) + "' is not hexadecimal");
            if (pending < 0) {
                pending = d;
            } else {
                table_.bytes.push_back(static_cast<uint8_t>(pending << 4 | d));
                pending = -1;
                ++i;
            }
        }
        if (i > 255) badTable(name_, line_, "too many bytes");
        length = static_cast<uint8_t>(i);
        return at;
    }

    CharCode parse(std::string_view line, size_t number) {
        line_ = number;
        if (line.empty()) badTable(name_, line_, "empty line");
        const char kind = line[0];
        const auto fields = fieldsOf(line.substr(1));
        auto expect = [&](size_t count) {
            if (fields.size() != count)
                badTable(name_, line_, "'" + std::string(line) + "' has the wrong number of fields");
        };
        auto required = [&](std::string_view field) {
            if (field.empty()) badTable(name_, line_, "'" + std::string(line) + "' lacks bytes");
            return field;
        };
        CharCode c;
        switch (kind) {
            case 'X':
                c.kind = CodeKind::Ignored;
                break;
            case 'S':
            case 'G':
            case 'U':
                expect(1);
                c.kind = kind == 'S' ? CodeKind::Simple : kind == 'G' ? CodeKind::Significant : CodeKind::Unprintable;
                c.keyAt = addBytes(required(fields[0]), c.keyLength);
                break;
            case 'I':
                expect(2);
                c.kind = CodeKind::International;
                c.keyAt = addBytes(required(fields[0]), c.keyLength);
                c.extraAt = addBytes(required(fields[1]), c.extraLength);
                break;
            case 'P': {
                expect(1);
                c.kind = CodeKind::UnprintableExt;
                uint8_t length = 0;
                uint32_t at = addBytes(required(fields[0]), length);
                if (length != 1) badTable(name_, line_, "a modifier is one byte");
                c.modifier = table_.bytes[at];
                table_.bytes.pop_back();
                break;
            }
            case 'Z':
                expect(3);
                c.kind = CodeKind::InternationalExt;
                c.keyAt = addBytes(required(fields[0]), c.keyLength);
                c.extraAt = addBytes(fields[1], c.extraLength);
                c.caseMark = fields[2] == "1" ? 2 : 3;
                break;
            default:
                badTable(name_, line_, std::string("unknown kind '") + kind + "'");
        }
        return c;
    }

private:
    CodeTable& table_;
    const char* name_;
    size_t line_ = 0;
};

// Fills codes [first, last] from `text`, one line per code unit but the
// surrogates, which get their own kinds.
void load(CodeTable& table, const char* name, const char* text, char32_t first, char32_t last) {
    const auto lines = linesOf(text);
    TableBuilder builder(table, name);
    size_t next = 0;
    for (char32_t u = first; u <= last; ++u) {
        CharCode& code = table.codes[u];
        if (u >= 0xD800 && u <= 0xDBFF) {
            code.kind = CodeKind::HighSurrogate;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            code.kind = CodeKind::LowSurrogate;
        } else {
            if (next >= lines.size()) badTable(name, next + 1, "the table ends early");
            code = builder.parse(lines[next], next + 1);
            ++next;
        }
    }
    if (next != lines.size()) badTable(name, next + 1, "more lines than code units");
}

CodeTable buildGeneral97() {
    CodeTable table;
    table.codes.resize(0x10000);
    load(table, "index_codes_gen_97", kavro_index_codes_gen_97, 0x00, 0xFF);
    // Above 0xFF Jet 3 keys only the characters of its single-byte code
    // pages, each as the code unit listed (decimal pairs); the rest are ignored.
    const auto lines = linesOf(kavro_index_mappings_ext_gen_97);
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto fields = fieldsOf(lines[i]);
        if (fields.size() != 2) badTable("index_mappings_ext_gen_97", i + 1, "a mapping is two numbers");
        unsigned long from = std::stoul(std::string(fields[0]));
        unsigned long to = std::stoul(std::string(fields[1]));
        if (from < 0x100 || from > 0xFFFF || to > 0xFF)
            badTable("index_mappings_ext_gen_97", i + 1, "code out of range");
        table.codes[from] = table.codes[to];
    }
    return table;
}

CodeTable buildWide(const char* name, const char* low, const char* extName, const char* ext) {
    CodeTable table;
    table.codes.resize(0x10000);
    load(table, name, low, 0x00, 0xFF);
    load(table, extName, ext, 0x100, 0xFFFF);
    return table;
}

}  // namespace

const CodeTable& codeTable(TextOrder order) {
    switch (order) {
        case TextOrder::General97: {
            static const CodeTable table = buildGeneral97();
            return table;
        }
        case TextOrder::GeneralLegacy: {
            static const CodeTable table = buildWide("index_codes_genleg", kavro_index_codes_genleg,
                                                     "index_codes_ext_genleg", kavro_index_codes_ext_genleg);
            return table;
        }
        case TextOrder::General:
            break;
    }
    static const CodeTable table =
        buildWide("index_codes_gen", kavro_index_codes_gen, "index_codes_ext_gen", kavro_index_codes_ext_gen);
    return table;
}

}  // namespace jet::keys
