// Folder set-up from the executable's own path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "state/SharedState.h"
#include "state/Workspace.h"
#include "platform/os/Executable.h"
#include "platform/os/LibrarySearch.h"

namespace {

QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavro::state::resetSharedState();
        kavro::os::clearLibraryFolders();
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/install/bin/";
    }
    QTemporaryDir tmp;
    QString root;
};

TEST_F(WorkspaceTest, EmptyFolderGetsExactlyTheThreeFolders) {
    QDir().mkpath(root);
    setupWorkspaceFolders(root + "kavro-panel");

    EXPECT_EQ(entriesOf(root), (QStringList{"Veri", "app-data", "user-files"}));
    EXPECT_TRUE(entriesOf(root + "app-data").isEmpty()) << "library/ and Skin/ must not be created";

    EXPECT_EQ(my_aktifDizin.dir_Root, root);
    EXPECT_EQ(my_aktifDizin.dir_veri, root + "Veri/");
    EXPECT_EQ(my_aktifDizin.dir_appdata, root + "app-data/");
    EXPECT_EQ(my_aktifDizin.dir_Library, root + "app-data/library/");
    EXPECT_EQ(my_aktifDizin.dir_Skin, root + "app-data/Skin/");
    EXPECT_EQ(my_aktifDizin.dir_userData, root + "user-files/");
    EXPECT_EQ(my_aktifDizin.dir_userDataSirket, my_aktifDizin.dir_userData);
    for (const QString* unset :
         {&my_aktifDizin.dir_Yazdir, &my_aktifDizin.dir_userResim, &my_aktifDizin.dir_Temp, &my_aktifDizin.dir_efatura,
          &my_aktifDizin.dir_iniFile, &my_aktifDizin.dir_iniFileMain, &my_aktifDizin.dir_Download}) {
        EXPECT_TRUE(unset->isEmpty());
    }
}

TEST_F(WorkspaceTest, MissingParentsAreCreated) {
    // The executable's folder itself does not exist yet: the three folders and
    // their parents are made all the same.
    setupWorkspaceFolders(root + "kavro-panel");
    EXPECT_TRUE(QFileInfo(root + "Veri").isDir());
    EXPECT_TRUE(QFileInfo(root + "user-files").isDir());
}

TEST_F(WorkspaceTest, ExistingWorkspaceIsLeftAsItIs) {
    QDir().mkpath(root + "Veri");
    QDir().mkpath(root + "app-data/Skin");
    QDir().mkpath(root + "user-files");
    QFile marker(root + "Veri/frm_ayar.fdb");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("x");
    marker.close();
    const auto before = QFileInfo(root + "Veri").lastModified();

    setupWorkspaceFolders(root + "kavro-panel");

    EXPECT_EQ(entriesOf(root), (QStringList{"Veri", "app-data", "user-files"}));
    EXPECT_EQ(entriesOf(root + "Veri"), QStringList{"frm_ayar.fdb"});
    EXPECT_EQ(entriesOf(root + "app-data"), QStringList{"Skin"});
    EXPECT_EQ(QFileInfo(root + "Veri").lastModified(), before);
}

TEST_F(WorkspaceTest, LinkToAFolderCountsAsTheFolder) {
    QDir().mkpath(root);
    QDir().mkpath(tmp.path() + "/elsewhere");
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", root + "Veri"));
    setupWorkspaceFolders(root + "kavro-panel");
    EXPECT_TRUE(QFileInfo(root + "Veri").isSymLink());
}

TEST_F(WorkspaceTest, AFileInTheWayIsNotReported) {
    QDir().mkpath(root);
    QFile blocker(root + "Veri");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(setupWorkspaceFolders(root + "kavro-panel"));
    EXPECT_TRUE(QFileInfo(root + "app-data").isDir()) << "the start goes on past the failed folder";
    EXPECT_EQ(my_aktifDizin.dir_veri, root + "Veri/");
}

TEST_F(WorkspaceTest, LibraryFolderIsSearchedFirst) {
    QDir().mkpath(root + "app-data/library");
    QFile lib(root + "app-data/library/libexample.so");
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    lib.close();

    setupWorkspaceFolders(root + "kavro-panel");

    ASSERT_FALSE(kavro::os::libraryFolders().empty());
    EXPECT_EQ(kavro::os::libraryFolders().front(), (root + "app-data/library/").toStdString());
    EXPECT_EQ(kavro::os::resolveLibrary("libexample.so"), (root + "app-data/library/libexample.so").toStdString());
    EXPECT_EQ(kavro::os::resolveLibrary("libmissing.so"), "libmissing.so");
}

TEST(ExecutableTest, PathIsTheRunningProgramNotTheWorkingDirectory) {
    const QString before = QDir::currentPath();
    QDir::setCurrent("/");
    const std::string path = kavro::os::executablePath();
    QDir::setCurrent(before);
    EXPECT_TRUE(path.ends_with("/app_state_test")) << path;
    EXPECT_EQ(kavro::os::folderOf(path) + "app_state_test", path);
    EXPECT_EQ(kavro::os::folderOf("no-slash"), "");
}

}  // namespace
