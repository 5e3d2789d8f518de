// The control panel's start on a large data file.
//
//   bench_panel make DIR   makes a workspace in DIR: a panel configuration
//                          with a bench administrator, an empty settings
//                          file, and a data file of 10 000 companies and
//                          100 000 periods (index on BagliSirketID)
//   bench_panel show DIR   creates the panel's windows over DIR, answers
//                          the login at once and prints the milliseconds
//                          from the start of the show sequence to the filled
//                          grid, the part of it spent checking the password
//                          (a salted slow hash, slow on purpose), and the
//                          process's peak resident size in MB
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

#include "app/LoginCtrlPanelU.h"
#include "app/MainCtrlU.h"
#include "app/Providers.h"
#include "config/PanelConfig.h"
#include "widgets/PropertyGrid.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "platform/ui/RecordingUi.h"
#include "sqlhelpers/FonkDBU.h"

namespace {

const char* kUser = "bench";
const char* kPassword = "bench-password";
const char* kDataPassword = "bench-data";
const char* kSettingsPassword = "bench-settings";
constexpr int kCompanies = 10000;
constexpr int kPeriodsPerCompany = 10;

jet::ColumnSpec column(const char* name, jet::ColumnType type, uint16_t size = 0, bool autonumber = false) {
    jet::ColumnSpec c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.autonumber = autonumber;
    return c;
}

jet::IndexSpec primaryKey(const char* column) {
    jet::IndexSpec index;
    index.name = "PrimaryKey";
    index.columns = {{column, true}};
    index.unique = true;
    index.primary = true;
    return index;
}

void makeSettingsFile(const std::string& path) {
    jet::CreateOptions options;
    options.password = kSettingsPassword;
    auto db = jet::createDatabase(path, options);
    jet::TableSpec definition;
    definition.name = "BaglantiAyar";
    definition.columns = {
        column("AyarID", jet::ColumnType::Long, 0, true),         column("ayarKodu", jet::ColumnType::Text, 20),
        column("tabloOnEki", jet::ColumnType::Text, 20),          column("accDBYolu", jet::ColumnType::Text, 225),
        column("sqlserverName", jet::ColumnType::Text, 100),      column("sqldbName", jet::ColumnType::Text, 50),
        column("sqluserName", jet::ColumnType::Text, 50),         column("sqlsifre", jet::ColumnType::Text, 50),
        column("sqlTrustedConnection", jet::ColumnType::Boolean), column("sqlLoginInfo", jet::ColumnType::Boolean),
        column("sqlInternetSQLAcik", jet::ColumnType::Boolean),   column("dbType", jet::ColumnType::Text, 20)};
    definition.indexes = {primaryKey("AyarID")};
    jet::WriteTransaction tx(*db);
    tx.createTable(definition);
    tx.commit();
}

void makeDataFile(const std::string& path) {
    jet::CreateOptions options;
    options.password = kDataPassword;
    auto db = jet::createDatabase(path, options);
    jet::TableSpec companies;
    companies.name = "fr_SirketKarti";
    companies.columns = {column("SirketID", jet::ColumnType::Long, 0, true),
                         column("SirketAdi", jet::ColumnType::Text, 225),
                         column("Varsayilan", jet::ColumnType::Boolean), column("Silindi", jet::ColumnType::Boolean)};
    companies.indexes = {primaryKey("SirketID")};
    jet::TableSpec periods;
    periods.name = "fr_SirketDonem";
    periods.columns = {column("DonemID", jet::ColumnType::Long, 0, true),
                       column("BagliSirketID", jet::ColumnType::Long), column("Varsayilan", jet::ColumnType::Boolean),
                       column("DonemKodu", jet::ColumnType::Text, 20), column("Silindi", jet::ColumnType::Boolean)};
    jet::IndexSpec byCompany;
    byCompany.name = "BagliSirketID";
    byCompany.columns = {{"BagliSirketID", true}};
    periods.indexes = {primaryKey("DonemID"), byCompany};

    jet::WriteTransaction tx(*db);
    tx.createTable(companies);
    tx.createTable(periods);
    const int defaultCompany = kCompanies / 2;
    for (int c = 1; c <= kCompanies; ++c) {
        tx.insertRow("fr_SirketKarti",
                     {jet::Value{}, std::string("Şirket ") + std::to_string(c), c == defaultCompany, c % 97 == 0});
        for (int p = 0; p < kPeriodsPerCompany; ++p) {
            tx.insertRow("fr_SirketDonem",
                         {jet::Value{}, int32_t(c), p == kPeriodsPerCompany - 1, std::to_string(2015 + p), p == 3});
        }
    }
    tx.commit();
}

int make(const QString& dir) {
    QDir().mkpath(dir + "/Veri");
    QDir().mkpath(dir + "/app-data/Skin");
    kavro::config::PanelConfig config;
    config.dataFilePassword = kDataPassword;
    config.settingsFilePassword = kSettingsPassword;
    config.adminUser = kUser;
    config.adminPasswordHash = kavro::config::hashPassword(kPassword);
    kavro::config::savePanelConfig(config, (dir + "/app-data/kavro-panel.conf").toStdString());
    QFile::copy(QStringLiteral(KAVRO_SOURCE_DIR "/app/skin/cxskin-default.skinres"),
                dir + "/app-data/Skin/cxskin-default.skinres");
    makeSettingsFile((dir + "/Veri/frm_ayar.fdb").toStdString());
    makeDataFile((dir + "/Veri/kavroData.fdb").toStdString());
    return 0;
}

long peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int show(const QString& dir) {
    kavro::ui::RecordingUi ui;
    kavro::app::registerProviders();
    frmMainKontrol = new TfrmMainKontrol(dir + "/kavro-panel");
    frmMainKontrol->endProgram = [](int code) {
        std::fprintf(stderr, "bench_panel: the panel ended with %d\n", code);
        std::exit(1);
    };
    frmLogin = new TfrmLogin(frmMainKontrol);
    frmLogin->FormCreate();
    FonkDB = new TFonkDB();
    FonkDB->FormCreate(frmMainKontrol->Bagla_MyConnect);
    double loginMs = 0;
    QTimer::singleShot(0, frmLogin, [&loginMs] {
        frmLogin->EdtUserID->setText(kUser);
        frmLogin->EdtPassword->setText(kPassword);
        QElapsedTimer check;
        check.start();
        frmLogin->btnGiris->click();
        loginMs = check.nsecsElapsed() / 1e6;
    });
    QElapsedTimer clock;
    clock.start();
    frmMainKontrol->show();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!ui.messages.isEmpty()) {
        std::fprintf(stderr, "bench_panel: %s\n", qPrintable(ui.messages.join("; ")));
        return 1;
    }
    std::printf("show_ms %.1f\nlogin_check_ms %.1f\npeak_rss_mb %ld\ngrid %s\n", ms, loginMs, peakResidentMb(),
                qPrintable(frmMainKontrol->insp_TableAdi->value()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_panel make|show DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const QString what = argv[1];
    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    try {
        if (what == "make") return make(dir);
        if (what == "show") return show(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_panel: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_panel make|show DIR\n");
    return 2;
}
