// A failed statement is sorted: the environment's failures raise a write failure once a writer
// asks for it, refusals of the content are kept, by kind of row and reason, for the conversion log.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <string>

#include "DatabaseTestSupport.h"
#include "system/Text.h"
#include "system/WriteFailure.h"

namespace {

using dbtest::DatabaseTest;
using dbtest::TestDocument;

class StatementFailureTest : public DatabaseTest {};

TEST_F(StatementFailureTest, TheEnvironmentsFailuresRaiseOnceAskedFor) {
  Written("doc.qx3");
  TestDocument document;
  ASSERT_EQ(document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
  CQXDBConnection& main = *document.MainConnection();
  const SqlException full(SQLITE_FULL, "database or disk is full", ENOSPC);
  // Not asked for: logged as ever, and nothing else.
  main.ReportError(full, "INSERT INTO QX_Page (QX_ID) VALUES (:1);", false, true);
  EXPECT_TRUE(document.Refusals().empty());

  document.SetEnvironmentFailureWhat(u"the new document");
  struct Case {
    SqlException error;
    const char* reason;
  };
  const Case cases[] = {
      {full, "database or disk is full (No space left on device)"},
      {SqlException(SQLITE_IOERR, "disk I/O error", EFBIG), "disk I/O error (File too large)"},
      {SqlException(SQLITE_BUSY, "database is locked"), "database is locked"},
      {SqlException(SQLITE_NOMEM, "out of memory"), "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      main.ReportError(c.error, "", false, true);
      ADD_FAILURE() << "no failure raised";
    } catch (const platform::WriteFailure& failure) {
      EXPECT_EQ(platform::Utf16ToUtf8(failure.What()), "the new document");
      EXPECT_EQ(platform::Utf16ToUtf8(failure.Reason()), c.reason);
    }
  }
  EXPECT_TRUE(document.Refusals().empty());
  document.Pool().Close();
}

TEST_F(StatementFailureTest, RefusalsOfTheContentAreCountedByKindAndReason) {
  Written("doc.qx3");
  TestDocument document;
  ASSERT_EQ(document.OpenOrCreate(Path16("doc.qx3")), kDbOk);
  document.SetEnvironmentFailureWhat(u"the new document");
  CQXDBConnection& main = *document.MainConnection();
  const SqlException nan(SQLITE_CONSTRAINT, "NOT NULL constraint failed: __M1_S2.QX_Time");
  const SqlException big(SQLITE_TOOBIG, "string or blob too big");
  main.ReportError(nan, "INSERT INTO __M1_S2 (QX_ID, QX_Time) VALUES (:1, :2);", false, true);
  main.ReportError(nan, "INSERT INTO __M1_S2 (QX_ID, QX_Time) VALUES (:1, :2);", false, true);
  main.ReportError(big, "UPDATE QX_DrawObj SET QX_Data=:1 WHERE QX_ID=:2;", false, true);
  // Not in the log: not a refusal either.
  main.ReportError(big, "INSERT INTO QX_Image (QX_ID) VALUES (:1);", false, false);
  // No id left is the content's doing, whatever its code.
  main.ReportError(SqlException::ContentRefusal(SQLITE_FULL, "No id left in QX_Page."), "", false, true);
  // A text of no known form names no table.
  main.ReportError(big, "SELECT\r\n1;\tx", false, true);

  const auto& refusals = document.Refusals();
  ASSERT_EQ(refusals.size(), 4u);
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[0].what), "sample records of measurement 1, block 2");
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[0].reason), "NOT NULL constraint failed: __M1_S2.QX_Time");
  EXPECT_EQ(refusals[0].count, 2);
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[1].what), "a drawing object");
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[1].reason), "string or blob too big");
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[2].what), "a row");
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[2].reason), "No id left in QX_Page.");
  EXPECT_EQ(platform::Utf16ToUtf8(refusals[3].what), "a row");
  EXPECT_EQ(refusals[3].count, 1);
  document.Pool().Close();
}

}  // namespace
