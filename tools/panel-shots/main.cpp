// kavro-panel-shots: takes screenshots of the control panel's windows for
// the README. It runs the real windows over a real workspace, the way
// kavro-panel does, answers the login with the password given in the
// environment variable KAVRO_SHOT_PASSWORD, and saves each window as the X
// server shows it (run it under Xvfb; see scripts/screenshots.sh).
//
//   kavro-panel-shots WORKSPACE_DIR OUTPUT_DIR
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "app/AdminWindowLink.h"
#include "app/LoginCtrlPanelU.h"
#include "app/MainCtrlU.h"
#include "app/Providers.h"
#include "dbadmin/BaglantiAyarU.h"
#include "platform/ui/DisplayLocale.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/RecordingUi.h"
#include "sqlhelpers/FonkDBU.h"

namespace {

void settle(int ms = 300) {
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    while (wait.isActive()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool shoot(QWidget* window, const QString& file) {
    window->raise();
    window->activateWindow();
    settle();
    const QPixmap picture = window->screen()->grabWindow(window->winId());
    if (picture.isNull() || !picture.save(file)) {
        std::fprintf(stderr, "kavro-panel-shots: cannot save %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// The maintenance pages are shown after one of their actions has run: the
// data file described, a query answered, the integrity check done.
void showAnAction(TfrmBaglantiAyar& admin, QWidget* page) {
    if (page == admin.cxTabSheet1) {
        admin.btnAccessBilgi->click();
    } else if (page == admin.tbExtra) {
        admin.mmSqlDbQuery->setPlainText("SELECT SirketAdi, VergiDairesi, KayitTarihi FROM fr_SirketKarti");
        admin.btnSqlDbQueryCalistir->click();
    } else if (page == admin.cxTabSheet2) {
        QEventLoop loop;
        QObject::connect(&admin, &TfrmBaglantiAyar::databaseCheckFinished, &loop, &QEventLoop::quit);
        admin.btnVeriTabaniKontrol->click();
        if (admin.databaseCheckRunning()) loop.exec();
    }
}

// The compact confirmation as the program shows it (Qt's own Yes and No
// buttons, in Turkish), answered No so nothing is compacted.
bool shootConfirmation(TfrmBaglantiAyar& admin, const QString& file) {
    kavro::ui::QtUi real;
    kavro::ui::UiServices* recording = &kavro::ui::services();
    kavro::ui::install(&real);
    bool ok = false;
    QTimer::singleShot(0, &admin, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        ok = shoot(box, file);
        box->button(QMessageBox::No)->click();
    });
    admin.btnSikistirOnar->click();
    kavro::ui::install(recording);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kavro-panel-shots WORKSPACE_DIR OUTPUT_DIR\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    application.setQuitOnLastWindowClosed(false);
    kavro::ui::useTurkishDisplay();
    const QString workspace = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    const QString output = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + "/";
    QDir().mkpath(output);
    const QString password = qEnvironmentVariable("KAVRO_SHOT_PASSWORD");

    kavro::ui::RecordingUi ui;  // no message box may block the shots
    kavro::app::registerProviders();
    frmMainKontrol = new TfrmMainKontrol(workspace + "kavro-panel");
    frmMainKontrol->endProgram = [](int code) {
        std::fprintf(stderr, "kavro-panel-shots: the panel ended with %d\n", code);
        std::exit(1);
    };
    frmBaglantiAyar = new TfrmBaglantiAyar(frmMainKontrol);
    kavro::app::linkAdministrationWindow(*frmBaglantiAyar, *frmMainKontrol);
    frmBaglantiAyar->setDiscovery({"127.0.0.1:1"}, 200);  // loopback only
    frmLogin = new TfrmLogin(frmMainKontrol);
    frmLogin->FormCreate();
    FonkDB = new TFonkDB();
    FonkDB->FormCreate(frmMainKontrol->Bagla_MyConnect);

    bool ok = true;
    QTimer::singleShot(0, frmLogin, [&] {
        frmLogin->EdtUserID->setText(QString::fromStdString(frmMainKontrol->panelConfig().adminUser));
        frmLogin->EdtPassword->setText(password);
        ok = shoot(frmLogin, output + "login.png") && ok;
        frmLogin->btnGiris->click();
        if (frmLogin->isVisible()) {
            std::fprintf(stderr, "kavro-panel-shots: the login was refused (set KAVRO_SHOT_PASSWORD)\n");
            std::exit(1);
        }
    });
    frmMainKontrol->show();
    ok = shoot(frmMainKontrol, output + "panel.png") && ok;

    QTimer::singleShot(0, frmBaglantiAyar, [&] {
        TfrmBaglantiAyar* admin = frmBaglantiAyar;
        QTabWidget* pages = admin->PageControl;
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i)) continue;
            pages->setCurrentIndex(i);
            showAnAction(*admin, pages->widget(i));
            ok = shoot(admin, output + QString("admin-%1.png").arg(i + 1)) && ok;
        }
        ok = shootConfirmation(*admin, output + "confirm.png") && ok;
        admin->reject();
    });
    frmMainKontrol->btnmnu_dbislemler->click();
    for (const QString& message : ui.messages) std::fprintf(stderr, "message: %s\n", qPrintable(message));
    return ok ? 0 : 1;
}
