// Initial values of the process-wide state, and the reset that restores them.
#include <gtest/gtest.h>

#include <vector>

#include "state/SharedState.h"

namespace {

struct StateCopy {
    tAktifDizin folders;
    tSQLConnInfo connection;
    TDBTipi kind;
    tUserInfo user;
    QString prefix;
    QString mainPrefix;
};

StateCopy copyState() {
    return {my_aktifDizin, myConnInfo, my_DBType, my_userInfo, SQLTabloAdi, SQLTabloAdi_Main};
}

// Taken while the program starts, before any test changes the state (the
// records are constant-initialised, so they hold their values by then).
const StateCopy kAtStart = copyState();

void expectInitial(const StateCopy& s) {
    const tAktifDizin& d = s.folders;
    for (const QString* text : {&d.dir_Root, &d.dir_veri, &d.dir_Yazdir, &d.dir_Skin, &d.dir_userData, &d.dir_userResim,
                                &d.dir_Temp, &d.dir_efatura, &d.dir_iniFile, &d.dir_iniFileMain, &d.dir_Library,
                                &d.dir_Download, &d.dir_appdata, &d.dir_userDataSirket})
        EXPECT_TRUE(text->isEmpty()) << text->toStdString();
    const tSQLConnInfo& c = s.connection;
    for (const QString* text : {&c.ConnString, &c.Db_Type, &c.tabloAdi_Main, &c.tabloAdi_SirketId, &c.tabloAdi_DonemId,
                                &c.tabloAdi_SirketDonem, &c.dbFileName, &c.dbFilePassword, &c.ty_serverName,
                                &c.ty_dbName, &c.ty_userName, &c.ty_passWord})
        EXPECT_TRUE(text->isEmpty()) << text->toStdString();
    EXPECT_FALSE(c.isClient || c.ty_rbTrustedConnection || c.ty_rbLoginInfo || c.ty_CBInternetSQLAcik);
    EXPECT_EQ(s.kind, DbtAccess);
    EXPECT_FALSE(s.user.isLogin);
    EXPECT_TRUE(s.user.userName.isEmpty());
    EXPECT_TRUE(s.prefix.isEmpty());
    EXPECT_TRUE(s.mainPrefix.isEmpty());
}

}  // namespace

TEST(SharedStateTest, StartsEmptyWithAccessKind) {
    EXPECT_EQ(static_cast<int>(DbtMSSql), 1);
    EXPECT_EQ(static_cast<int>(DbtMySQL), 2);
    expectInitial(kAtStart);
}

TEST(SharedStateTest, ResetRestoresTheInitialValues) {
    my_aktifDizin.dir_Root = "/x/";
    myConnInfo.Db_Type = "msSQL";
    myConnInfo.ty_rbLoginInfo = true;
    my_DBType = DbtMySQL;
    my_userInfo.isLogin = true;
    SQLTabloAdi = "fr_1_1_";
    kavro::state::resetSharedState();
    expectInitial(copyState());
}
