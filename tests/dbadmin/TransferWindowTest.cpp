// The administration window's transfer of the data file into the SQL Server
// database it names, against the fake TDS server: asked first, asked again
// before tables are replaced, statements sent, verification logged.
#include <QPushButton>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "tests/dbadmin/WindowFixture.h"

using namespace dbadmintest;
using kavro::fake::Reply;
using kavro::ui::Answer;
using kavro::ui::Icon;

namespace {

class TransferWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        dataFile = tmp.path() + "/kavroData.fdb";
        {
            auto db = jet::createDatabase(dataFile.toStdString(), {std::string("Qw7Rb2Lx5Hn8Zc4")});
            jet::WriteTransaction t(*db);
            jet::TableSpec companies{"fr_SirketKarti", {}, {}};
            companies.columns = {{"SirketID", jet::ColumnType::Long, 0, true},
                                 {"SirketAdi", jet::ColumnType::Text, 80}};
            companies.indexes = {{"PrimaryKey", {{"SirketID"}}, true, true}};
            t.createTable(companies);
            t.commit();
        }
        window->setMaintenanceTargets([this] {
            kavro::dbadmin::MaintenanceTargets targets;
            targets.dataFile = dataFile;
            targets.dataPassword = "Qw7Rb2Lx5Hn8Zc4";
            return targets;
        });
        useFakeServer();
        server.answer("SELECT DB_NAME()", Reply::rows(kavro::fake::textColumn("", {"kavro_Data"})));
        window->edt_DatabaseName->setText("kavro_Data");
    }
    std::size_t created() const { return server.countBatches("CREATE TABLE [fr_SirketKarti]"); }
    QString dataFile;
};

TEST_F(TransferWindow, AskedFirstItCopiesTheFileAndLogsTheVerification) {
    window->btnVeriAktar->click();
    ASSERT_EQ(ui.confirmations.size(), 1);
    EXPECT_TRUE(ui.confirmations[0].contains("kavro_Data veri tabanına aktarılacak"))
        << ui.confirmations[0].toStdString();
    EXPECT_EQ(created(), 1u);
    EXPECT_EQ(server.logins().back().database, "kavro_Data");
    const QString log = window->logLines().join('\n');
    EXPECT_TRUE(log.contains("DOĞRULAMA : fr_SirketKarti: 0 rows")) << log.toStdString();
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("VERİ AKTARIMI TAMAMLANDI : 1 tablo, 0 satır"));
}

TEST_F(TransferWindow, ANoChangesNothingAndTakenTablesAreReplacedOnlyWhenAllowed) {
    ui.answers = {Answer::No};
    window->btnVeriAktar->click();
    EXPECT_EQ(server.logins().size(), 0u);

    server.answer("FROM sys.tables", Reply::rows(kavro::fake::textColumn("name", {"fr_SirketKarti"})));
    ui.answers = {Answer::Yes, Answer::No};
    window->btnVeriAktar->click();
    ASSERT_EQ(ui.confirmationIcons.size(), 3u);
    EXPECT_EQ(ui.confirmationIcons[2], Icon::Error);
    EXPECT_EQ(created(), 0u);
    EXPECT_EQ(server.countBatches("sp_rename"), 0u);

    ui.answers = {Answer::Yes, Answer::Yes};
    window->btnVeriAktar->click();
    EXPECT_EQ(server.countBatches("EXEC sp_rename N'fr_SirketKarti', N'fr_SirketKarti_kavro_replaced'"), 1u);
    EXPECT_EQ(created(), 1u);
    EXPECT_EQ(server.countBatches("DROP TABLE [fr_SirketKarti_kavro_replaced]"), 1u);
}

}  // namespace
