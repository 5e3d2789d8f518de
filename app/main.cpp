// kavro-panel: the control panel. Works relative to the folder of its
// executable, or on the workspace `--workspace DIR` names.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/AdminWindowLink.h"
#include "app/LoginCtrlPanelU.h"
#include "app/MainCtrlU.h"
#include "app/PanelCommandLine.h"
#include "app/Providers.h"
#include "dbadmin/BaglantiAyarU.h"
#include "platform/ui/DisplayLocale.h"
#include "platform/ui/QtUi.h"
#include "sqlhelpers/FonkDBU.h"

int main(int argc, char** argv) {
    kavro::app::PanelCommandLine commandLine;
    try {
        QStringList arguments;
        for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        commandLine = kavro::app::parsePanelCommandLine(arguments);
    } catch (const kavro::app::UsageError& error) {
        std::fprintf(stderr, "kavro-panel: %s\n%s\n", error.what(), kavro::app::kPanelUsage);
        return 2;
    }

    int qtArgc = argc > 0 ? 1 : 0;  // the program's own name only
    QApplication application(qtArgc, argv);
    // The name titles message boxes; as a display name Qt would also append it
    // to every window title.
    application.setApplicationName("Tamberon Kavro Kontrol Paneli");
    application.setQuitOnLastWindowClosed(false);
    // Turkish dates, numbers and Qt's own buttons and dialogs, whatever the
    // machine's language; without Qt's translations only Qt's texts stay English.
    if (!kavro::ui::useTurkishDisplay())
        std::fprintf(stderr, "kavro-panel: Qt'nin Türkçe çevirileri bulunamadı (qt6-translations-l10n)\n");

    kavro::ui::QtUi ui;
    kavro::ui::install(&ui);
    kavro::app::registerProviders();

    frmMainKontrol = new TfrmMainKontrol(kavro::app::workspaceAnchor(commandLine));
    frmBaglantiAyar = new TfrmBaglantiAyar(frmMainKontrol);
    kavro::app::linkAdministrationWindow(*frmBaglantiAyar, *frmMainKontrol);
    frmBaglantiAyar->setDiscovery(frmMainKontrol->panelConfig().discoveryTargets,
                                  frmMainKontrol->panelConfig().discoveryTimeoutMs);
    frmLogin = new TfrmLogin(frmMainKontrol);
    frmLogin->FormCreate();
    FonkDB = new TFonkDB();
    FonkDB->FormCreate(frmMainKontrol->Bagla_MyConnect);

    QTimer::singleShot(0, frmMainKontrol, [] { frmMainKontrol->show(); });
    const int code = application.exec();
    kavro::ui::install(nullptr);
    return code;
}
