// Initial values of the process-wide state.
#include <gtest/gtest.h>

#include "app/state/SharedState.h"

TEST(SharedStateTest, StartsEmptyWithAccessKind) {
  resetSharedState();
  EXPECT_EQ(my_DBType, DbtAccess);
  EXPECT_EQ(static_cast<int>(DbtMSSql), 1);
  EXPECT_EQ(static_cast<int>(DbtMySQL), 2);
  EXPECT_FALSE(my_userInfo.isLogin);
  EXPECT_TRUE(my_userInfo.userName.isEmpty());
  EXPECT_TRUE(myConnInfo.Db_Type.isEmpty());
  EXPECT_FALSE(myConnInfo.isClient || myConnInfo.ty_rbTrustedConnection || myConnInfo.ty_rbLoginInfo ||
               myConnInfo.ty_CBInternetSQLAcik);
  EXPECT_TRUE(SQLTabloAdi.isEmpty());
  EXPECT_TRUE(SQLTabloAdi_Main.isEmpty());
}
