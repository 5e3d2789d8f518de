// Qt's QODBC driver over this driver: a table in a QSqlTableModel, a row
// edited and written back, as a Qt program's data window does it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <filesystem>

#include "OdbcClient.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace {

TEST(Qodbc, EditsARowThroughATableModel) {
    int argc = 1;
    char name[] = "qodbc_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    odbctest::useBuiltDriver();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kavro-qodbc-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "firm.mdb").string();
    jet::createDatabase(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "firm");
        db.setDatabaseName(QString::fromStdString("DRIVER={Kavro Access Driver};DBQ=" + path));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE Firms (ID COUNTER PRIMARY KEY, Name TEXT(40), Balance CURRENCY)"))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare("INSERT INTO Firms (Name, Balance) VALUES (?, ?)"));
        for (const auto& [firm, balance] : {std::pair{"Ege Mermer", 10.5}, std::pair{"Kavro Yazılım", 20.25}}) {
            q.addBindValue(QString::fromUtf8(firm));
            q.addBindValue(balance);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        EXPECT_TRUE(db.tables().contains("Firms"));
        EXPECT_EQ("ID", db.primaryIndex("Firms").fieldName(0).toStdString());

        QSqlTableModel model(nullptr, db);
        model.setTable("Firms");
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        model.setSort(0, Qt::AscendingOrder);
        ASSERT_TRUE(model.select()) << model.lastError().text().toStdString();
        ASSERT_EQ(2, model.rowCount());
        EXPECT_EQ(QString::fromUtf8("Kavro Yazılım"), model.data(model.index(1, 1)).toString());
        ASSERT_TRUE(model.setData(model.index(1, 1), QString::fromUtf8("Kavro Yazılım A.Ş.")));
        ASSERT_TRUE(model.submitAll()) << model.lastError().text().toStdString();

        QSqlQuery check(db);
        ASSERT_TRUE(check.exec("SELECT Name, Balance FROM Firms WHERE ID = 2"));
        ASSERT_TRUE(check.next());
        EXPECT_EQ(QString::fromUtf8("Kavro Yazılım A.Ş."), check.value(0).toString());
        EXPECT_DOUBLE_EQ(20.25, check.value(1).toDouble());
        db.close();
    }
    QSqlDatabase::removeDatabase("firm");
    std::filesystem::remove_all(dir);
}

}  // namespace
