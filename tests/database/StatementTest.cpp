// Row statements: binding by column type, the operations, blob coding flags, and the undo
// journal's records in transaction mode.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DatabaseTestSupport.h"
#include "system/Guid.h"
#include "system/Text.h"

namespace {

using dbtest::TestDocument;
using testsupport::Sqlite3Output;

// Each test gets a freshly written doc.qx3 opened through m_document, and reads results back with
// the sqlite3 command rather than through the code under test.
class StatementTest : public dbtest::DatabaseTest {
 protected:
  void SetUp() override {
    m_path = Written("doc.qx3");
    ASSERT_EQ(m_document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
    // Blob calls made while the document opens are dropped, so a test sees only the calls made by
    // its own statements.
    m_document.blobCalls.clear();
  }
  void TearDown() override {
    // The pool is closed before the base teardown runs.
    m_document.Pool().Close();
    dbtest::DatabaseTest::TearDown();
  }
  std::string Query(const std::string& sql) { return Sqlite3Output(m_path, sql); }
  // The main connection keeps its error text in UTF-16. It is converted here so it can be searched
  // as a std::string and printed in failure messages.
  std::string Errors() { return platform::Utf16ToUtf8(m_document.MainConnection()->ErrorText()); }

  std::string m_path;
  TestDocument m_document;
};

// Over-long texts are cut, not refused. The 300-character name ends up 256 characters long in
// QX_Image and 64 in QX_Measure, and the GUID loses everything after its closing brace.
TEST_F(StatementTest, TextsAreCutToTheirColumnsLimits) {
  const std::u16string name(300, u'n');
  const std::u16string guid = u"{01234567-89AB-CDEF-0123-456789ABCDEF}tail";
  const std::vector<uint8_t> data;
  int32_t id = 1;
  int32_t type = 2;
  int32_t measurement = 0;  // no such measurement: foreign keys are not enforced
  // 2^40 = 1099511627776 does not fit in 32 bits, so reading it back whole shows the 8-byte time
  // is bound as a 64-bit integer.
  int64_t time = int64_t{1} << 40;
  CQXDBStatement image(&m_document);
  image.SetOperation(CQXDBStatement::kInsert);
  image.SetTable(kTableImage, "QX_Image");
  image.AddValue(0, &id, 4);
  image.AddValue(1, &type, 4);
  image.AddValue(2, &measurement, 4);
  // Sizes are in bytes, so the 300 UTF-16 units are passed as 600.
  image.AddValue(3, name.data(), name.size() * 2);
  // The empty vector gives zero bytes, and the value is still stored as a blob of length 0, not as
  // NULL.
  image.AddValue(4, data.data(), data.size());
  EXPECT_EQ(ExecuteStatement(m_document, image), kDbOk);

  CQXDBStatement measure(&m_document);
  measure.SetOperation(CQXDBStatement::kInsert);
  measure.SetTable(kTableMeasure, "QX_Measure");
  measure.AddValue(0, &id, 4);
  measure.AddValue(1, name.data(), name.size() * 2);
  measure.AddValue(2, &time, 8);
  measure.AddValue(3, guid.data(), guid.size() * 2);
  measure.AddValue(4, data.data(), data.size());
  EXPECT_EQ(ExecuteStatement(m_document, measure), kDbOk);

  EXPECT_EQ(Query("SELECT length(QX_Name), typeof(QX_Data), length(QX_Data) FROM QX_Image;"), "256|blob|0\n");
  EXPECT_EQ(Query("SELECT length(QX_Name), QX_Time, QX_GUID FROM QX_Measure;"),
            "64|1099511627776|{01234567-89AB-CDEF-0123-456789ABCDEF}\n");
}

TEST_F(StatementTest, UpdateSetsEveryListedColumnAndSelectsByTheLaterPlaceholder) {
  int32_t id = 5;
  int32_t number = 1;
  const std::vector<uint8_t> first = {1};
  const std::vector<uint8_t> second = {2, 2};
  CQXDBStatement insert(&m_document);
  insert.SetOperation(CQXDBStatement::kInsert);
  insert.SetTable(kTablePage, "QX_Page");
  insert.AddValue(0, &id, 4);
  insert.AddValue(1, &number, 4);
  insert.AddValue(2, first.data(), first.size());
  ASSERT_EQ(ExecuteStatement(m_document, insert), kDbOk);

  int32_t newNumber = 9;
  CQXDBStatement update(&m_document);
  update.SetOperation(CQXDBStatement::kUpdate);
  update.SetTable(kTablePage, "QX_Page");
  update.AddValue(1, &newNumber, 4);
  update.AddValue(2, second.data(), second.size());
  // AddWhereId supplies QX_ID for the WHERE part. The SET values are numbered first, so this id
  // becomes :3, after :1 and :2.
  update.AddWhereId(&id);
  EXPECT_EQ(ExecuteStatement(m_document, update), kDbOk);
  EXPECT_EQ(Query("SELECT QX_ID, QX_PageNumber, hex(QX_Data) FROM QX_Page;"), "5|9|0202\n");

  // A value too short for its column fails the statement (and shows its text) instead of
  // being read past its end.
  const int16_t shortId = 5;
  CQXDBStatement bad(&m_document);
  bad.SetOperation(CQXDBStatement::kUpdate);
  bad.SetTable(kTablePage, "QX_Page");
  bad.AddValue(1, &newNumber, 4);
  bad.AddValue(2, second.data(), second.size());
  bad.AddWhere(0, &shortId, sizeof shortId);
  EXPECT_EQ(ExecuteStatement(m_document, bad), kDbStatementFailed);
  // The error text holds the generated SQL after cmd=, then the message and the native code. The
  // check therefore pins both the statement that was built and the reason it failed.
  EXPECT_NE(Errors().find("cmd=UPDATE QX_Page SET QX_PageNumber=:1, QX_Data=:2 WHERE QX_ID=:3;, "
                          "Value too short for its column. (Native error code=21)"),
            std::string::npos)
      << Errors();

  CQXDBStatement remove(&m_document);
  remove.SetOperation(CQXDBStatement::kDelete + 1);
  remove.SetTable(kTablePage, "QX_Page");
  remove.AddWhereId(&id);
  EXPECT_EQ(ExecuteStatement(m_document, remove), kDbOk);
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Page;"), "0\n");
}

// Which blob coding flags are requested depends on the table and, for QX_GenericStream, on the row
// id.
TEST_F(StatementTest, BlobCodingFlagsFollowTableAndStreamNumber) {
  struct Case {
    int kind;
    const char* table;
    int32_t id;
    bool compress;
    bool raw;
  };
  // Only row 144 of QX_GenericStream is compressed without the raw flag. QX_Weight row 142 gets
  // that same pair, and audio and image blobs get neither flag.
  const Case cases[] = {
      {kTableGenericStream, "QX_GenericStream", 142, true, true},
      {kTableGenericStream, "QX_GenericStream", 143, true, true},
      {kTableGenericStream, "QX_GenericStream", 144, true, false},
      {kTableGenericStream, "QX_GenericStream", 145, true, true},
      {kTableGenericStream, "QX_GenericStream", 146, true, true},
      {kTableWeight, "QX_Weight", 142, true, false},
      {kTableAudio, "QX_Audio", 1, false, false},
      {kTableImage, "QX_Image", 1, false, false},
  };
  const std::vector<uint8_t> bytes(10, 0xAB);
  for (const Case& c : cases) {
    m_document.blobCalls.clear();
    // The table definition decides how each column is filled, so every table gets a full row
    // whatever its column count and types.
    const CQXDBTable& table = *m_document.GetTable(c.kind, c.table);
    CQXDBStatement statement(&m_document);
    statement.SetOperation(CQXDBStatement::kInsert);
    statement.SetTable(c.kind, c.table);
    const int64_t wide = 0;
    // Column 0 gets the 4-byte id, blob columns get the ten 0xAB bytes, and every other column
    // gets an 8-byte zero.
    for (int column = 0; column < table.ColumnCount(); ++column) {
      if (column == 0) {
        statement.AddValue(0, &c.id, 4);
      } else if (table.ColumnType(column) == kColumnBlob) {
        statement.AddValue(column, bytes.data(), bytes.size());
      } else {
        statement.AddValue(column, &wide, 8);
      }
    }
    EXPECT_EQ(ExecuteStatement(m_document, statement), kDbOk) << c.table << " " << c.id;
    // At least one blob call is required, so the per-call checks below cannot pass on an empty
    // list.
    ASSERT_FALSE(m_document.blobCalls.empty());
    for (const auto& call : m_document.blobCalls) {
      // The recorded size is the 10 bytes handed in, checked for every blob column of the row.
      EXPECT_EQ(call.size, 10u);
      EXPECT_EQ(call.compress, c.compress) << c.table << " " << c.id;
      EXPECT_EQ(call.raw, c.raw) << c.table << " " << c.id;
    }
  }
  // Five QX_GenericStream rows of 10 bytes each give 5|50.
  EXPECT_EQ(Query("SELECT count(*), sum(length(QX_Data)) FROM QX_GenericStream;"), "5|50\n");
}

// CREATE, RENAME and DROP work on table names, and TableExists confirms the result after each
// step.
TEST_F(StatementTest, TablesAreCreatedDroppedAndRenamedByName) {
  CQXDBStatement create(&m_document);
  create.SetOperation(CQXDBStatement::kCreate);
  create.SetTable(kTableSample, "__M3_S1");
  EXPECT_EQ(ExecuteStatement(m_document, create), kDbOk);
  EXPECT_EQ(ExecuteStatement(m_document, create), kDbStatementFailed);  // exists: silently
  // The second CREATE fails because the table already exists, yet it leaves no error text on the
  // connection.
  EXPECT_TRUE(m_document.MainConnection()->ErrorText().empty());

  CQXDBStatement rename(&m_document);
  rename.SetOperation(CQXDBStatement::kRename);
  rename.SetRename("__M3_S1", "__M3_S9");
  EXPECT_EQ(ExecuteStatement(m_document, rename), kDbOk);
  EXPECT_EQ(m_document.TableExists("__M3_S9"), 1);

  CQXDBStatement drop(&m_document);
  drop.SetOperation(CQXDBStatement::kDrop);
  drop.SetTable(kTableSample, "__M3_S9");
  EXPECT_EQ(ExecuteStatement(m_document, drop), kDbOk);
  EXPECT_EQ(m_document.TableExists("__M3_S9"), 0);

  CQXDBStatement hostile(&m_document);
  hostile.SetOperation(CQXDBStatement::kRename);
  // A target name holding a semicolon and a second statement is refused as a whole: QX_Page is not
  // renamed and QX_Image is not dropped.
  hostile.SetRename("QX_Page", "X; DROP TABLE QX_Image");
  EXPECT_EQ(ExecuteStatement(m_document, hostile), kDbStatementFailed);
  EXPECT_EQ(m_document.TableExists("QX_Image"), 1);
  EXPECT_EQ(m_document.TableExists("QX_Page"), 1);
}

// Three refusals, each with its own code: a table the document does not list, a column index the
// table lacks, and a document that was never opened.
TEST_F(StatementTest, UnknownTablesAndClosedDatabasesAreRefused) {
  int32_t id = 1;
  CQXDBStatement sample(&m_document);
  sample.SetOperation(CQXDBStatement::kInsert);
  sample.SetTable(kTableSample, "__M9_S9");  // not listed
  sample.AddValue(0, &id, 4);
  EXPECT_EQ(ExecuteStatement(m_document, sample), kDbNoTable);

  CQXDBStatement column(&m_document);
  column.SetOperation(CQXDBStatement::kInsert);
  column.SetTable(kTableGenericStream, "QX_GenericStream");
  column.AddValue(0, &id, 4);
  // QX_GenericStream has two columns, so index 7 gives kDbStatementFailed rather than kDbNoTable.
  column.AddValue(7, &id, 4);
  EXPECT_EQ(ExecuteStatement(m_document, column), kDbStatementFailed);

  // This document is never opened, so it has no connection.
  TestDocument closed;
  CQXDBStatement statement(&closed);
  statement.SetOperation(CQXDBStatement::kInsert);
  statement.SetTable(kTablePage, "QX_Page");
  statement.AddValue(0, &id, 4);
  EXPECT_EQ(ExecuteStatement(closed, statement), kDbNoConnection);
  // Run directly, the operations refuse a closed database too.
  statement.AddWhereId(&id);
  EXPECT_EQ(statement.Insert(), kDbNoConnection);
  EXPECT_EQ(statement.Update(), kDbNoConnection);
  EXPECT_EQ(statement.Delete(), kDbNoConnection);
  statement.SetRename("QX_Page", "QX_Other");
  EXPECT_EQ(statement.Rename(), kDbNoConnection);
}

// Little-endian helpers for the expected records.
void Int32(std::vector<uint8_t>& out, int32_t value) {
  // Appends the value as four bytes, lowest first, so 0x01020304 becomes 04 03 02 01. Negative
  // values pass through uint32_t, so -1 becomes FF FF FF FF.
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
// Writes ASCII text as UTF-16LE followed by a two-byte terminator, so "AB" becomes 41 00 42 00 00
// 00.
void Name(std::vector<uint8_t>& out, const std::string& ascii) {
  for (const char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
}

// Reads one journal record by its QX_ID and turns sqlite3's hex text back into bytes. The loop
// stops once fewer than two characters remain, which drops the trailing newline: "0A0B\n" gives 0A
// 0B.
std::vector<uint8_t> CommandRecord(const std::string& path, int number) {
  const std::string hex =
      Sqlite3Output(path, "SELECT hex(QX_Data) FROM QX_UndoCommand WHERE QX_ID=" + std::to_string(number) + ";");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// In transaction mode a DROP keeps the table under a name made from a new GUID instead of removing
// it.
TEST_F(StatementTest, AJournaledDropRenamesTheTableAfterANewGuid) {
  const platform::Guid guid{
      {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // While this object lives, every new GUID is the fixed one, so the exact table name can be
  // checked.
  platform::ScopedGuidGenerator known([&] { return guid; });
  m_document.SetTransactionMode(true);
  CQXDBStatement drop(&m_document);
  drop.SetOperation(CQXDBStatement::kDrop);
  drop.SetTable(kTableMask, "QX_Mask");
  EXPECT_EQ(ExecuteStatement(m_document, drop), kDbOk);
  EXPECT_EQ(drop.NewName(), "GUID_12345678_9ABC_DEF0_0123_456789ABCDEF");
  EXPECT_EQ(m_document.TableExists("GUID_12345678_9ABC_DEF0_0123_456789ABCDEF"), 1);
}

// Each statement run in transaction mode writes one record into QX_UndoCommand that undoes it. The
// records are compared byte for byte after the commit.
TEST_F(StatementTest, TransactionModeJournalsTheInverseOfEveryStatement) {
  m_document.SetTransactionMode(true);
  int32_t id = 7;
  int32_t number = 3;
  const std::vector<uint8_t> data = {0xEE};
  CQXDBStatement insert(&m_document);
  insert.SetOperation(CQXDBStatement::kInsert);
  insert.SetTable(kTablePage, "QX_Page");
  insert.AddValue(0, &id, 4);
  insert.AddValue(1, &number, 4);
  insert.AddValue(2, data.data(), data.size());
  // These four keys reappear in the record header, right after the table kind.
  insert.SetKeys(7, 2, 0, 0);
  EXPECT_EQ(ExecuteStatement(m_document, insert), kDbOk);
  EXPECT_TRUE(m_document.MainConnection()->InTransaction());  // nothing committed

  int32_t newNumber = 9;
  CQXDBStatement update(&m_document);
  update.SetOperation(CQXDBStatement::kUpdate);
  update.SetTable(kTablePage, "QX_Page");
  update.AddValue(0, &id, 4);
  update.AddValue(1, &newNumber, 4);
  update.AddWhereId(&id);
  update.SetKeys(7, 8, 0, 0);
  EXPECT_EQ(ExecuteStatement(m_document, update), kDbOk);

  CQXDBStatement remove(&m_document);
  remove.SetOperation(CQXDBStatement::kDelete);
  remove.SetTable(kTablePage, "QX_Page");
  remove.AddWhereId(&id);
  EXPECT_EQ(ExecuteStatement(m_document, remove), kDbOk);

  CQXDBStatement drop(&m_document);
  drop.SetOperation(CQXDBStatement::kDrop);
  drop.SetTable(kTableMask, "QX_Mask");
  EXPECT_EQ(ExecuteStatement(m_document, drop), kDbOk);
  // The name is kept for the checks after the commit, where the undo record must carry it.
  const std::string dropName = drop.NewName();

  CQXDBStatement create(&m_document);
  create.SetOperation(CQXDBStatement::kCreate);
  create.SetTable(kTableSample, "__M1_S1");
  EXPECT_EQ(ExecuteStatement(m_document, create), kDbOk);
  // For a journaled CREATE, the old name is the requested one and the new name is a GUID name,
  // which the undo record renames the table to.
  EXPECT_EQ(create.OldName(), "__M1_S1");
  const std::string createName = create.NewName();

  // The counter rises once per statement run, so five runs give 5.
  EXPECT_EQ(m_document.StatementCounter(), 5);
  m_document.MainConnection()->Commit();
  EXPECT_TRUE(m_document.MainConnection()->ErrorText().empty());

  const std::regex guidName("GUID_[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(dropName, guidName)) << dropName;
  EXPECT_TRUE(std::regex_match(createName, guidName)) << createName;
  EXPECT_NE(dropName, createName);
  EXPECT_EQ(m_document.TableExists("QX_Mask"), 0);
  EXPECT_EQ(m_document.TableExists(dropName), 1);
  EXPECT_EQ(m_document.TableExists("__M1_S1"), 1);
  // Records are numbered from 0 in run order, and all five share transaction id 0.
  EXPECT_EQ(Query("SELECT QX_ID, QX_TransactID FROM QX_UndoCommand;"), "0|0\n1|0\n2|0\n3|0\n4|0\n");

  // Every record starts with the operation, the table name, the table kind and the four keys, in
  // that order.
  auto header = [](int operation, const std::string& table, int kind, std::vector<int32_t> keys) {
    std::vector<uint8_t> out;
    Int32(out, operation);
    Name(out, table);
    Int32(out, kind);
    for (const int32_t key : keys) Int32(out, key);
    return out;
  };
  // INSERT -> DELETE of its row.
  std::vector<uint8_t> expected = header(10, "QX_Page", 11, {7, 2, 0, 0});
  Int32(expected, 0);
  Int32(expected, 4);
  Int32(expected, 7);
  EXPECT_EQ(CommandRecord(m_path, 0), expected);
  // UPDATE -> UPDATE with the old values of the listed columns.
  expected = header(1, "QX_Page", 11, {7, 8, 0, 0});
  for (const int32_t value : {2, 0, 1, 4, 4, 7, 3, 0, 4, 7}) Int32(expected, value);
  EXPECT_EQ(CommandRecord(m_path, 1), expected);
  // DELETE -> INSERT of the whole old row.
  expected = header(0, "QX_Page", 11, {0, 0, 0, 0});
  // The row is recorded as it stood after the update, so it holds 9, not the 3 that was inserted.
  for (const int32_t value : {3, 0, 1, 2, 4, 4, 1, 7, 9}) Int32(expected, value);
  // The blob byte 0xEE follows the integers as a single raw byte.
  expected.push_back(0xEE);
  EXPECT_EQ(CommandRecord(m_path, 2), expected);
  // DROP ran as a RENAME -> RENAME back.
  expected = header(999, "QX_Mask", 1, {0, 0, 0, 0});
  // In both rename records, the name the table is renamed to comes first, then its present name.
  Name(expected, "QX_Mask");
  Name(expected, dropName);
  EXPECT_EQ(CommandRecord(m_path, 3), expected);
  // CREATE -> RENAME away.
  expected = header(999, "__M1_S1", 8, {0, 0, 0, 0});
  Name(expected, createName);
  Name(expected, "__M1_S1");
  EXPECT_EQ(CommandRecord(m_path, 4), expected);
}

// RecoverUndo rebuilds QX_UndoCommand only when no redo transaction is stored, and GetTable must
// match both kind and name.
TEST_F(StatementTest, JournalTablesComeOnceAndOnlyWhenNoTransactionIsStored) {
  CQXDBUndoJournal& journal = m_document.Journal();
  int32_t id = -1;
  // A new document stores no transaction, so the name read back is empty.
  EXPECT_TRUE(journal.ReadLastTransaction(true, id).empty());
  ASSERT_EQ(Query("INSERT INTO QX_RedoTransact VALUES (4, 'Paste');"), "");
  // Reads back the row inserted directly through sqlite3, and sets id to its QX_ID, 4.
  EXPECT_EQ(journal.ReadLastTransaction(false, id), u"Paste");
  EXPECT_EQ(id, 4);
  ASSERT_EQ(Query("DROP TABLE QX_UndoCommand;"), "");
  EXPECT_EQ(journal.RecoverUndo(*m_document.MainConnection()), kDbOk);
  EXPECT_EQ(journal.LastRedoTransaction(), 4);
  EXPECT_EQ(m_document.TableExists("QX_UndoCommand"), 0);  // a transaction exists: left alone
  ASSERT_EQ(Query("DELETE FROM QX_RedoTransact;"), "");
  // With QX_RedoTransact emptied, recovery recreates the dropped table, which shows up once the
  // commit runs.
  EXPECT_EQ(journal.RecoverUndo(*m_document.MainConnection()), kDbOk);
  m_document.MainConnection()->Commit();
  EXPECT_EQ(m_document.TableExists("QX_UndoCommand"), 1);
  EXPECT_EQ(journal.GetTable(kTableCommand, "QX_RedoCommand")->Name(), "QX_RedoCommand");
  // A matching name under the wrong kind gives nullptr.
  EXPECT_EQ(journal.GetTable(kTableCommand, "QX_UndoTransact"), nullptr);
  EXPECT_EQ(journal.GetTable(kTableTransact, "QX_UndoTransact")->Kind(), kTableTransact);
  EXPECT_TRUE(m_document.MainConnection()->ErrorText().empty());
}

}  // namespace
