#include "state/Workspace.h"

#include <QDir>
#include <QFileInfo>

#include "state/SharedState.h"
#include "platform/os/Executable.h"
#include "platform/os/LibrarySearch.h"

namespace {

// Creates the folder and its missing parents unless a folder (or a link to
// one) is already there. The result is deliberately ignored.
void ensureFolder(const QString& path) {
    if (QFileInfo(path).isDir()) return;
    QDir().mkpath(path);
}

}  // namespace

void setupWorkspaceFolders(const QString& executablePath) {
    my_aktifDizin.dir_Root = QString::fromStdString(kavro::os::folderOf(executablePath.toStdString()));
    my_aktifDizin.dir_veri = my_aktifDizin.dir_Root + "Veri/";
    ensureFolder(my_aktifDizin.dir_veri);
    my_aktifDizin.dir_appdata = my_aktifDizin.dir_Root + "app-data/";
    ensureFolder(my_aktifDizin.dir_appdata);
    my_aktifDizin.dir_Library = my_aktifDizin.dir_appdata + "library/";
    my_aktifDizin.dir_Skin = my_aktifDizin.dir_appdata + "Skin/";
    my_aktifDizin.dir_userData = my_aktifDizin.dir_Root + "user-files/";
    ensureFolder(my_aktifDizin.dir_userData);
    my_aktifDizin.dir_userDataSirket = my_aktifDizin.dir_userData;
    kavro::os::addLibraryFolder(my_aktifDizin.dir_Library.toStdString());
}

void setupWorkspaceFolders() {
    setupWorkspaceFolders(QString::fromStdString(kavro::os::executablePath()));
}
