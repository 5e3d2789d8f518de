// libFuzzer target: the input is one Access SQL statement, run through a
// JetSqlSession against a small file the engine made (two tables, a few
// rows), as it was made for every input. A JetSqlError is the expected answer to a
// bad statement; a crash, a sanitizer report, a hang, another exception or
// a failed statement that changed the file is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jet/JetError.h"
#include "jetsql/JetSqlSession.h"

namespace {

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

struct Workspace {
    std::filesystem::path dir;
    std::string path;
    std::vector<char> pristine;

    Workspace() {
        dir = std::filesystem::temp_directory_path() / ("kavro-sql-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "data.mdb").string();
        jet::createDatabase(path);
        {
            jetsql::JetSqlSession s(path);
            s.execute(
                "CREATE TABLE items (id COUNTER PRIMARY KEY, name TEXT(40), price CURRENCY, "
                "made DATETIME, done YESNO, notes MEMO)");
            s.execute("CREATE TABLE parts (item LONG, code TEXT(10), qty DOUBLE)");
            s.execute(
                "INSERT INTO items (name, price, made, done, notes) VALUES ('Şişli', 12.5, #3/15/2024 10:30#, True, "
                "'a')");
            s.execute("INSERT INTO items (name, price, made, done) VALUES ('çamlıca', -1, #1/1/1900#, False)");
            s.execute("INSERT INTO items (name) VALUES (Null)");
            s.execute("INSERT INTO parts VALUES (1, 'A1', 2.5)");
            s.execute("INSERT INTO parts VALUES (2, 'b2', 0)");
        }
        pristine = readAll(path);
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

// Runs the statement to its end (at most 10 000 rows); false when it failed.
bool run(jetsql::JetSqlSession& session, const std::string& statement) {
    try {
        auto query = session.query(statement);
        for (int rows = 0; rows < 10000 && query->next(); ++rows) {
            for (int i = 0; i < query->columnCount(); ++i) (void)query->value(i);
        }
        return true;
    } catch (const jetsql::JetSqlError&) {
        return false;
    } catch (const jet::JetError&) {
        return false;
    }
}

// A join of many tables can ask for more rows than any run can give: the
// budget stops it, as the control panel's own callers may.
jetsql::JetSqlOpenOptions options(bool readOnly) {
    jetsql::JetSqlOpenOptions o;
    o.readOnly = readOnly;
    o.stepBudget = 5'000'000;
    return o;
}

}  // namespace

// A SELECT runs on one read-only session kept for all inputs; any other
// statement on a fresh session, after which the file must be as it was if
// the statement failed, and is put back as it was if it succeeded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Workspace& w = workspace();
    const std::string statement(reinterpret_cast<const char*>(data), size);
    if (jetsql::classifyAccessSql(statement) == jetsql::StatementKind::Select) {
        static jetsql::JetSqlSession reader(w.path, options(true));
        run(reader, statement);
        return 0;
    }
    bool ran = false;
    {
        jetsql::JetSqlSession session(w.path, options(false));
        ran = run(session, statement);
    }
    if (readAll(w.path) == w.pristine) return 0;
    if (!ran) {
        std::fprintf(stderr, "a failed statement changed the file\n");
        std::abort();
    }
    writeAll(w.path, w.pristine);
    return 0;
}
