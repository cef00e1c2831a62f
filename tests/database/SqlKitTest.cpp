// The SQL client kit: transactions opened lazily, values always bound, fields from 1, the
// exception's code and text, and the statement cache.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "DatabaseTestSupport.h"
#include "database/SqlCommand.h"
#include "database/SqlConnection.h"
#include "database/SqlException.h"

namespace {

using testsupport::Sqlite3Output;

// Each test gets a fresh kit.sqlite with table T. The declared type SQLITE_BLOB contains "BLOB",
// so column C has blob affinity. Query goes through the separate sqlite3 program, so it sees only
// committed data.
class SqlKitTest : public dbtest::DatabaseTest {
 protected:
  void SetUp() override {
    m_path = Written("kit.sqlite");
    m_connection.Connect(m_path);
    // With autocommit off, the first statement opens a transaction that lasts until Commit or
    // Rollback.
    m_connection.SetAutoCommit(false);
    SqlCommand create(m_connection, "CREATE TABLE T (A INTEGER, B TEXT, C SQLITE_BLOB, D REAL);");
    create.Execute();
    m_connection.Commit();
  }

  // The single value of a query, as the sqlite3 command prints it.
  std::string Query(const std::string& sql) { return Sqlite3Output(m_path, sql); }

  std::string m_path;
  SqlConnection m_connection;
};

TEST_F(SqlKitTest, StatementsWaitInAnOpenTransactionUntilCommit) {
  EXPECT_FALSE(m_connection.InTransaction());
  SqlCommand insert(m_connection, "INSERT INTO T (A, B, C, D) VALUES (:1, :2, :3, :4);");
  // Each Bind call fills the next placeholder in order: :1, then :2, and so on. The hex value 78
  // read below is the byte 'x'.
  insert.BindInt32(1);
  insert.BindText("one");
  insert.BindBlob("x", 1);
  insert.BindDouble(0.5);
  insert.Execute();
  EXPECT_TRUE(m_connection.InTransaction());
  // The uncommitted row is not visible outside this connection.
  EXPECT_EQ(Query("SELECT count(*) FROM T;"), "0\n");
  m_connection.Commit();
  EXPECT_FALSE(m_connection.InTransaction());
  EXPECT_EQ(Query("SELECT A, B, hex(C), D FROM T;"), "1|one|78|0.5\n");

  // Commit and rollback without an open transaction change nothing.
  m_connection.Commit();
  m_connection.Rollback();

  // After Execute, binding starts again at :1, so the same command can be reused.
  insert.BindInt32(2);
  insert.BindText("two");
  insert.BindBlob("y", 1);
  insert.BindDouble(1.5);
  insert.Execute();
  m_connection.Rollback();
  EXPECT_EQ(Query("SELECT count(*) FROM T;"), "1\n");
}

TEST_F(SqlKitTest, ValuesAreBoundNeverFormattedIntoTheText) {
  // This text looks like SQL that would end the statement and drop T. It is stored and matched as
  // a plain value, and the table survives.
  const std::string hostile = "x'); DROP TABLE T; --";
  {
    SqlCommand insert(m_connection, "INSERT INTO T (A, B, C, D) VALUES (:1, :2, :3, :4);");
    insert.BindInt32(7);
    insert.BindText(hostile);
    // A null pointer with length zero is accepted as a blob.
    insert.BindBlob(nullptr, 0);
    insert.BindDouble(0);
    insert.Execute();
  }
  m_connection.Commit();
  SqlCommand select(m_connection, "SELECT B FROM T WHERE B=:1;");
  select.BindText(hostile);
  select.Execute();
  ASSERT_TRUE(select.FetchNext());
  EXPECT_EQ(select.Field(1).AsText(), hostile);
  EXPECT_FALSE(select.FetchNext());
}

// An empty UTF-16 text and an empty span are stored as zero-length text and blob, not NULL, as
// typeof shows.
TEST_F(SqlKitTest, EmptyTextsAndBlobsAreStoredEmptyNotNull) {
  {
    SqlCommand insert(m_connection, "INSERT INTO T (A, B, C, D) VALUES (:1, :2, :3, :4);");
    insert.BindInt32(1);
    insert.BindText16(u"");
    insert.BindBlob(std::span<const uint8_t>());
    insert.BindDouble(0);
    insert.Execute();
  }
  m_connection.Commit();
  EXPECT_EQ(Query("SELECT typeof(B), length(B), typeof(C), length(C) FROM T;"), "text|0|blob|0\n");
}

TEST_F(SqlKitTest, FieldsAreNumberedFromOneAndReadInEveryType) {
  // In UTF-8, é is C3A9, t is 74, the space is 20 and 漢 is E6BCA2, which gives the hex checked
  // below.
  const std::u16string text = u"\u00e9t\u00e9 \u6f22";  // stored as UTF-8
  // A 3 MiB blob shows large values are read back whole; i * 7 cut to a byte fills it with
  // changing values.
  std::vector<uint8_t> large(3 * 1024 * 1024);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  {
    SqlCommand insert(m_connection, "INSERT INTO T (A, B, C, D) VALUES (:1, :2, :3, :4);");
    insert.BindInt64(int64_t{1} << 40);
    insert.BindText16(text);
    insert.BindBlob(large);
    insert.BindDouble(-2.25);
    insert.Execute();
  }
  m_connection.Commit();
  EXPECT_EQ(Query("SELECT hex(B) FROM T;"), "C3A974C3A920E6BCA2\n");

  SqlCommand select(m_connection, "SELECT A, B, C, D FROM T;");
  select.Execute();
  EXPECT_TRUE(select.IsResultSet());
  EXPECT_EQ(select.FieldCount(), 4);
  ASSERT_TRUE(select.FetchNext());
  EXPECT_EQ(select.Field(1).AsInt64(), int64_t{1} << 40);
  EXPECT_EQ(select.Field(2).AsText16(), text);
  EXPECT_EQ(select.Field(3).AsBytes(), large);
  EXPECT_EQ(select.Field(4).AsDouble(), -2.25);
  // Fields run from 1 to FieldCount(), so both 0 and 5 throw.
  EXPECT_THROW(select.Field(0), SqlException);
  EXPECT_THROW(select.Field(5), SqlException);
  EXPECT_FALSE(select.FetchNext());
}

TEST_F(SqlKitTest, ExceptionsCarryThePrimaryCodeAndSqliteText) {
  struct Case {
    const char* text;
    int code;
    const char* message;
  };
  // The last three cases are refused by the kit itself with SQLITE_MISUSE: an anonymous ?,
  // numbering that does not start at :1, and a second statement.
  const Case cases[] = {
      {"SELECT * FROM Missing;", SQLITE_ERROR, "no such table: Missing"},
      {"SELECT A FROM T WHERE A=?;", SQLITE_MISUSE, "Placeholders must be numbered :1 to :n."},
      {"SELECT A FROM T WHERE A=:2;", SQLITE_MISUSE, "Placeholders must be numbered :1 to :n."},
      {"SELECT 1; DROP TABLE T;", SQLITE_MISUSE, "Command text holds more than one statement."},
  };
  for (const Case& c : cases) {
    try {
      SqlCommand command(m_connection, c.text);
      command.Execute();
      ADD_FAILURE() << c.text;
    } catch (const SqlException& error) {
      EXPECT_EQ(error.NativeError(), c.code) << c.text;
      EXPECT_EQ(error.ErrText(), c.message) << c.text;
    }
  }

  SqlCommand create(m_connection, "CREATE TABLE U (K INTEGER PRIMARY KEY);");
  create.Execute();
  SqlCommand insert(m_connection, "INSERT INTO U (K) VALUES (:1);");
  insert.BindInt32(1);
  insert.Execute();
  insert.BindInt32(1);
  try {
    insert.Execute();
    ADD_FAILURE();
  } catch (const SqlException& error) {
    EXPECT_EQ(error.NativeError(), SQLITE_CONSTRAINT);  // primary code, not the extended one
    EXPECT_EQ(error.ErrText(), "UNIQUE constraint failed: U.K");
  }
  // The rollback also drops U and its row, since they were made inside the open transaction.
  m_connection.Rollback();
}

TEST_F(SqlKitTest, EveryPlaceholderMustBeBoundExactlyOnce) {
  SqlCommand insert(m_connection, "INSERT INTO T (A, B) VALUES (:1, :2);");
  insert.BindInt32(1);
  // Execute throws while :2 is unbound. After that, binding starts over at :1, so "b" fills :2 and
  // a third value has no placeholder left and throws.
  EXPECT_THROW(insert.Execute(), SqlException);
  insert.BindInt32(1);
  insert.BindText("b");
  EXPECT_THROW(insert.BindText("c"), SqlException);
  // The same placeholder used twice counts once.
  SqlCommand twice(m_connection, "SELECT :1 + :1;");
  twice.BindInt32(20);
  twice.Execute();
  ASSERT_TRUE(twice.FetchNext());
  EXPECT_EQ(twice.Field(1).AsInt32(), 40);
}

TEST_F(SqlKitTest, CommandsReusePreparedStatements) {
  auto statementsOnHandle = [&] {
    int count = 0;
    // sqlite3_next_stmt walks every statement still prepared on the handle.
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_connection.Handle(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(m_connection.Handle(), s)) {
      ++count;
    }
    return count;
  };
  for (int i = 0; i < 100; ++i) {
    SqlCommand insert(m_connection, "INSERT INTO T (A) VALUES (:1);");
    insert.BindInt32(i);
    insert.Execute();
  }
  const int afterFirstText = statementsOnHandle();
  for (int i = 0; i < 100; ++i) {
    SqlCommand insert(m_connection, "INSERT INTO T (A) VALUES (:1);");
    insert.BindInt32(i);
    insert.Execute();
  }
  // Repeating the same text adds no statements, so the prepared one is reused.
  EXPECT_EQ(statementsOnHandle(), afterFirstText);
  // Many different texts stay bounded.
  for (int i = 0; i < 500; ++i) {
    SqlCommand select(m_connection, "SELECT " + std::to_string(i) + ";");
    select.Execute();
  }
  // Five hundred distinct texts leave at most 100 statements, so the cache gives old ones up.
  EXPECT_LE(statementsOnHandle(), 100);
  m_connection.Commit();
  // The count is 200 because both rounds of 100 inserts were committed together.
  EXPECT_EQ(Query("SELECT count(*) FROM T;"), "200\n");
}

// Rollback on a connection that never connected does nothing. Commit and building a command on it
// throw.
TEST_F(SqlKitTest, ClosedConnectionsRefuseWorkButRollBackQuietly) {
  SqlConnection closed;
  EXPECT_NO_THROW(closed.Rollback());
  EXPECT_THROW(closed.Commit(), SqlException);
  EXPECT_THROW(SqlCommand(closed, "SELECT 1;"), SqlException);

  SqlCommand command(m_connection, "SELECT 1;");
  m_connection.Disconnect();
  // A command made before Disconnect fails only when it is executed.
  EXPECT_THROW(command.Execute(), SqlException);
  EXPECT_FALSE(m_connection.IsConnected());

  // A command may outlive its connection object.
  auto shortLived = std::make_unique<SqlConnection>();
  shortLived->Connect(m_path);
  SqlCommand orphan(*shortLived, "SELECT 1;");
  shortLived.reset();
  // After its SqlConnection object is destroyed, the command throws SqlException on Execute.
  EXPECT_THROW(orphan.Execute(), SqlException);
}

// A missing folder gives SQLITE_CANTOPEN and 4096 bytes of 'x' give SQLITE_NOTADB; the connection
// stays unconnected after both failures.
TEST_F(SqlKitTest, ConnectFailsForMissingFoldersAndFilesThatAreNoDatabase) {
  SqlConnection connection;
  try {
    connection.Connect(Path("missing/db.sqlite"));
    ADD_FAILURE();
  } catch (const SqlException& error) {
    EXPECT_EQ(error.NativeError(), SQLITE_CANTOPEN);
  }
  testsupport::WriteFile(Path("text.sqlite"), std::string(4096, 'x'));
  try {
    connection.Connect(Path("text.sqlite"));
    ADD_FAILURE();
  } catch (const SqlException& error) {
    EXPECT_EQ(error.NativeError(), SQLITE_NOTADB);
  }
  EXPECT_FALSE(connection.IsConnected());
}

TEST_F(SqlKitTest, FastWritesUseAMemoryJournalAndNeverWal) {
  SqlConnection fast;
  // With fastWrites, the journal is kept in memory and synchronous is 0, yet SyncFile still
  // succeeds. A connection without the option uses the delete journal mode.
  fast.Connect(Written("fast.sqlite"), {.fastWrites = true, .busyTimeoutMs = 0});
  SqlCommand mode(fast, "PRAGMA journal_mode;");
  mode.Execute();
  ASSERT_TRUE(mode.FetchNext());
  EXPECT_EQ(mode.Field(1).AsText(), "memory");
  SqlCommand sync(fast, "PRAGMA synchronous;");
  sync.Execute();
  ASSERT_TRUE(sync.FetchNext());
  EXPECT_EQ(sync.Field(1).AsInt32(), 0);
  EXPECT_NO_THROW(fast.SyncFile());

  SqlCommand defaults(m_connection, "PRAGMA journal_mode;");
  defaults.Execute();
  ASSERT_TRUE(defaults.FetchNext());
  EXPECT_EQ(defaults.Field(1).AsText(), "delete");
}

}  // namespace
