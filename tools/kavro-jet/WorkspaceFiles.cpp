#include "tools/kavro-jet/WorkspaceFiles.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace kavro::jettool {

namespace {

using jet::ColumnSpec;
using jet::ColumnType;
using jet::DateTime;
using jet::TableSpec;
using jet::Value;

ColumnSpec autonumber(const char* name) {
    return {name, ColumnType::Long, 0, true, false};
}
ColumnSpec text(const char* name, uint16_t size) {
    return {name, ColumnType::Text, size};
}
ColumnSpec yesNo(const char* name) {
    return {name, ColumnType::Boolean};
}
ColumnSpec of(const char* name, ColumnType type) {
    return {name, type};
}
jet::IndexSpec primaryKey(const char* column) {
    return {"PrimaryKey", {{column, true}}, true, true};
}

TableSpec settingsTable() {
    return {kSettingsTable,
            {autonumber("AyarID"), text("ayarKodu", 20), text("tabloOnEki", 20), text("accDBYolu", 225),
             text("sqlserverName", 100), text("sqldbName", 50), text("sqluserName", 50), text("sqlsifre", 50),
             yesNo("sqlTrustedConnection"), yesNo("sqlLoginInfo"), yesNo("sqlInternetSQLAcik"), text("dbType", 20)},
            {primaryKey("AyarID")}};
}

TableSpec companyTable() {
    return {
        kCompanyTable,
        {autonumber("SirketID"), text("SirketAdi", 225), yesNo("Varsayilan"), yesNo("Silindi"),
         text("VergiDairesi", 50), text("VergiNo", 20), text("Telefon", 20), of("KayitTarihi", ColumnType::DateTime)},
        {primaryKey("SirketID")}};
}

TableSpec periodTable() {
    return {kPeriodTable,
            {autonumber("DonemID"), of("BagliSirketID", ColumnType::Long), yesNo("Varsayilan"), text("DonemKodu", 20),
             yesNo("Silindi"), of("BaslangicTarihi", ColumnType::DateTime), of("BitisTarihi", ColumnType::DateTime)},
            {primaryKey("DonemID"), {"BagliSirketID", {{"BagliSirketID", true}}, false, false}}};
}

TableSpec userTable() {
    return {kUserTable,
            {autonumber("KullaniciID"), text("KullaniciAdi", 150), text("Sifre", 20), text("AdiSoyadi", 100),
             yesNo("admin"), yesNo("aktif"), yesNo("Silindi"), of("Silindi_TarihSaat", ColumnType::DateTime),
             of("Yetki_Json", ColumnType::Memo)},
            {primaryKey("KullaniciID")}};
}

struct DemoCompany {
    const char* name;
    bool isDefault;
    bool deleted;
    const char* taxOffice;
    const char* taxNumber;
    const char* phone;
};

constexpr DemoCompany kCompanies[] = {
    {"Anadolu Ticaret A.Ş.", true, false, "Çankaya", "0680012345", "0312 555 01 01"},
    {"Ege Gıda Sanayi Ltd. Şti.", false, false, "Karşıyaka", "3250098765", "0232 555 02 02"},
    {"Karadeniz İnşaat A.Ş.", false, true, "Ortahisar", "5140045678", "0462 555 03 03"},
    {"Marmara Tekstil Ltd. Şti.", false, false, "Osmangazi", "6110023456", "0224 555 04 04"},
};

struct DemoPeriod {
    int32_t company;  // position in kCompanies, from 1
    int year;
    bool isDefault;
    bool deleted;
};

// Per company the last period listed is its current one.
constexpr DemoPeriod kPeriods[] = {
    {1, 2022, false, true},  {1, 2023, false, false}, {1, 2024, false, false}, {1, 2025, true, false},
    {2, 2024, false, false}, {2, 2025, true, false},  {3, 2023, true, false},  {4, 2025, true, false},
};

// Jet's day number (days since 1899-12-30) of the first of January.
double newYear(int year) {
    int days = 0;
    for (int y = 1900; y < year; ++y) days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    return 2.0 + days;
}

// Creates the file, runs `fill` in one transaction and commits; removes the
// file when anything fails.
template <typename Fill>
void createFile(const std::string& path, const std::string& password, Fill fill) {
    jet::CreateOptions options;
    options.password = password;
    std::unique_ptr<jet::Database> db = jet::createDatabase(path, options);
    try {
        jet::WriteTransaction tx(*db);
        fill(tx);
        tx.commit();
    } catch (...) {
        db.reset();
        std::remove(path.c_str());
        throw;
    }
}

}  // namespace

void createSettingsFile(const std::string& path, const std::string& password) {
    createFile(path, password, [](jet::WriteTransaction& tx) { tx.createTable(settingsTable()); });
}

void createDemoDataFile(const std::string& path, const std::string& password) {
    createFile(path, password, [](jet::WriteTransaction& tx) {
        tx.createTable(companyTable());
        tx.createTable(periodTable());
        tx.createTable(userTable());
        const DateTime registered{newYear(2022) + 9};
        for (const DemoCompany& c : kCompanies)
            tx.insertRow(kCompanyTable, {Value(), std::string(c.name), c.isDefault, c.deleted, std::string(c.taxOffice),
                                         std::string(c.taxNumber), std::string(c.phone), registered});
        for (const DemoPeriod& p : kPeriods)
            tx.insertRow(kPeriodTable, {Value(), p.company, p.isDefault, std::to_string(p.year), p.deleted,
                                        DateTime{newYear(p.year)}, DateTime{newYear(p.year + 1) - 1}});
        // The demo user has no password: the panel's own login does not use
        // this table, and a real one is set by the application.
        tx.insertRow(kUserTable, {Value(), std::string("demo"), Value(), std::string("Demo Kullanıcı"), false, true,
                                  false, Value(), std::string("{\"moduller\":[\"cari\",\"stok\"]}")});
    });
}

}  // namespace kavro::jettool
