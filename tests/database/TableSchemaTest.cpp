// The fixed schema as the sqlite3 command sees it, table definitions, ID generators and the
// small name and id queries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatabaseTestSupport.h"

namespace {

using dbtest::TestCatalogue;
using dbtest::TestDocument;
using testsupport::Sqlite3Output;

// The exact .schema text of a new document, including the SQLITE_BLOB declared type and the double
// space before each FOREIGN KEY clause. Any change to a table definition must be mirrored here.
constexpr const char* kDocumentSchema =
    "CREATE TABLE QX_Measure (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT NULL, "
    "QX_Time INTEGER NOT NULL, QX_GUID TEXT NOT NULL, QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_RT60 (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_MeasID INTEGER NOT NULL, "
    "QX_SectionID INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL,  FOREIGN KEY (QX_MeasID) "
    "REFERENCES QX_Measure(QX_ID));\n"
    "CREATE TABLE QX_Mask (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_MeasID INTEGER NOT NULL, "
    "QX_ChannelID INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL,  FOREIGN KEY (QX_MeasID) "
    "REFERENCES QX_Measure(QX_ID));\n"
    "CREATE INDEX QX_Mask_Idx1 ON QX_Mask (QX_MeasID);\n"
    "CREATE INDEX QX_Mask_Idx2 ON QX_Mask (QX_ChannelID);\n"
    "CREATE TABLE QX_Audio (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_MeasID INTEGER NOT "
    "NULL, QX_Header SQLITE_BLOB NOT NULL, QX_Data SQLITE_BLOB NOT NULL,  FOREIGN KEY "
    "(QX_MeasID) REFERENCES QX_Measure(QX_ID));\n"
    "CREATE TABLE QX_Weight (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Time INTEGER NOT NULL, "
    "QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_RefCurve (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Time INTEGER NOT "
    "NULL, QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_Image (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Type INTEGER NOT NULL, "
    "QX_MeasID INTEGER NOT NULL, QX_Name TEXT NOT NULL, QX_Data SQLITE_BLOB NOT NULL,  FOREIGN "
    "KEY (QX_MeasID) REFERENCES QX_Measure(QX_ID));\n"
    "CREATE TABLE QX_GenericStream (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Data "
    "SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_Page (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_PageNumber INTEGER NOT "
    "NULL, QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_DrawObj (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_PageID INTEGER NOT "
    "NULL, QX_Type INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE INDEX QX_DrawObj_Idx1 ON QX_DrawObj (QX_PageID);\n"
    "CREATE TABLE QX_SaveHistory (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_SaveID INTEGER "
    "NOT NULL, QX_Time INTEGER NOT NULL, QX_Name TEXT NOT NULL);\n"
    "CREATE TABLE QX_UndoCommand (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_TransactID "
    "INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_UndoTransact (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT "
    "NULL);\n"
    "CREATE TABLE QX_RedoCommand (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_TransactID "
    "INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE TABLE QX_RedoTransact (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT "
    "NULL);\n";

// This text follows the document tables once a sample table is created; its time column is REAL
// and indexed.
constexpr const char* kSampleSchema =
    "CREATE TABLE __M1_S2 (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Time REAL NOT NULL, "
    "QX_Data SQLITE_BLOB NOT NULL);\n"
    "CREATE INDEX __M1_S2_Idx1 ON __M1_S2 (QX_Time);\n";

// A catalogue holds only the QXD_ tables, with no undo or redo tables.
constexpr const char* kCatalogueSchema =
    "CREATE TABLE QXD_Folders (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT "
    "NULL);\n"
    "CREATE TABLE QXD_Users (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Name TEXT NOT NULL);\n"
    "CREATE TABLE QXD_Archive (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_FolderID INTEGER "
    "NOT NULL, QX_Name TEXT NOT NULL, QX_Creation INTEGER NOT NULL, QX_Modified INTEGER NOT NULL, "
    "QX_Size INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL, QX_Status INTEGER NOT NULL,  "
    "FOREIGN KEY (QX_FolderID) REFERENCES QXD_Folders(QX_ID));\n"
    "CREATE TABLE QXD_ArchiveS (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_FolderID INTEGER "
    "NOT NULL, QX_Name TEXT NOT NULL,  FOREIGN KEY (QX_FolderID) REFERENCES "
    "QXD_Folders(QX_ID));\n"
    "CREATE TABLE QXD_Chronology (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_FolderID INTEGER "
    "NOT NULL, QX_UserID INTEGER NOT NULL, QX_Name TEXT NOT NULL, QX_Open INTEGER NOT NULL, "
    "QX_Close INTEGER NOT NULL, QX_Modified INTEGER NOT NULL, QX_Printed INTEGER NOT NULL,  "
    "FOREIGN KEY (QX_FolderID) REFERENCES QXD_Folders(QX_ID),  FOREIGN KEY (QX_UserID) "
    "REFERENCES QXD_Users(QX_ID));\n";

using SchemaTest = dbtest::DatabaseTest;

TEST_F(SchemaTest, NewDocumentHoldsExactlyTheFixedTables) {
  const std::string path = Written("doc.qx3");
  TestDocument document;
  ASSERT_EQ(document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
  // The sample table is registered with the document first, since a statement on an unlisted
  // sample table is refused.
  document.samples.push_back(std::make_unique<CQXDBSampleTable>(&document, 1, 2));
  CQXDBStatement create(&document);
  create.SetOperation(CQXDBStatement::kCreate);
  create.SetTable(kTableSample, "__M1_S2");
  EXPECT_EQ(ExecuteStatement(document, create), kDbOk);
  // The pool is closed so the sqlite3 command reads the file with none of the document's
  // connections open.
  document.Pool().Close();
  EXPECT_EQ(Sqlite3Output(path, ".schema"), std::string(kDocumentSchema) + kSampleSchema);
  // Foreign keys are declared, never enforced.
  EXPECT_EQ(Sqlite3Output(path, "PRAGMA foreign_keys;"), "0\n");
}

TEST_F(SchemaTest, NewCatalogueHoldsExactlyItsTables) {
  const std::string path = Written("QX3Base.sqlite");
  TestCatalogue catalogue;
  ASSERT_EQ(catalogue.OpenOrCreate(Path16("QX3Base.sqlite")), kDbOk);
  catalogue.Pool().Close();
  EXPECT_EQ(Sqlite3Output(path, ".schema"), kCatalogueSchema);
  // The catalogue runs in delete journal mode.
  EXPECT_EQ(Sqlite3Output(path, "PRAGMA journal_mode;"), "delete\n");
}

// A second open of an existing file adds no tables, so the schema equals the document part alone.
TEST_F(SchemaTest, ReopeningCreatesNothingAndKeepsTheJournalTables) {
  const std::string path = Written("doc.qx3");
  {
    TestDocument document;
    ASSERT_EQ(document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
    document.Pool().Close();
  }
  TestDocument again;
  ASSERT_EQ(again.OpenOrCreate(Path16("doc.qx3")), kDbOk);
  again.Pool().Close();
  EXPECT_EQ(Sqlite3Output(path, ".schema"), kDocumentSchema);
  // The write test of an existing file left its four zero bytes.
  EXPECT_EQ(Sqlite3Output(path, "SELECT QX_ID, hex(QX_Data) FROM QX_GenericStream;"), "145|00000000\n");
  // No non-empty .log file is left beside the document.
  EXPECT_FALSE(testsupport::ReadFile(path + ".log").size() > 0);
}

// The foreign key clause is added only when the owner is a document; a catalogue owner gets the
// same columns without it.
TEST(TableDefinitionTest, ForeignKeysOnlyForKindsTheOwnerKnows) {
  TestCatalogue catalogue;
  TestDocument document;
  const std::string prefix =
      "CREATE TABLE QX_Audio (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_MeasID INTEGER NOT "
      "NULL, QX_Header SQLITE_BLOB NOT NULL, QX_Data SQLITE_BLOB NOT NULL";
  EXPECT_EQ(CQXDBTable(&catalogue, kTableAudio, "QX_Audio").CreateTableText(), prefix + ");");
  EXPECT_EQ(CQXDBTable(&document, kTableAudio, "QX_Audio").CreateTableText(),
            prefix + ",  FOREIGN KEY (QX_MeasID) REFERENCES QX_Measure(QX_ID));");
}

// Kinds without a definition give an empty table: no columns, kNoGenerator, and a generator reload
// that succeeds even though the document was never opened.
TEST(TableDefinitionTest, KindsOutsideTheSchemaAreEmpty) {
  TestDocument document;
  for (const int kind : {9, 12, 127, 134, 141, 145, -1}) {
    CQXDBTable table(&document, kind, "X");
    EXPECT_EQ(table.ColumnCount(), 0) << kind;
    EXPECT_EQ(table.IdGenerator(), CQXDBTable::kNoGenerator) << kind;
    EXPECT_EQ(table.RecalculateIDGenerator(), kDbOk) << kind;  // even with no pool
  }
  // A known kind starts its generator at 0.
  EXPECT_EQ(CQXDBTable(&document, kTablePage, "QX_Page").IdGenerator(), 0);
  // Type code 11 has no SQL type name.
  EXPECT_STREQ(GetSqlTypeName(11), "");
  // Sample names take the form __M<first>_S<second>, so 12 and 3 give __M12_S3.
  EXPECT_EQ(CQXDBSampleTable::MakeName(12, 3), "__M12_S3");
}

// Column indices map to the table's column names, and placeholders are numbered from 1 by
// position, not by column. For QXD_Archive, {1, 2, 7} gives QX_FolderID, QX_Name, QX_Status and
// :1, :2, :3.
TEST(TableDefinitionTest, InsertAndWhereLists) {
  const CQXDBTable archive(nullptr, kTableArchive, "QXD_Archive");
  std::string names;
  std::string placeholders;
  archive.BuildInsertLists({1, 2, 7}, names, placeholders);
  EXPECT_EQ(names, "QX_FolderID, QX_Name, QX_Status");
  EXPECT_EQ(placeholders, ":1, :2, :3");

  struct Case {
    std::vector<int> columns;
    int first;
    const char* text;
  };
  const CQXDBTable chronology(nullptr, kTableChronology, "QXD_Chronology");
  // Placeholders start at first and count up once per listed column, joined by AND. With both 4
  // and 5 listed, QX_Open and QX_Close compare as a range, while QX_Open without QX_Close, in the
  // last case, compares with =.
  const Case cases[] = {
      {{0}, 3, "QX_ID=:3"},
      {{1, 2}, 1, "QX_FolderID=:1 AND QX_UserID=:2"},
      {{1, 2, 4, 5}, 1, "QX_FolderID=:1 AND QX_UserID=:2 AND QX_Open>=:3 AND QX_Close<=:4"},
      {{0, 1, 2, 3, 4}, 2, "QX_ID=:2 AND QX_FolderID=:3 AND QX_UserID=:4 AND QX_Name=:5 AND QX_Open=:6"},
  };
  for (const Case& c : cases) {
    std::string text;
    chronology.BuildWhereList(c.columns, text, c.first);
    EXPECT_EQ(text, c.text);
  }
}

// Opens a fresh document for each test and closes its pool afterwards.
class GeneratorTest : public dbtest::DatabaseTest {
 protected:
  void SetUp() override {
    m_path = Written("doc.qx3");
    ASSERT_EQ(m_document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
  }
  void TearDown() override {
    m_document.Pool().Close();
    dbtest::DatabaseTest::TearDown();
  }
  std::string m_path;
  TestDocument m_document;
};

TEST_F(GeneratorTest, ReloadFollowsTheHighestStoredId) {
  EXPECT_EQ(m_document.page.RecalculateIDGenerator(), kDbOk);
  EXPECT_EQ(m_document.page.IdGenerator(), 0);  // empty: the first id written is 1
  // The ids are inserted out of order, so the reload must take the largest, 17, rather than the
  // last row written.
  ASSERT_EQ(Sqlite3Output(m_path, "INSERT INTO QX_Page VALUES (3, 1, x''), (17, 2, x''), (5, 3, x'');"), "");
  EXPECT_EQ(m_document.page.RecalculateIDGenerator(), kDbOk);
  EXPECT_EQ(m_document.page.IdGenerator(), 17);
  EXPECT_TRUE(m_document.page.RowExists(5));
  EXPECT_FALSE(m_document.page.RowExists(4));
  // Nothing of the pool is left borrowed.
  for (int slot = 0; slot < CQXDBConnectionPool::kSlots; ++slot) {
    EXPECT_FALSE(m_document.Pool().SlotInUse(slot));
  }
}

TEST_F(GeneratorTest, ReloadFailsWithTwoWhenNoConnectionIsFreeOrTheTableIsMissing) {
  std::vector<CQXDBPooledConnection> borrowed;
  // Holding four connections leaves none for the reload, which then reports the same code as a
  // missing table.
  for (int i = 0; i < 4; ++i) borrowed.push_back(m_document.Pool().Acquire());
  EXPECT_EQ(m_document.page.RecalculateIDGenerator(), kDbNoTable);
  borrowed.clear();
  CQXDBTable missing(&m_document, kTablePage, "QX_Missing");
  // A definition naming a table absent from the file fails the reload's query.
  EXPECT_EQ(missing.RecalculateIDGenerator(), kDbNoTable);
  // The failure is logged on the borrowed connection, slot 1.
  EXPECT_NE(m_document.Pool().Slot(1)->ErrorText().find(
                u"cmd=SELECT QX_ID FROM QX_Missing ORDER BY QX_ID DESC LIMIT 1;, no such table: "
                u"QX_Missing (Native error code=1)"),
            std::u16string::npos);
}

class NameLookupTest : public dbtest::DatabaseTest {};

// QXD_Folders and QXD_Users match names regardless of case, so /DATA/reports finds id 1. A
// transact table matches case exactly, so MOVE is not found.
TEST_F(NameLookupTest, FoldersAndUsersMatchWithoutCaseOtherTablesWithCase) {
  Written("QX3Base.sqlite");
  TestCatalogue catalogue;
  ASSERT_EQ(catalogue.OpenOrCreate(Path16("QX3Base.sqlite")), kDbOk);
  EXPECT_EQ(catalogue.folders.LookupId(u"/data/Reports"), -1);
  EXPECT_EQ(catalogue.folders.GetOrInsertId(u"/data/Reports"), 1);
  EXPECT_EQ(catalogue.folders.GetOrInsertId(u"/DATA/reports"), 1);
  EXPECT_EQ(catalogue.folders.GetOrInsertId(u"/data/Other"), 2);
  // Two distinct folders were inserted, so the generator stands at 2.
  EXPECT_EQ(catalogue.folders.IdGenerator(), 2);
  EXPECT_EQ(catalogue.users.GetOrInsertId(u"Anna"), 1);
  EXPECT_EQ(catalogue.users.LookupId(u"ANNA"), 1);
  catalogue.Pool().Close();

  Written("doc.qx3");
  TestDocument document;
  ASSERT_EQ(document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
  CQXDBTable* transact = document.GetTable(kTableTransact, "QX_UndoTransact");
  ASSERT_NE(transact, nullptr);
  EXPECT_EQ(transact->GetOrInsertId(u"Move"), 1);
  EXPECT_EQ(transact->LookupId(u"MOVE"), -1);
  EXPECT_EQ(transact->LookupId(u"Move"), 1);
  document.Pool().Close();
}

TEST_F(NameLookupTest, AnIdTakenByAnotherProcessIsSkipped) {
  const std::string path = Written("QX3Base.sqlite");
  TestCatalogue catalogue;
  ASSERT_EQ(catalogue.OpenOrCreate(Path16("QX3Base.sqlite")), kDbOk);
  EXPECT_EQ(catalogue.users.GetOrInsertId(u"Anna"), 1);
  // The generator is at 1 after Anna, but rows 2 and 3 were written by the sqlite3 command. The
  // next insert skips past them to 4, and carla still finds Carla's id 3.
  ASSERT_EQ(Sqlite3Output(path, "INSERT INTO QXD_Users VALUES (2, 'Bruno'), (3, 'Carla');"), "");
  EXPECT_EQ(catalogue.users.GetOrInsertId(u"Dario"), 4);
  EXPECT_EQ(catalogue.users.GetOrInsertId(u"carla"), 3);
  EXPECT_TRUE(catalogue.MainConnection()->ErrorText().empty());
  catalogue.Pool().Close();
}

}  // namespace
