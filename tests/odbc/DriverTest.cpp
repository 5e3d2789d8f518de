// The driver through unixODBC's driver manager, as a C program uses it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "OdbcClient.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "odbc/DriverInfo.h"

namespace {

using odbctest::Connection;
using odbctest::diagnosticOf;
using Rows = std::vector<std::string>;

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("kavro-odbc-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "data.mdb").string();
        jet::createDatabase(path);
        db = std::make_unique<Connection>(connectionString());
        ASSERT_TRUE(db->connected()) << db->failure().message;
    }
    void TearDown() override {
        db.reset();
        std::filesystem::remove_all(dir);
    }
    std::string connectionString() const { return "DRIVER={Kavro Access Driver};DBQ=" + path; }

    // Binds `value` as parameter 1 of a prepared statement and runs it.
    void makeItems() {
        db->run("CREATE TABLE Items (ID COUNTER PRIMARY KEY, Name TEXT(50) NOT NULL, Notes MEMO, Qty LONG, "
                "Small SHORT, Tiny BYTE, Ratio DOUBLE, Price CURRENCY, Made DATETIME, Active YESNO, Tag GUID, "
                "Blob LONGBINARY)");
        db->run("CREATE UNIQUE INDEX ByName ON Items (Name)");
    }

    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<Connection> db;
};

TEST_F(Driver, ConnectionFailuresSayWhy) {
    const std::string protectedPath = (dir / "locked.mdb").string();
    jet::CreateOptions options;
    options.password = "geheim";
    jet::createDatabase(protectedPath, options);
    // An .accdb under Office encryption (Agile AES-256), made by Access.
    const std::string encryptedPath = (dir / "encrypted.accdb").string();
    std::filesystem::copy_file(std::string(KAVRO_SOURCE_DIR) + "/tests/fixtures/jet-encrypted/db2013-enc.accdb",
                               encryptedPath);
    struct Case {
        std::string connection;
        std::string state;  // empty: connects
    } cases[] = {
        {"DRIVER={Kavro Access Driver}", "08001"},
        {"DRIVER={Kavro Access Driver};DBQ=" + (dir / "missing.mdb").string(), "08001"},
        {"DRIVER={Kavro Access Driver};DBQ=" + protectedPath, "28000"},
        {"DRIVER={Kavro Access Driver};DBQ=" + protectedPath + ";PWD=wrong", "28000"},
        {"DRIVER={Kavro Access Driver};DBQ=" + protectedPath + ";PWD={geheim}", ""},
        {"Driver={Kavro Access Driver};DefaultDir=" + dir.string() + ";Dbq=locked.mdb;Pwd=geheim;Exclusive=1;"
         "ExtendedAnsiSQL=1;SomethingElse=x",
         ""},
        {"DRIVER={Kavro Access Driver};DBQ=" + encryptedPath, "28000"},
        {"DRIVER={Kavro Access Driver};DBQ=" + encryptedPath + ";PWD=12345", "28000"},
        {"DRIVER={Kavro Access Driver};DBQ=" + encryptedPath + ";PWD=1234", ""},
    };
    for (const Case& c : cases) {
        Connection attempt(c.connection);
        if (c.state.empty() && attempt.connected() && c.connection.find("encrypted") != std::string::npos) {
            EXPECT_EQ((Rows{"7"}), attempt.rows("SELECT Count(*) FROM Customers"));
        }
        EXPECT_EQ(c.state.empty(), attempt.connected()) << c.connection;
        if (!c.state.empty()) {
            EXPECT_EQ(c.state, attempt.failure().state) << c.connection << ": " << attempt.failure().message;
            EXPECT_EQ(attempt.failure().message.find("geheim"), std::string::npos);
        }
    }
}

TEST_F(Driver, ParametersGoInAndEveryTypeComesBack) {
    makeItems();
    SQLHSTMT stmt = db->statement();
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt,
                                      (SQLCHAR*)"INSERT INTO Items (Name, Notes, Qty, Small, Tiny, Ratio, Price, Made, "
                                                "Active, Tag, Blob) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                      SQL_NTS));
    SQLSMALLINT markers = 0;
    SQLNumParams(stmt, &markers);
    EXPECT_EQ(11, markers);
    // Name as UTF-16, Notes long (20 000 characters) as UTF-8.
    const std::u16string name = u"Şirket ğüşiöç";
    std::vector<SQLWCHAR> wideName(name.begin(), name.end());
    wideName.push_back(0);
    const std::string notes(20000, 'n');
    SQLINTEGER qty = -123456;
    SQLSMALLINT small = -7;
    SQLCHAR tiny = 250;
    double ratio = 0.125;
    const char* price = "1234.5678";
    SQL_TIMESTAMP_STRUCT made{2024, 2, 29, 13, 45, 30, 0};
    SQLCHAR active = 1;
    SQLGUID tag{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    std::vector<uint8_t> blob(20000);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 7);
    SQLLEN nts = SQL_NTS, blobLength = static_cast<SQLLEN>(blob.size()), notesLength = static_cast<SQLLEN>(notes.size());
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 50, 0, wideName.data(), 0, &nts);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, notes.size(), 0, (SQLPOINTER)notes.data(),
                     0, &notesLength);
    SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &qty, 0, nullptr);
    SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &small, 0, nullptr);
    SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_UTINYINT, SQL_TINYINT, 0, 0, &tiny, 0, nullptr);
    SQLBindParameter(stmt, 6, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &ratio, 0, nullptr);
    SQLBindParameter(stmt, 7, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4, (SQLPOINTER)price, 0, &nts);
    SQLBindParameter(stmt, 8, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &made, 0, nullptr);
    SQLBindParameter(stmt, 9, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 0, 0, &active, 0, nullptr);
    SQLBindParameter(stmt, 10, SQL_PARAM_INPUT, SQL_C_GUID, SQL_GUID, 0, 0, &tag, 0, nullptr);
    SQLBindParameter(stmt, 11, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, blob.size(), 0, blob.data(), 0,
                     &blobLength);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    SQLLEN count = 0;
    SQLRowCount(stmt, &count);
    EXPECT_EQ(1, count);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);

    EXPECT_EQ((Rows{"Şirket ğüşiöç|-123456|-7|250|0.125|1234.5678|2024-02-29 13:45:30|1|01020304-0506-0708-090A-0B0C0D0E0F10"}),
              db->rows("SELECT Name, Qty, Small, Tiny, Ratio, Price, Made, Active, Tag FROM Items"));

    stmt = db->statement();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT Name, Notes, Made, Active, Tag, Blob, Price FROM Items", SQL_NTS)));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
    // Text as UTF-16.
    SQLWCHAR wide[64];
    SQLLEN indicator = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 1, SQL_C_WCHAR, wide, sizeof wide, &indicator));
    EXPECT_EQ(static_cast<SQLLEN>(name.size() * sizeof(SQLWCHAR)), indicator);
    EXPECT_EQ(name, std::u16string(wide, wide + name.size()));
    // A long value in pieces: each call says what is left, the last answers SQL_SUCCESS, then SQL_NO_DATA.
    std::string read;
    char piece[1000];
    SQLRETURN r;
    int calls = 0;
    while ((r = SQLGetData(stmt, 2, SQL_C_CHAR, piece, sizeof piece, &indicator)) != SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(r));
        if (calls++ == 0) {
            EXPECT_EQ(20000, indicator);
        }
        read += piece;
    }
    EXPECT_EQ(notes, read);
    EXPECT_EQ(21, calls);
    SQL_TIMESTAMP_STRUCT ts{};
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 3, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator));
    EXPECT_EQ(2024, ts.year);
    EXPECT_EQ(29, ts.day);
    EXPECT_EQ(30, ts.second);
    SQLCHAR bit = 9;
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 4, SQL_C_BIT, &bit, 1, &indicator));
    EXPECT_EQ(1, bit);
    SQLGUID guid{};
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 5, SQL_C_GUID, &guid, sizeof guid, &indicator));
    EXPECT_EQ(0, std::memcmp(&guid, &tag, sizeof guid));
    std::vector<uint8_t> bytes(blob.size());
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 6, SQL_C_BINARY, bytes.data(), static_cast<SQLLEN>(bytes.size()), &indicator));
    EXPECT_EQ(blob, bytes);
    SQL_NUMERIC_STRUCT money{};
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 7, SQL_C_NUMERIC, &money, sizeof money, &indicator));
    EXPECT_EQ(4, money.scale);
    EXPECT_EQ(12345678u, money.val[0] | money.val[1] << 8 | money.val[2] << 16 | money.val[3] << 24);
    EXPECT_EQ(SQL_NO_DATA, SQLGetData(stmt, 1, SQL_C_WCHAR, wide, sizeof wide, &indicator)) << "read already";
    EXPECT_EQ(SQL_NO_DATA, SQLFetch(stmt));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);

    // Conversions ODBC defines, and those that fail as it says.
    stmt = db->statement();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT Name, Price, Qty, Made FROM Items", SQL_NTS)));
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
    SQLINTEGER whole = 0;
    EXPECT_EQ(SQL_ERROR, SQLGetData(stmt, 1, SQL_C_SLONG, &whole, 0, &indicator));
    EXPECT_EQ("22018", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetData(stmt, 2, SQL_C_SLONG, &whole, 0, &indicator));
    EXPECT_EQ(1234, whole);
    EXPECT_EQ("01S07", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    SQLCHAR byte = 0;
    EXPECT_EQ(SQL_ERROR, SQLGetData(stmt, 3, SQL_C_UTINYINT, &byte, 0, &indicator));
    EXPECT_EQ("22003", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    char shortText[8];
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetData(stmt, 4, SQL_C_CHAR, shortText, sizeof shortText, &indicator));
    EXPECT_STREQ("2024-02", shortText);
    EXPECT_EQ(19, indicator);
    EXPECT_EQ("01004", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(Driver, ResultColumnsAreDescribedInAccessTerms) {
    makeItems();
    db->run("INSERT INTO Items (Name) VALUES ('a')");
    SQLHSTMT stmt = db->statement();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT ID, Name, Notes, Price, Count(*) AS N FROM Items GROUP BY ID, Name, Notes, Price", SQL_NTS)))
        << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    struct Expected {
        const char* name;
        SQLSMALLINT type;
        SQLULEN size;
        const char* typeName;
        SQLLEN autoIncrement;
    } expected[] = {{"ID", SQL_INTEGER, 10, "COUNTER", SQL_TRUE},
                    {"Name", SQL_WVARCHAR, 50, "VARCHAR", SQL_FALSE},
                    {"Notes", SQL_WLONGVARCHAR, 1073741823, "LONGCHAR", SQL_FALSE},
                    {"Price", SQL_NUMERIC, 19, "CURRENCY", SQL_FALSE},
                    {"N", SQL_INTEGER, 10, "INTEGER", SQL_FALSE}};
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    ASSERT_EQ(5, count);
    for (SQLUSMALLINT i = 1; i <= 5; ++i) {
        const Expected& e = expected[i - 1];
        SQLCHAR name[64];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(stmt, i, name, sizeof name, &nameLength, &type, &size, &digits, &nullable));
        EXPECT_STREQ(e.name, reinterpret_cast<char*>(name));
        EXPECT_EQ(e.type, type) << e.name;
        EXPECT_EQ(e.size, size) << e.name;
        char typeName[64];
        SQLSMALLINT length = 0;
        SQLColAttribute(stmt, i, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &length, nullptr);
        EXPECT_STREQ(e.typeName, typeName);
        SQLLEN autoIncrement = -1;
        SQLColAttribute(stmt, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoIncrement);
        EXPECT_EQ(e.autoIncrement, autoIncrement) << e.name;
    }
    char table[64];
    SQLColAttribute(stmt, 2, SQL_DESC_BASE_TABLE_NAME, table, sizeof table, nullptr, nullptr);
    EXPECT_STREQ("Items", table);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(Driver, CatalogFunctionsDescribeTheFile) {
    makeItems();
    db->run("CREATE TABLE Orders (OrderID COUNTER PRIMARY KEY, ItemID LONG NOT NULL REFERENCES Items (ID) ON DELETE CASCADE, Amount CURRENCY)");
    db->run("CREATE VIEW BigOrders AS SELECT * FROM Orders WHERE Amount > 100");
    auto answer = [&](auto call) {
        SQLHSTMT stmt = db->statement();
        EXPECT_TRUE(SQL_SUCCEEDED(call(stmt))) << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
        Rows rows = odbctest::fetchAll(stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    };
    EXPECT_EQ((Rows{"NULL|NULL|Items|TABLE|NULL", "NULL|NULL|Orders|TABLE|NULL", "NULL|NULL|BigOrders|VIEW|NULL"}),
              answer([](SQLHSTMT s) { return SQLTables(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"%", SQL_NTS, (SQLCHAR*)"'TABLE','VIEW'", SQL_NTS); }));
    EXPECT_EQ((Rows{"NULL|NULL|Orders|TABLE|NULL"}),
              answer([](SQLHSTMT s) { return SQLTables(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"O_d%", SQL_NTS, nullptr, 0); }));
    const Rows types = answer([](SQLHSTMT s) { return SQLTables(s, (SQLCHAR*)"", 0, (SQLCHAR*)"", 0, (SQLCHAR*)"", 0, (SQLCHAR*)"%", SQL_NTS); });
    EXPECT_EQ(4u, types.size());
    EXPECT_EQ((Rows{"NULL|NULL|Orders|OrderID|4|COUNTER|10|4|0|10|0|NULL|NULL|4|NULL|NULL|1|NO",
                    "NULL|NULL|Orders|ItemID|4|INTEGER|10|4|0|10|0|NULL|NULL|4|NULL|NULL|2|NO",
                    "NULL|NULL|Orders|Amount|2|CURRENCY|19|21|4|10|1|NULL|NULL|2|NULL|NULL|3|YES"}),
              answer([](SQLHSTMT s) { return SQLColumns(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"Orders", SQL_NTS, nullptr, 0); }));
    const Rows key = answer([](SQLHSTMT s) { return SQLPrimaryKeys(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"Items", SQL_NTS); });
    ASSERT_EQ(1u, key.size());
    EXPECT_EQ(0u, key[0].find("NULL|NULL|Items|ID|1|"));
    const Rows foreign = answer([](SQLHSTMT s) {
        return SQLForeignKeys(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"Items", SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
    });
    ASSERT_EQ(1u, foreign.size());
    EXPECT_EQ(0u, foreign[0].find("NULL|NULL|Items|ID|NULL|NULL|Orders|ItemID|1|" + std::to_string(SQL_NO_ACTION) + "|" +
                                  std::to_string(SQL_CASCADE) + "|"))
        << foreign[0];
    const Rows stats = answer([](SQLHSTMT s) {
        return SQLStatistics(s, nullptr, 0, nullptr, 0, (SQLCHAR*)"Items", SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK);
    });
    ASSERT_EQ(3u, stats.size()) << "the table's row, then the two unique indexes by name";
    EXPECT_NE(stats[1].find("|ByName|3|1|Name|A|"), std::string::npos) << stats[1];
    EXPECT_NE(stats[2].find("|3|1|ID|A|"), std::string::npos) << stats[2];
    EXPECT_GE(answer([](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_ALL_TYPES); }).size(), 15u);
    EXPECT_EQ(1u, answer([](SQLHSTMT s) { return SQLGetTypeInfo(s, SQL_GUID); }).size());
}

TEST_F(Driver, ManualCommitGathersStatementsIntoOneTransaction) {
    makeItems();
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(db->handle(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0));
    db->run("INSERT INTO Items (Name) VALUES ('a')");
    db->run("INSERT INTO Items (Name) VALUES ('b')");
    EXPECT_EQ(Rows{"2"}, db->rows("SELECT Count(*) FROM Items"));
    ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, db->handle(), SQL_ROLLBACK));
    EXPECT_EQ(Rows{"0"}, db->rows("SELECT Count(*) FROM Items"));
    db->run("INSERT INTO Items (Name) VALUES ('c')");
    {
        Connection other(connectionString());
        EXPECT_EQ(Rows{"0"}, other.rows("SELECT Count(*) FROM Items")) << "not committed yet";
    }
    ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, db->handle(), SQL_COMMIT));
    Connection other(connectionString());
    EXPECT_EQ(Rows{"c"}, other.rows("SELECT Name FROM Items"));
}

TEST_F(Driver, ArraysOfParametersInsertManyRows) {
    makeItems();
    constexpr size_t kRows = 100;
    std::vector<SQLINTEGER> qty(kRows);
    std::vector<char> names(kRows * 16);
    std::vector<SQLLEN> nameLengths(kRows, SQL_NTS);
    std::vector<SQLUSMALLINT> status(kRows);
    SQLULEN processed = 0;
    for (size_t i = 0; i < kRows; ++i) {
        qty[i] = static_cast<SQLINTEGER>(i);
        std::snprintf(&names[i * 16], 16, "item %03zu", i);
    }
    SQLHSTMT stmt = db->statement();
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)kRows, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 15, 0, names.data(), 16, nameLengths.data());
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, qty.data(), 0, nullptr);
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, (SQLCHAR*)"INSERT INTO Items (Name, Qty) VALUES (?, ?)", SQL_NTS))
        << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    SQLLEN count = 0;
    SQLRowCount(stmt, &count);
    EXPECT_EQ(static_cast<SQLLEN>(kRows), count);
    EXPECT_EQ(kRows, processed);
    for (SQLUSMALLINT s : status) EXPECT_EQ(SQL_PARAM_SUCCESS, s);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(Rows{"100|4950|item 099"}, db->rows("SELECT Count(*), Sum(Qty), Max(Name) FROM Items"));
}

TEST_F(Driver, APreparedStatementRunsAgainWithNewValuesAndAfterTheTableChanged) {
    makeItems();
    char name[16] = {};
    SQLINTEGER qty = 0;
    SQLLEN nameLength = SQL_NTS;
    SQLHSTMT stmt = db->statement();
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO Items (Name, Qty) VALUES (?, ?)", SQL_NTS));
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 15, 0, name, sizeof name, &nameLength);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &qty, 0, nullptr);
    auto insert = [&](const char* text, SQLINTEGER value) {
        std::snprintf(name, sizeof name, "%s", text);
        qty = value;
        return SQLExecute(stmt);
    };
    for (SQLINTEGER i = 0; i < 20; ++i)
        ASSERT_EQ(SQL_SUCCESS, insert(("0" + std::to_string(i)).c_str(), i)) << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    EXPECT_EQ(SQL_ERROR, insert("07", 1)) << "the unique index refuses a second 07";
    EXPECT_EQ("23000", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    EXPECT_EQ((Rows{"20|190|09"}), db->rows("SELECT Count(*), Sum(Qty), Max(Name) FROM Items"));
    EXPECT_EQ((Rows{"010|10"}), db->rows("SELECT Name, Qty FROM Items WHERE Name = '010'")) << "text stays text";

    // Qty made again as text; the prepared statement writes to the new column.
    db->run("ALTER TABLE Items DROP COLUMN Qty");
    db->run("ALTER TABLE Items ADD COLUMN Qty TEXT(10)");
    ASSERT_EQ(SQL_SUCCESS, insert("x", 7)) << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    EXPECT_EQ((Rows{"x|7"}), db->rows("SELECT Name, Qty FROM Items WHERE Qty IS NOT NULL"));
    db->run("DROP TABLE Items");
    EXPECT_EQ(SQL_ERROR, insert("y", 8));
    EXPECT_EQ("42S02", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    makeItems();
    ASSERT_EQ(SQL_SUCCESS, insert("z", 9)) << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    EXPECT_EQ((Rows{"z|9"}), db->rows("SELECT Name, Qty FROM Items"));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(Driver, BlockFetchesAndStaticCursorsScroll) {
    makeItems();
    for (int i = 1; i <= 25; ++i) db->run("INSERT INTO Items (Name, Qty) VALUES ('n" + std::to_string(100 + i) + "', " + std::to_string(i) + ")");
    SQLHSTMT stmt = db->statement();
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)10, 0);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLINTEGER qty[10];
    SQLLEN qtyInd[10];
    char names[10][8];
    SQLLEN nameInd[10];
    SQLBindCol(stmt, 1, SQL_C_SLONG, qty, 0, qtyInd);
    SQLBindCol(stmt, 2, SQL_C_CHAR, names, 8, nameInd);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)"SELECT Qty, Name FROM Items ORDER BY Qty", SQL_NTS)));
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0));
    EXPECT_EQ(10u, fetched);
    EXPECT_EQ(1, qty[0]);
    EXPECT_EQ(10, qty[9]);
    EXPECT_STREQ("n110", names[9]);
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(stmt, SQL_FETCH_LAST, 0));
    EXPECT_EQ(10u, fetched);
    EXPECT_EQ(16, qty[0]);
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 21));
    EXPECT_EQ(5u, fetched);
    EXPECT_EQ(21, qty[0]);
    ASSERT_EQ(SQL_SUCCESS, SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0));
    EXPECT_EQ(11, qty[0]);
    EXPECT_EQ(SQL_NO_DATA, SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 26));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(Driver, DataAtExecutionSendsALongValueInPieces) {
    makeItems();
    SQLHSTMT stmt = db->statement();
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt, (SQLCHAR*)"INSERT INTO Items (Name, Notes) VALUES ('long', ?)", SQL_NTS));
    SQLLEN atExec = SQL_LEN_DATA_AT_EXEC(30000);
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 30000, 0, (SQLPOINTER)1, 0, &atExec);
    ASSERT_EQ(SQL_NEED_DATA, SQLExecute(stmt));
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQL_NEED_DATA, SQLParamData(stmt, &token));
    EXPECT_EQ((SQLPOINTER)1, token);
    const std::string chunk(10000, 'x');
    for (int i = 0; i < 3; ++i) ASSERT_EQ(SQL_SUCCESS, SQLPutData(stmt, (SQLPOINTER)chunk.data(), 10000));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLParamData(stmt, &token))) << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(Rows{"30000"}, db->rows("SELECT Len(Notes) FROM Items"));
}

TEST_F(Driver, FailuresCarryTheirSqlState) {
    makeItems();
    db->run("INSERT INTO Items (Name) VALUES ('a')");
    EXPECT_EQ("42S02", db->failingState("SELECT * FROM Nowhere"));
    EXPECT_EQ("23000", db->failingState("INSERT INTO Items (Name) VALUES ('a')"));
    EXPECT_EQ("42000", db->failingState("SELEKT * FROM Items"));
    SQLHSTMT stmt = db->statement();
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(stmt, (SQLCHAR*)"SELECT * FROM Items WHERE ID = ?", SQL_NTS));
    EXPECT_EQ(SQL_ERROR, SQLExecute(stmt));
    EXPECT_EQ("07002", diagnosticOf(SQL_HANDLE_STMT, stmt).state);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // An UPDATE that touches nothing answers SQL_NO_DATA, as ODBC 3 asks.
    stmt = db->statement();
    EXPECT_EQ(SQL_NO_DATA, SQLExecDirect(stmt, (SQLCHAR*)"UPDATE Items SET Qty = 1 WHERE Name = 'none'", SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(Driver, EscapeSequencesBecomeAccessSql) {
    makeItems();
    db->run("INSERT INTO Items (Name, Qty, Made) VALUES ({fn CONCAT('ab', 'cd')}, {fn MOD(17, 5)}, {ts '2024-05-06 07:08:09.123'})");
    EXPECT_EQ((Rows{"ABCD|2|2024-05-06 07:08:09|5"}),
              db->rows("SELECT {fn UCASE(Name)}, Qty, Made, {fn MONTH(Made)} FROM Items WHERE Made >= {d '2024-05-06'}"));
    SQLCHAR native[200];
    SQLINTEGER length = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLNativeSql(db->handle(), (SQLCHAR*)"SELECT {fn IFNULL(Qty, 0)} FROM {oj Items}", SQL_NTS,
                                        native, sizeof native, &length));
    EXPECT_STREQ("SELECT IIf(IsNull(Qty), 0, Qty) FROM Items", reinterpret_cast<char*>(native));
}

// SQLGetFunctions lists what the library exports, neither more nor less:
// a driver manager hides what is not listed, and calls what is.
TEST(DriverLibrary, ListsExactlyTheFunctionsItExports) {
    void* library = ::dlopen(KAVRO_ODBC_DRIVER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << ::dlerror();
    const struct {
        SQLUSMALLINT id;
        const char* name;
    } functions[] = {
        {SQL_API_SQLALLOCHANDLE, "SQLAllocHandle"}, {SQL_API_SQLBINDCOL, "SQLBindCol"},
        {SQL_API_SQLBINDPARAMETER, "SQLBindParameter"}, {SQL_API_SQLBROWSECONNECT, "SQLBrowseConnect"},
        {SQL_API_SQLBULKOPERATIONS, "SQLBulkOperations"}, {SQL_API_SQLCANCEL, "SQLCancel"},
        {SQL_API_SQLCLOSECURSOR, "SQLCloseCursor"}, {SQL_API_SQLCOLATTRIBUTE, "SQLColAttribute"},
        {SQL_API_SQLCOLUMNPRIVILEGES, "SQLColumnPrivileges"}, {SQL_API_SQLCOLUMNS, "SQLColumns"},
        {SQL_API_SQLCONNECT, "SQLConnect"}, {SQL_API_SQLCOPYDESC, "SQLCopyDesc"},
        {SQL_API_SQLDESCRIBECOL, "SQLDescribeCol"}, {SQL_API_SQLDESCRIBEPARAM, "SQLDescribeParam"},
        {SQL_API_SQLDISCONNECT, "SQLDisconnect"}, {SQL_API_SQLDRIVERCONNECT, "SQLDriverConnect"},
        {SQL_API_SQLENDTRAN, "SQLEndTran"}, {SQL_API_SQLEXECDIRECT, "SQLExecDirect"}, {SQL_API_SQLEXECUTE, "SQLExecute"},
        {SQL_API_SQLEXTENDEDFETCH, "SQLExtendedFetch"}, {SQL_API_SQLFETCH, "SQLFetch"},
        {SQL_API_SQLFETCHSCROLL, "SQLFetchScroll"}, {SQL_API_SQLFOREIGNKEYS, "SQLForeignKeys"},
        {SQL_API_SQLFREEHANDLE, "SQLFreeHandle"}, {SQL_API_SQLFREESTMT, "SQLFreeStmt"},
        {SQL_API_SQLGETCONNECTATTR, "SQLGetConnectAttr"}, {SQL_API_SQLGETCURSORNAME, "SQLGetCursorName"},
        {SQL_API_SQLGETDATA, "SQLGetData"}, {SQL_API_SQLGETDESCFIELD, "SQLGetDescField"},
        {SQL_API_SQLGETDESCREC, "SQLGetDescRec"}, {SQL_API_SQLGETDIAGFIELD, "SQLGetDiagField"},
        {SQL_API_SQLGETDIAGREC, "SQLGetDiagRec"}, {SQL_API_SQLGETENVATTR, "SQLGetEnvAttr"},
        {SQL_API_SQLGETFUNCTIONS, "SQLGetFunctions"}, {SQL_API_SQLGETINFO, "SQLGetInfo"},
        {SQL_API_SQLGETSTMTATTR, "SQLGetStmtAttr"}, {SQL_API_SQLGETTYPEINFO, "SQLGetTypeInfo"},
        {SQL_API_SQLMORERESULTS, "SQLMoreResults"}, {SQL_API_SQLNATIVESQL, "SQLNativeSql"},
        {SQL_API_SQLNUMPARAMS, "SQLNumParams"}, {SQL_API_SQLNUMRESULTCOLS, "SQLNumResultCols"},
        {SQL_API_SQLPARAMDATA, "SQLParamData"}, {SQL_API_SQLPREPARE, "SQLPrepare"},
        {SQL_API_SQLPRIMARYKEYS, "SQLPrimaryKeys"}, {SQL_API_SQLPROCEDURECOLUMNS, "SQLProcedureColumns"},
        {SQL_API_SQLPROCEDURES, "SQLProcedures"}, {SQL_API_SQLPUTDATA, "SQLPutData"}, {SQL_API_SQLROWCOUNT, "SQLRowCount"},
        {SQL_API_SQLSETCONNECTATTR, "SQLSetConnectAttr"}, {SQL_API_SQLSETCURSORNAME, "SQLSetCursorName"},
        {SQL_API_SQLSETDESCFIELD, "SQLSetDescField"}, {SQL_API_SQLSETDESCREC, "SQLSetDescRec"},
        {SQL_API_SQLSETENVATTR, "SQLSetEnvAttr"}, {SQL_API_SQLSETPOS, "SQLSetPos"},
        {SQL_API_SQLSETSTMTATTR, "SQLSetStmtAttr"}, {SQL_API_SQLSPECIALCOLUMNS, "SQLSpecialColumns"},
        {SQL_API_SQLSTATISTICS, "SQLStatistics"}, {SQL_API_SQLTABLEPRIVILEGES, "SQLTablePrivileges"},
        {SQL_API_SQLTABLES, "SQLTables"},
    };
    for (const auto& f : functions) {
        const bool exported = ::dlsym(library, f.name) != nullptr;
        EXPECT_EQ(exported, odbc::implementsFunction(f.id)) << f.name;
    }
    // The wide set is whole: every narrow function that takes or gives text has its W twin.
    for (const char* name : {"SQLColAttribute", "SQLColumns", "SQLConnect", "SQLDescribeCol", "SQLDriverConnect",
                             "SQLExecDirect", "SQLForeignKeys", "SQLGetConnectAttr", "SQLGetCursorName",
                             "SQLGetDiagField", "SQLGetDiagRec", "SQLGetInfo", "SQLGetStmtAttr", "SQLGetTypeInfo",
                             "SQLNativeSql", "SQLPrepare", "SQLPrimaryKeys", "SQLProcedureColumns", "SQLProcedures",
                             "SQLSetConnectAttr", "SQLSetCursorName", "SQLSetStmtAttr", "SQLSpecialColumns",
                             "SQLStatistics", "SQLTables"})
        EXPECT_NE(nullptr, ::dlsym(library, (std::string(name) + "W").c_str())) << name << "W";
    // The engine and SQLite stay inside: a symbol the library uses is found in SQLite's own library.
    Dl_info where{};
    ASSERT_NE(0, ::dladdr(::dlsym(library, "sqlite3_open"), &where));
    EXPECT_EQ(std::string(where.dli_fname).find("kavroodbc"), std::string::npos) << where.dli_fname;
    ::dlclose(library);
}

}  // namespace
