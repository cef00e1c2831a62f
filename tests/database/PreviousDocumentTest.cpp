// The database a new document replaces: what SQLite left beside it is taken back into it first,
// a connection that has it open keeps it, and anything that is no database is left as it is.

#include "database/PreviousDocument.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "support/SqlQuery.h"
#include "support/SqliteLeftovers.h"
#include "support/TestEnvironment.h"

namespace {

using testsupport::HeldDatabase;
using testsupport::Query;
using testsupport::ReadFile;
using testsupport::TempFolder;
using Rows = testsupport::Rows;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A database of one table t holding the rows 1 and 2.
void MakeDatabase(const std::string& path) {
  HeldDatabase db(path);
  ASSERT_EQ(db.Run("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2);"), SQLITE_OK);
}

TEST(PreviousDocument, WhatSQLiteLeftBesideItIsTakenBackBeforeItIsHeld) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> leave;
    const char* rows;  // the rows of t once it is let go
  };
  const Case cases[] = {
      {"write-ahead frames of a writer that ended without writing them back",
       [](const std::string& path) { testsupport::LeaveWriteAheadFrames(path, "INSERT INTO t VALUES (3)"); }, "3"},
      {"a hot journal of a writer that died in its transaction",
       [](const std::string& path) {
         testsupport::LeaveHotJournal(path, std::string("DELETE FROM t;") + testsupport::kManyPages);
       },
       "2"},
      {"nothing beside it", [](const std::string&) {}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string path = temp.Join("a.qx3");
    MakeDatabase(path);
    c.leave(path);
    PreviousDocument previous;
    ASSERT_EQ(previous.Hold(path), PreviousDocument::Result::Held);
    for (const std::string& suffix : PreviousDocument::FilesBeside()) {
      EXPECT_FALSE(Exists(path + suffix) && ReadFile(path + suffix) != "") << suffix << " still holds something";
    }
    // Held: no other connection reads it meanwhile.
    {
      HeldDatabase other(path);
      EXPECT_EQ(other.Run("SELECT count(*) FROM t"), SQLITE_BUSY);
    }
    previous.Release();
    EXPECT_EQ(Query(path, "PRAGMA quick_check"), (Rows{{"ok"}}));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM t"), (Rows{{c.rows}}));
    EXPECT_EQ(Query(path, "SELECT count(*) FROM sqlite_master WHERE name = 'spill'"), (Rows{{"0"}}));
  }
}

TEST(PreviousDocument, AConnectionThatHasItOpenKeepsIt) {
  struct Case {
    const char* name;
    const char* statements;  // what the other connection runs and keeps
    const char* rows;        // the rows of t it sees
  };
  const Case cases[] = {
      {"in write-ahead mode, its changes not written back", "PRAGMA journal_mode=WAL; DELETE FROM t WHERE x = 1;", "1"},
      {"reading in rollback mode", "BEGIN; SELECT count(*) FROM t;", "2"},
      {"writing in rollback mode", "BEGIN IMMEDIATE; DELETE FROM t WHERE x = 1;", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const std::string path = temp.Join("a.qx3");
    MakeDatabase(path);
    HeldDatabase holder(path);
    ASSERT_EQ(holder.Run(c.statements), SQLITE_OK);
    const std::string wal = ReadFile(path + "-wal");
    PreviousDocument previous;
    EXPECT_EQ(previous.Hold(path), PreviousDocument::Result::InUse);
    EXPECT_EQ(ReadFile(path + "-wal"), wal);
    EXPECT_EQ(holder.Value("SELECT count(*) FROM t"), c.rows);
    EXPECT_EQ(holder.Value("PRAGMA quick_check"), "ok");
  }
}

TEST(PreviousDocument, WhatIsNoDatabaseIsLeftAsItIs) {
  TempFolder temp;
  // A journal beside another program's file is not rolled into it.
  const std::string path = temp.Join("text.qx3");
  MakeDatabase(path);
  testsupport::LeaveHotJournal(path, testsupport::kManyPages);
  testsupport::WriteFile(path, "another program's text");
  const std::string journal = ReadFile(path + "-journal");
  PreviousDocument previous;
  EXPECT_EQ(previous.Hold(path), PreviousDocument::Result::NoDatabase);
  EXPECT_EQ(ReadFile(path), "another program's text");
  EXPECT_EQ(ReadFile(path + "-journal"), journal);
  // Nor is a link followed, nor anything made where nothing is.
  MakeDatabase(temp.Join("target.qx3"));
  ASSERT_EQ(::symlink(temp.Join("target.qx3").c_str(), temp.Join("link.qx3").c_str()), 0);
  EXPECT_EQ(previous.Hold(temp.Join("link.qx3")), PreviousDocument::Result::NoDatabase);
  EXPECT_EQ(previous.Hold(temp.Join("missing.qx3")), PreviousDocument::Result::NoDatabase);
  EXPECT_FALSE(Exists(temp.Join("missing.qx3")));
}

}  // namespace
