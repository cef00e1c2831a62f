/*
 * Tests the SQLite catalogue behind CQXDBCommon. OpenOrCreate creates the tables, or upgrades an
 * older or incomplete file. The Add calls then record folders, archive rows, protected entries and
 * chronology rows, and the Search calls look up archive rows. Most tests close the connection pool
 * and then read the file back through separate SQL queries, comparing the output lines. Folder ids
 * come from generators loaded at open, and failures are written to a log file beside the database.
 */
#include "database/CQXDBCommon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"
#include "system/KnownFolders.h"
#include "system/Text.h"

namespace {

// This is the name expected in the users table. It falls back to "NoUserName" when the platform
// gives an empty name.
std::string UserName() {
  const std::string user = platform::Utf16ToUtf8(platform::UserName());
  return user.empty() ? "NoUserName" : user;
}

// Tables of the older layout, as the main application once made them (no NOT NULL, so that a
// damaged row can be stored), with rows whose numbers are not 1, 2, ...
constexpr const char* kOldLayout =
    "CREATE TABLE QX_Users (QX_ID INTEGER PRIMARY KEY, QX_Name TEXT);"
    "CREATE TABLE QX_Folders (QX_ID INTEGER PRIMARY KEY, QX_Name TEXT);"
    "CREATE TABLE QX_Archive (QX_ID INTEGER PRIMARY KEY, QX_FolderID INTEGER, QX_Name TEXT,"
    " QX_Creation INTEGER, QX_Modified INTEGER, QX_Size INTEGER, QX_Data BLOB);"
    "CREATE TABLE QX_Chronology (QX_ID INTEGER PRIMARY KEY, QX_FolderID INTEGER, QX_UserID INTEGER,"
    " QX_Name TEXT, QX_Open INTEGER, QX_Close INTEGER, QX_Modified INTEGER, QX_Printed INTEGER);"
    "INSERT INTO QX_Users VALUES (4, 'anna');"
    "INSERT INTO QX_Folders VALUES (7, '/srv/Reports');"
    "INSERT INTO QX_Folders VALUES (9, '/srv/old');"
    "INSERT INTO QX_Archive VALUES (12, 7, 'a.qx3', 100, 200, 300, X'6100');"
    "INSERT INTO QX_Chronology VALUES (20, 7, 4, 'a.qx3', 100, 110, 1, 0);";

class CatalogueTest : public ::testing::Test {
 protected:
  // Closes any catalogue still open at the end of each test.
  void TearDown() override {
    if (m_db) m_db->Pool().Close();
  }
  // Any previous catalogue is closed and a new object is made. A reopen therefore runs the
  // create-or-upgrade steps again. The result is OpenOrCreate's status code.
  int Open() {
    if (m_db) m_db->Pool().Close();
    m_db = std::make_unique<CQXDBCommon>();
    return m_db->OpenOrCreate(m_path16);
  }
  void Close() { m_db->Pool().Close(); }
  // Runs SQL against the file at its path through a separate connection, returning the result rows
  // as lines.
  std::string Query(const std::string& sql) { return testsupport::Sqlite3Lines(m_path, sql); }

  testsupport::TempFolder m_folder;
  std::string m_path = m_folder.Join("QX3Base.sqlite");
  std::u16string m_path16 = m_folder.Join16("QX3Base.sqlite");
  std::unique_ptr<CQXDBCommon> m_db;
};

TEST_F(CatalogueTest, NewCatalogueRecordsConversions) {
  ASSERT_EQ(Open(), kDbOk);
  // A new file gets five tables, in this creation order.
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;"),
            "QXD_Folders\nQXD_Users\nQXD_Archive\nQXD_ArchiveS\nQXD_Chronology");

  // The first entry creates folder 1, "/data/Reports", and archive row 1.
  EXPECT_EQ(m_db->AddArchiveEntry(u"/data/Reports/a.qx3", 10, 20, 30, u"ab", 0), kDbOk);
  EXPECT_EQ(m_db->AddChronologyEntry(u"/data/Reports/a.qx3", 100, 101), kDbOk);
  // Again, the folder written in other letters: same folder, same archive row, new chronology.
  EXPECT_EQ(m_db->AddArchiveEntry(u"/DATA/reports/a.qx3", 11, 21, 31, u"", 1), kDbOk);
  EXPECT_EQ(m_db->AddChronologyEntry(u"/data/Reports/a.qx3", 200, 202), kDbOk);
  // Adding the same protected entry twice leaves a single row in QXD_ArchiveS.
  EXPECT_EQ(m_db->AddProtectedArchiveEntry(u"/data/Reports/a.qx3"), kDbOk);
  EXPECT_EQ(m_db->AddProtectedArchiveEntry(u"/data/Reports/a.qx3"), kDbOk);
  // A path with no folder gets folder 2, with an empty name.
  EXPECT_EQ(m_db->AddArchiveEntry(u"plain.qx3", 1, 2, 3, u"z", 0), kDbOk);
  EXPECT_EQ(m_db->SearchArchiveEntry(1, u"a.qx3"), 1);
  // The search compares file names with case, so "A.qx3" is not found and the result is -1.
  EXPECT_EQ(m_db->SearchArchiveEntry(1, u"A.qx3"), -1);
  EXPECT_EQ(m_db->SearchProtectedArchiveEntry(1, u"a.qx3"), 1);
  Close();

  EXPECT_EQ(Query("SELECT QX_ID, QX_Name FROM QXD_Folders ORDER BY QX_ID;"), "1|/data/Reports\n2|");
  // The second add replaced the first row's values: empty keywords are stored as an empty blob,
  // and the status is 1. The keyword "z" is stored as UTF-16 with its two bytes, 7A00.
  EXPECT_EQ(Query("SELECT QX_ID, QX_FolderID, QX_Name, QX_Creation, QX_Modified, QX_Size, typeof(QX_Data), "
                  "hex(QX_Data), QX_Status FROM QXD_Archive ORDER BY QX_ID;"),
            "1|1|a.qx3|11|21|31|blob||1\n2|2|plain.qx3|1|2|3|blob|7A00|0");
  // Both chronology rows carry user 1, Modified 1 and Printed 0.
  EXPECT_EQ(Query("SELECT QX_ID, QX_FolderID, QX_UserID, QX_Name, QX_Open, QX_Close, QX_Modified, QX_Printed "
                  "FROM QXD_Chronology ORDER BY QX_ID;"),
            "1|1|1|a.qx3|100|101|1|0\n2|1|1|a.qx3|200|202|1|0");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Name FROM QXD_Users;"), "1|" + UserName());
  EXPECT_EQ(Query("SELECT QX_ID, QX_FolderID, QX_Name FROM QXD_ArchiveS;"), "1|1|a.qx3");
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
}

TEST_F(CatalogueTest, KeywordsAreStoredAsUtf16) {
  ASSERT_EQ(Open(), kDbOk);
  ASSERT_EQ(m_db->AddArchiveEntry(u"/d/k.qx3", 0, 0, 0, u"ab \u20ac", 0), kDbOk);
  Close();
  // Each character becomes two little-endian bytes. For example, the euro sign U+20AC becomes
  // AC20.
  EXPECT_EQ(Query("SELECT hex(QX_Data) FROM QXD_Archive;"), "610062002000AC20");
}

TEST_F(CatalogueTest, FoldersAddedByAnotherProcessAreNotOverwritten) {
  ASSERT_EQ(Open(), kDbOk);
  // The main application adds a folder after this catalogue loaded its generators.
  Query("INSERT INTO QXD_Folders VALUES (1, '/elsewhere');");
  // Folder 1 was taken by the other connection, so the new folder gets id 2 and folder 1 keeps
  // "/elsewhere".
  EXPECT_EQ(m_db->AddArchiveEntry(u"/mine/x.qx3", 0, 0, 0, u"", 0), kDbOk);
  Close();
  EXPECT_EQ(Query("SELECT QX_ID, QX_Name FROM QXD_Folders ORDER BY QX_ID;"), "1|/elsewhere\n2|/mine");
  EXPECT_EQ(Query("SELECT QX_FolderID FROM QXD_Archive;"), "2");
}

TEST_F(CatalogueTest, AFolderWithoutAFreeIdIsWrittenAsMinusOne) {
  ASSERT_EQ(Open(), kDbOk);
  Close();
  // The largest 32-bit id is taken, so the next folder id would overflow.
  Query("INSERT INTO QXD_Folders VALUES (2147483647, '/top');");
  ASSERT_EQ(Open(), kDbOk);
  // The existing folder is still found by name.
  EXPECT_EQ(m_db->AddArchiveEntry(u"/top/a.qx3", 0, 0, 0, u"", 0), kDbOk);
  // No id is left, so the archive row gets folder -1, no folder row is added, and the log records
  // the reason.
  EXPECT_EQ(m_db->AddArchiveEntry(u"/new/b.qx3", 0, 0, 0, u"", 0), kDbOk);
  Close();
  EXPECT_EQ(Query("SELECT QX_FolderID, QX_Name FROM QXD_Archive ORDER BY QX_ID;"), "2147483647|a.qx3\n-1|b.qx3");
  EXPECT_EQ(Query("SELECT count(*) FROM QXD_Folders;"), "1");
  EXPECT_NE(testsupport::ReadFile(m_path + ".log").find("No id left in QXD_Folders."), std::string::npos);
}

TEST_F(CatalogueTest, ArchiveWithoutStatusGainsIt) {
  // The newer tables are laid out here without QX_Status and without QXD_ArchiveS.
  Query(
      "CREATE TABLE QXD_Folders (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT NULL);"
      "CREATE TABLE QXD_Users (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT NULL);"
      "CREATE TABLE QXD_Archive (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_FolderID INTEGER NOT NULL,"
      " QX_Name TEXT NOT NULL, QX_Creation INTEGER NOT NULL, QX_Modified INTEGER NOT NULL,"
      " QX_Size INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL);"
      "CREATE TABLE QXD_Chronology (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_FolderID INTEGER NOT NULL,"
      " QX_UserID INTEGER NOT NULL, QX_Name TEXT NOT NULL, QX_Open INTEGER NOT NULL,"
      " QX_Close INTEGER NOT NULL, QX_Modified INTEGER NOT NULL, QX_Printed INTEGER NOT NULL);"
      "INSERT INTO QXD_Folders VALUES (5, '/f');"
      "INSERT INTO QXD_Archive VALUES (8, 5, 'old.qx3', 1, 2, 3, X'');");
  ASSERT_EQ(Open(), kDbOk);
  ASSERT_EQ(m_db->AddArchiveEntry(u"/f/new.qx3", 4, 5, 6, u"", 1), kDbOk);
  Close();
  // The old row gets status 0 and the new one the requested 1. The missing QXD_ArchiveS is created
  // too.
  EXPECT_EQ(Query("SELECT QX_ID, QX_FolderID, QX_Name, QX_Status FROM QXD_Archive ORDER BY QX_ID;"),
            "8|5|old.qx3|0\n9|5|new.qx3|1");
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
            "QXD_Archive\nQXD_ArchiveS\nQXD_Chronology\nQXD_Folders\nQXD_Users");

  // Opened again, the eight columns are left alone.
  ASSERT_EQ(Open(), kDbOk);
  Close();
  // Eight columns means QX_Status was not added a second time.
  EXPECT_EQ(Query("SELECT count(*) FROM pragma_table_info('QXD_Archive');"), "8");
}

TEST_F(CatalogueTest, OlderLayoutIsMovedWithItsRowNumbers) {
  Query(kOldLayout);
  ASSERT_EQ(Open(), kDbOk);
  // "/SRV/reports" matches folder 7 without regard to case.
  ASSERT_EQ(m_db->AddArchiveEntry(u"/SRV/reports/b.qx3", 1, 2, 3, u"", 0), kDbOk);
  // The new folder takes id 10, one past the highest existing id, 9. The archive ids continue from
  // 12, giving 13 and 14.
  ASSERT_EQ(m_db->AddArchiveEntry(u"/srv/new/c.qx3", 1, 2, 3, u"", 0), kDbOk);
  Close();
  // The moved tables replace the old QX_ ones in the order they were moved, and QXD_ArchiveS comes
  // last.
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;"),
            "QXD_Users\nQXD_Folders\nQXD_Archive\nQXD_Chronology\nQXD_ArchiveS");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Name FROM QXD_Users;"), "4|anna");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Name FROM QXD_Folders ORDER BY QX_ID;"), "7|/srv/Reports\n9|/srv/old\n10|/srv/new");
  EXPECT_EQ(Query("SELECT QX_ID, QX_FolderID, QX_Name, QX_Creation, QX_Modified, QX_Size, hex(QX_Data), QX_Status "
                  "FROM QXD_Archive ORDER BY QX_ID;"),
            "12|7|a.qx3|100|200|300|6100|0\n13|7|b.qx3|1|2|3||0\n14|10|c.qx3|1|2|3||0");
  EXPECT_EQ(Query("SELECT * FROM QXD_Chronology;"), "20|7|4|a.qx3|100|110|1|0");
  EXPECT_EQ(Query("SELECT count(*) FROM QXD_ArchiveS;"), "0");
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
}

TEST_F(CatalogueTest, OlderLayoutFailingHalfWayStaysAsItWas) {
  Query(kOldLayout);
  // The last table to move holds a row the new layout refuses.
  Query("INSERT INTO QX_Chronology VALUES (21, 7, 4, NULL, 1, 2, 1, 0);");
  // A dump of the old tables, compared after the failed move.
  const std::string before = Query(".dump QX_Users QX_Folders QX_Archive QX_Chronology");
  ASSERT_EQ(Open(), kDbOk);
  Close();
  // The old tables stay untouched, while QXD_ArchiveS is created all the same.
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;"),
            "QX_Users\nQX_Folders\nQX_Archive\nQX_Chronology\nQXD_ArchiveS");
  EXPECT_EQ(Query(".dump QX_Users QX_Folders QX_Archive QX_Chronology"), before);
  // The log holds SQLite's constraint message for the refused row.
  EXPECT_NE(testsupport::ReadFile(m_path + ".log").find("NOT NULL constraint failed: QXD_Chronology.QX_Name"),
            std::string::npos);

  // Once the row is mended, the next open moves everything.
  Query("UPDATE QX_Chronology SET QX_Name='b.qx3' WHERE QX_ID=21;");
  // With the row mended, the reopen moves all four tables, and the new row keeps its id, 21.
  ASSERT_EQ(Open(), kDbOk);
  Close();
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
            "QXD_Archive\nQXD_ArchiveS\nQXD_Chronology\nQXD_Folders\nQXD_Users");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Name FROM QXD_Chronology ORDER BY QX_ID;"), "20|a.qx3\n21|b.qx3");
}

TEST_F(CatalogueTest, MissingTablesAreAddedAllOrNone) {
  const std::string all = "QXD_Archive\nQXD_ArchiveS\nQXD_Chronology\nQXD_Folders\nQXD_Users";
  const std::string tables = "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;";
  // Empty, as a run killed while it made the catalogue leaves it.
  testsupport::WriteFile(m_path, "");
  ASSERT_EQ(Open(), kDbOk);
  EXPECT_EQ(m_db->AddArchiveEntry(u"/d/a.qx3", 1, 2, 3, u"", 0), kDbOk);
  Close();
  EXPECT_EQ(Query(tables), all);
  EXPECT_EQ(Query("SELECT QX_Name FROM QXD_Archive;"), "a.qx3");

  // Some tables only: the others join them and the rows stay.
  Query("DROP TABLE QXD_Users; DROP TABLE QXD_Chronology;");
  ASSERT_EQ(Open(), kDbOk);
  EXPECT_EQ(m_db->AddChronologyEntry(u"/d/a.qx3", 5, 6), kDbOk);
  Close();
  EXPECT_EQ(Query(tables), all);
  EXPECT_EQ(Query("SELECT QX_Name FROM QXD_Archive;"), "a.qx3");
  EXPECT_EQ(Query("SELECT QX_Open, QX_Close FROM QXD_Chronology;"), "5|6");

  // The last one cannot be made (its name is an index's): none of them is.
  Query(
      "DROP TABLE QXD_Users; DROP TABLE QXD_Chronology; DROP TABLE QXD_ArchiveS;"
      "CREATE INDEX QXD_Chronology ON QXD_Folders (QX_Name);");
  ASSERT_EQ(Open(), kDbOk);
  Close();
  EXPECT_EQ(Query(tables), "QXD_Archive\nQXD_Folders");
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
}

TEST_F(CatalogueTest, AClosedCatalogueChangesNothing) {
  m_db = std::make_unique<CQXDBCommon>();
  // The parent folder does not exist, so the open fails with kDbNoConnection.
  ASSERT_EQ(m_db->OpenOrCreate(m_folder.Join16("missing/QX3Base.sqlite")), kDbNoConnection);
  // Without a connection, each Add returns kDbNoConnection and the search returns -1.
  EXPECT_EQ(m_db->AddArchiveEntry(u"/d/a.qx3", 0, 0, 0, u"", 0), kDbNoConnection);
  EXPECT_EQ(m_db->AddChronologyEntry(u"/d/a.qx3", 0, 0), kDbNoConnection);
  EXPECT_EQ(m_db->AddProtectedArchiveEntry(u"/d/a.qx3"), kDbNoConnection);
  EXPECT_EQ(m_db->SearchArchiveEntry(1, u"a.qx3"), -1);
}

}  // namespace
