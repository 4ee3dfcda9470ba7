#include "CSQLiteBuffer.h"
#include "CSQLiteDB.h"
#include "CSQLiteException.h"
#include "CSQLiteTransaction.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A database of the test's home with one small table.
struct Db {
    Db()
    {
        db.open(file);
        db.execDML("CREATE TABLE t(id INTEGER, name TEXT);");
    }
    std::filesystem::path file = qvrtest::currentHome().tmp() / "layer.db";
    CSQLiteDB db;
};

// The exception an action throws; code -1 and no text when it throws none.
CSQLiteException thrown(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CSQLiteException& e) {
        return e;
    }
    return CSQLiteException(-1, "");
}

} // namespace

TEST(SQLiteLayer, EdgesOfQueriesTablesAndStatementsThrowTheLayersTexts)
{
    Db d;
    struct Case {
        const char* name;
        std::function<void()> action;
        int code;
        std::string text;
    } cases[] = {
        {"scalar over no row", [&] { d.db.execScalar("SELECT id FROM t"); }, 1001,
         "Query has no return data"},
        {"table row 0 of none", [&] { d.db.getTable("SELECT * FROM t").setRow(0); }, 1001,
         "Invalid row index"},
        {"table column of another case",
         [&] {
             d.db.execDML("INSERT INTO t VALUES (1, 'a');");
             d.db.getTable("SELECT DATE('now') AS date").fieldValue(std::string("Date"));
         },
         1001, "Field name not found"},
        {"query column of another case",
         [&] { d.db.execQuery("SELECT id AS date FROM t").fieldIndex("Date"); }, 1001,
         "Field name not found"},
        {"query column out of range", [&] { d.db.execQuery("SELECT id FROM t").fieldValue(1); }, 1001,
         "Field Index is invalid"},
        {"moved-from statement",
         [&] {
             CSQLiteStatement s = d.db.compileStatement("SELECT id FROM t");
             CSQLiteStatement other = std::move(s);
             s.execQuery();
         },
         1001, "Statement pointer is null"},
        {"closed connection",
         [&] {
             CSQLiteDB closed;
             closed.execDML("SELECT 1");
         },
         1001, "Database is not open"},
        {"bad SQL", [&] { d.db.execDML("SELEKT 1"); }, 1, "SQLITE_ERROR"},
    };
    for (const Case& c : cases) {
        const CSQLiteException e = thrown(c.action);
        EXPECT_EQ(e.errorCode(), c.code) << c.name;
        EXPECT_NE(e.errorMessage().find(c.text), std::string::npos) << c.name << ": " << e.errorMessage();
    }
    // A query without a row is at its end at once and still has the statement's columns.
    CSQLiteQuery q = d.db.execQuery("SELECT id, name FROM t WHERE id = 99");
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.numFields(), 2);
    EXPECT_EQ(d.db.getTable("SELECT * FROM t WHERE id = 99").numRows(), 0);
    EXPECT_EQ(CSQLiteException(26, "").errorMessage(), "Error Code : [26]: UNIDENTIFIED ERROR");
    EXPECT_STREQ(CSQLiteException::errorCodeAsString(101), "SQLITE_DONE");
    EXPECT_STREQ(CSQLiteException::errorCodeAsString(1001), "CODE ERROR");
}

TEST(SQLiteLayer, TextsGoInAsUtf8AndQuotingKeepsThemTexts)
{
    Db d;
    const std::wstring name = L"Drucker \u00e4\u00f6 \u65e5\u672c \U0001F5A8 'quoted' \"twice\"";
    CSQLiteStatement s = d.db.compileStatement("INSERT INTO t VALUES (?, ?);");
    s.bind(1, 1);
    s.bind(2, std::wstring_view(name));
    EXPECT_EQ(s.execDML(), 1);
    CSQLiteBuffer sql;
    sql.format("SELECT count(*) FROM t WHERE name=%Q", "x' OR '1'='1");
    EXPECT_EQ(d.db.execScalar(sql.text()), 0);
    CSQLiteQuery q = d.db.execQuery("SELECT name FROM t");
    EXPECT_EQ(q.getStringField("name"),
              "Drucker \xc3\xa4\xc3\xb6 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x96\xa8 'quoted' \"twice\"");
    EXPECT_TRUE(d.db.tableExists("t"));
    EXPECT_FALSE(d.db.tableExists("t' OR '1'='1"));
}

TEST(SQLiteLayer, ASecondConnectionIsBusyWhileTheFirstWritesAndNothingIsHalfDone)
{
    Db d;
    CSQLiteDB second;
    second.open(d.file);
    second.setBusyTimeout(50);
    {
        CSQLiteTransaction t(d.db);
        d.db.execDML("INSERT INTO t VALUES (1, 'one');");
        const CSQLiteException e = thrown([&] { second.execDML("INSERT INTO t VALUES (2, 'two');"); });
        EXPECT_EQ(e.errorCode(), 5);
        EXPECT_NE(e.errorMessage().find("SQLITE_BUSY"), std::string::npos) << e.errorMessage();
        // Ends without a commit: rolled back.
    }
    EXPECT_EQ(second.execScalar("SELECT count(*) FROM t"), 0);
    {
        CSQLiteTransaction t(d.db);
        d.db.execDML("INSERT INTO t VALUES (3, 'three');");
        t.commit();
    }
    EXPECT_EQ(second.execScalar("SELECT count(*) FROM t"), 1);
    EXPECT_TRUE(second.close());
}
