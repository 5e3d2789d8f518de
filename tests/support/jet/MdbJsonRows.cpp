/*
 * Runs the mdb-json tool on one table and turns each line it prints into a map from column name to
 * scalar. A small recursive-descent Parser walks one line with a single cursor: object() reads
 * keys with string() and values with value(), while peek() skips whitespace and throws at the end
 * of input, so any truncated line is an error. Nested objects are parsed only to move past them
 * and become Other. Numbers become double when they contain a dot or an exponent, else int64_t.
 */
#include "tests/support/jet/MdbJsonRows.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace jet::keys::test {

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    JsonRow object() {
        JsonRow row;
        expect('{');
        // An empty object: consume the closing brace and return no keys.
        if (peek() == '}') return ++i_, row;
        for (;;) {
            std::string key = string();
            expect(':');
            // A key that appears twice keeps its last value.
            row[key] = value();
            if (peek() == ',') {
                ++i_;
                continue;
            }
            expect('}');
            return row;
        }
    }

private:
    char peek() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
        // Every caller goes through peek, so running out of text anywhere reports "unexpected
        // end".
        if (i_ >= s_.size()) fail("unexpected end");
        return s_[i_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected ") + c);
        ++i_;
    }
    [[noreturn]] void fail(const std::string& what) const {
        // The message carries the cursor offset and the whole line, which locates the failure in
        // the tool's output.
        throw std::runtime_error("mdb-json output: " + what + " at " + std::to_string(i_) + " in " + s_);
    }

    std::string string() {
        expect('"');
        std::string out;
        // An unterminated string stops at the end of input, and the expect after the loop then
        // throws.
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("bad escape");
            c = s_[i_++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (i_ + 4 > s_.size()) fail("bad \\u escape");
                    const unsigned cp = std::stoul(s_.substr(i_, 4), nullptr, 16);
                    i_ += 4;
                    out += cp < 0x80 ? static_cast<char>(cp) : '?';
                    break;
                }
                default:
                    out += c;
                    break;
            }
        }
        expect('"');
        return out;
    }

    JsonScalar value() {
        const char c = peek();
        if (c == '"') return string();
        if (c == '{') {
            // The nested object is read only to advance the cursor; its content is dropped.
            object();
            return Other{};
        }
        // Each literal is matched by its letters alone, with no check of what follows.
        if (s_.compare(i_, 4, "null") == 0) return i_ += 4, JsonScalar{};
        if (s_.compare(i_, 4, "true") == 0) return i_ += 4, JsonScalar{true};
        if (s_.compare(i_, 5, "false") == 0) return i_ += 5, JsonScalar{false};
        const size_t start = i_;
        bool real = false;
        // Takes the longest run of sign, digit, dot and exponent characters: "12" gives int64_t 12
        // and "1.5e3" gives double 1500. A value starting with any other character, such as '[',
        // fails as "bad value".
        while (i_ < s_.size() && std::string("+-0123456789.eE").find(s_[i_]) != std::string::npos) {
            real = real || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E';
            ++i_;
        }
        if (start == i_) fail("bad value");
        const std::string token = s_.substr(start, i_ - start);
        if (real) return std::stod(token);
        return static_cast<int64_t>(std::stoll(token));
    }

    // A reference, so the text must outlive the Parser; parseJsonRow keeps its argument alive for
    // the one call.
    const std::string& s_;
    size_t i_ = 0;
};

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    // Each embedded single quote becomes '\'' (close, escaped quote, reopen), so the shell passes
    // a name with spaces or quotes as one argument.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

JsonRow parseJsonRow(const std::string& line) {
    return Parser(line).object();
}

std::vector<JsonRow> mdbJsonRows(const std::string& file, const std::string& table) {
    // stderr is discarded, so a failure shows up only in the exit status checked below.
    const std::string command = "mdb-json " + shellQuote(file) + " " + shellQuote(table) + " 2>/dev/null";
    // pclose as deleter closes the pipe even if parsing a line throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::vector<JsonRow> rows;
    std::string line;
    char buf[65536];
    // fgets can split a line longer than the buffer over several reads, so text accumulates until
    // a newline ends it; blank lines are skipped.
    while (std::fgets(buf, sizeof buf, pipe.get())) {
        line += buf;
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        if (!line.empty()) rows.push_back(parseJsonRow(line));
        line.clear();
    }
    // A final line with no trailing newline is still parsed.
    if (!line.empty()) rows.push_back(parseJsonRow(line));
    // release() takes the pipe from the deleter, so pclose runs once, here, where its status can
    // be read.
    const int status = ::pclose(pipe.release());
    if (status != 0) throw std::runtime_error(command + " failed with status " + std::to_string(status));
    return rows;
}

}  // namespace jet::keys::test
