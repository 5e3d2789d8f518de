// jet_bench_encrypted: reading a whole table from an Agile-encrypted file
// against the same file unencrypted, in one run.
//
//   jet_bench_encrypted DIR N [ROUNDS]
//
// Makes a file with N rows (autonumber, text, long, Boolean, date) in DIR,
// marks it an ACE file (the page format is the same; the engine writes Jet 4
// only) and protects a copy with `changeDatabasePassword` (Agile AES-256,
// SHA-512, 100 000 spins, as Access 2013 writes it). Then, ROUNDS times
// (default 5), opens each file afresh and reads every row and every value,
// the two alternating; prints the median seconds of reading each and their
// ratio (processor seconds: the machine is shared), then the same with opening included (the encrypted file pays its
// spin count there, once).
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/write/ChangePassword.h"
#include "jet/write/Writer.h"
#include "bench/jetsql/Timing.h"

namespace {

void makeTable(const std::string& path, int64_t rows) {
    auto db = jet::createDatabase(path);
    {
        jet::WriteTransaction tx(*db);
        jet::TableSpec t;
        t.name = "Bench";
        t.columns = {{"Id", jet::ColumnType::Long, 0, true}, {"Name", jet::ColumnType::Text, 50},
                     {"Qty", jet::ColumnType::Long}, {"Active", jet::ColumnType::Boolean},
                     {"Made", jet::ColumnType::DateTime}};
        tx.createTable(t);
        tx.commit();
    }
    jet::WriteTransaction tx(*db);
    for (int64_t i = 0; i < rows; ++i)
        tx.insertRow("Bench", {std::monostate{}, "Ürün " + std::to_string(i), int32_t((i * 7919) % 100000),
                               i % 3 == 0, jet::DateTime{44927.0 + double(i % 3650) + 0.25}});
    tx.commit();
}

// Marks a Jet 4 file as ACE 12 (version byte and magic).
void markAce(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) std::exit(2);
    std::fseek(f, 4, SEEK_SET);
    std::fwrite("Standard ACE DB", 1, 15, f);
    std::fseek(f, 0x14, SEEK_SET);
    std::fputc(2, f);
    std::fclose(f);
}

struct Timing {
    double open = 0;
    double read = 0;
};

// Opens `path` and reads every value of Bench: the seconds of each step.
Timing readAll(const std::string& path, const std::optional<std::string>& password, uint64_t& values) {
    const double start = benchtiming::processorSeconds();
    auto db = jet::Database::open(path, {jet::OpenMode::ReadOnly, password});
    const double opened = benchtiming::processorSeconds();
    jet::Database::ReadScope scope(*db);
    jet::TableCursor c = db->scan("Bench");
    while (c.next()) values += c.values().size();
    return {opened - start, benchtiming::processorSeconds() - opened};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: jet_bench_encrypted DIR N [ROUNDS]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int64_t rows = std::atoll(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    std::filesystem::create_directories(dir);
    const std::string plain = (dir / "plain.accdb").string(), encrypted = (dir / "agile.accdb").string();
    std::filesystem::remove(plain);
    std::filesystem::remove(encrypted);
    makeTable(plain, rows);
    markAce(plain);
    std::filesystem::copy_file(plain, encrypted);
    jet::changeDatabasePassword(encrypted, {std::nullopt, "bench-Parola1", jet::OfficeScheme::Agile, 100000});

    std::vector<double> plainRead, encryptedRead, plainTotal, encryptedTotal, encryptedOpen;
    uint64_t plainValues = 0, encryptedValues = 0;
    for (int r = 0; r < rounds; ++r) {
        Timing p = readAll(plain, std::nullopt, plainValues);
        Timing e = readAll(encrypted, "bench-Parola1", encryptedValues);
        plainRead.push_back(p.read);
        plainTotal.push_back(p.open + p.read);
        encryptedRead.push_back(e.read);
        encryptedTotal.push_back(e.open + e.read);
        encryptedOpen.push_back(e.open);
    }
    if (plainValues != encryptedValues) {
        std::fprintf(stderr, "the two files gave different values\n");
        return 1;
    }
    const double pr = median(plainRead), er = median(encryptedRead);
    const double pt = median(plainTotal), et = median(encryptedTotal);
    std::printf("read %lld rows: unencrypted %.3f s, Agile AES-256/SHA-512 %.3f s, ratio %.2f (goal <= 1.5)\n",
                static_cast<long long>(rows), pr, er, er / pr);
    std::printf("with opening: unencrypted %.3f s, Agile %.3f s (of which the 100 000 spins of opening %.3f s), "
                "ratio %.2f\n",
                pt, et, median(encryptedOpen), et / pt);
    return 0;
}
