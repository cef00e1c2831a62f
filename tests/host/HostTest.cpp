// What the host program says of itself: its usage, the data folder it prepares, where a new
// document went, and why a conversion failed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "AppTestSupport.h"
#include "lib/QxwSample.h"
#include "lib/TableForms.h"
#include "support/SqliteLeftovers.h"
#include "support/TestEnvironment.h"
#include "system/RegionalSettings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using apptest::RegexEscaped;
using apptest::RunProgram;
using Rows = std::vector<std::vector<std::string>>;

const std::string kDateTime = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )";

std::string Usage() { return RunProgram({apptest::HostPath(), "--help"}).out; }

// The progress of the sample's conversion, which counts the objects of its page.
std::string SampleProgress() {
  return "progress start " + std::to_string(qxtools::sample::kStepCount) + "\nprogress end\n";
}

std::string NewDocumentLine(const std::string& destination) {
  return "qxconvert: new document " + RegexEscaped(destination) + R"( \(converted in \d+\.\d{3} s\)\n)";
}

// A stand-in for the converter: a shell script run with the converter's command line, which
// finds the destination in "-DST=" and then does what the body says.
std::string WriteFakeConverter(const std::string& path, const std::string& body) {
  testsupport::WriteFile(path,
                         "#!/bin/sh\n"
                         "for a in \"$@\"; do case \"$a\" in -DST=*) d=${a#-DST=\\\"}; d=${d%\\\"};; esac; done\n" +
                             body);
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Host, HelpAndWrongCommandLines) {
  apptest::Sandbox sandbox;
  fs::remove_all(sandbox.DataFolder());
  const std::string usage = Usage();
  EXPECT_TRUE(usage.starts_with("usage: qxconvert [--secured] [--] SOURCE.qxw [DESTINATION.qx3]\n")) << usage;
  EXPECT_NE(usage.find("  -h, --help "), std::string::npos) << usage;
  EXPECT_NE(usage.find("  --  "), std::string::npos) << usage;
  // Every line fits a terminal of 80 columns.
  for (size_t begin = 0, end; (end = usage.find('\n', begin)) != std::string::npos; begin = end + 1)
    EXPECT_LE(end - begin, 80u) << usage.substr(begin, end - begin);

  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const auto help = RunProgram({apptest::HostPath(), "a.qxw", option});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, usage);
    EXPECT_EQ(help.err, "");
  }

  struct WrongCase {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const WrongCase cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"a.qxw", "--secure"}, "unknown option --secure"},
      {{"-o", "x"}, "unknown option -o"},
      {{"a.qxw", "-s"}, "unknown option -s"},
      {{"--", "a.qxw", "b.qx3", "--secured"}, "more than a source and a destination given"},
      {{}, "no document given"},
      {{"--secured"}, "no document given"},
      {{"a.qxw", ""}, "an empty argument names no document"},
      {{"a.qxw", "b.qx3", "c"}, "more than a source and a destination given"},
      {{"--window", "a.qxw"}, "--window converts no document given on the command line"},
      // What the user typed is shown, not sent to the terminal.
      {{"--\033[2J\033[31m"}, "unknown option --\\033[2J\\033[31m"},
  };
  for (const WrongCase& c : cases) {
    SCOPED_TRACE(c.complaint);
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qxconvert: " + c.complaint + "\n" + usage);
  }
  // Nothing ran, so nothing was prepared.
  EXPECT_FALSE(fs::exists(sandbox.DataFolder()));
}

TEST(Host, RefusesBadCommandLinesAndMissingSources) {
  apptest::Sandbox sandbox;
  fs::remove_all(sandbox.DataFolder());
  EXPECT_EQ(RunProgram({apptest::HostPath()}).exitCode, 2);
  EXPECT_EQ(RunProgram({apptest::HostPath(), "a.qxw", "b.qx3", "c"}).exitCode, 2);
  EXPECT_EQ(RunProgram({apptest::HostPath(), "a.qxw", "--unknown"}).exitCode, 2);
  EXPECT_EQ(RunProgram({apptest::HostPath(), "--window", "a.qxw"}).exitCode, 2);

  // A path the converter's command line cannot carry is named, the first of them, as it is shown.
  const std::string quoted = sandbox.Folder("q\"uote\033[31m") + "/a.qxw";
  { std::ofstream(quoted) << "x"; }
  const std::string plain = sandbox.Folder("docs") + "/a.qxw";
  { std::ofstream(plain) << "x"; }
  const std::string shown = sandbox.Root() + "/q\"uote\\033[31m/a.qxw";
  const std::vector<std::string> quotedRuns[] = {{quoted}, {quoted, quoted + ".qx3"}, {plain, quoted + ".qx3"}};
  for (const std::vector<std::string>& paths : quotedRuns) {
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), paths.begin(), paths.end());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "qxconvert: " + (paths.front() == plain ? shown + ".qx3" : shown) +
                              ": paths holding a double quote cannot be passed to the converter\n");
  }

  // "no such file" only where there is none; otherwise the system's reason.
  const std::string hidden = sandbox.Folder("hidden");
  { std::ofstream(hidden + "/a.qxw") << "x"; }
  ASSERT_EQ(::chmod(hidden.c_str(), 0600), 0);
  // Root passes every folder's permissions: the host then runs without that privilege.
  std::vector<std::string> unprivileged;
  if (::geteuid() == 0) unprivileged = {"/usr/bin/setpriv", "--bounding-set=-all", "--"};
  // A relative name cannot be made absolute once the working folder is gone.
  const std::string gone = sandbox.Root() + "/gone";
  const std::vector<std::string> inRemovedFolder = {"/bin/sh", "-c",
                                                    "mkdir \"$0\" && cd \"$0\" && rmdir \"$0\" && exec \"$@\"", gone};
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> prefix;
    std::string named;  // the path the refusal names; none: the first of the paths
    const char* reason;
  };
  const Case cases[] = {
      {{sandbox.Root() + "/missing.qxw"}, {}, "", "no such file"},
      {{sandbox.Root() + "/missing/a.qxw"}, {}, "", "no such file"},
      // No folder to leave by "..": the document beside it is not the one named.
      {{sandbox.Root() + "/docs/missing/../a.qxw"}, {}, "", "no such file"},
      {{hidden + "/a.qxw"}, unprivileged, "", "Permission denied"},
      {{sandbox.Root() + "/" + std::string(300, 'n') + ".qxw"}, {}, "", "File name too long"},
      {{"s.qxw"}, inRemovedFolder, "", "No such file or directory"},
      {{plain, "s.qx3"}, inRemovedFolder, "s.qx3", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.back());
    std::vector<std::string> commandLine = c.prefix;
    commandLine.push_back(apptest::HostPath());
    commandLine.insert(commandLine.end(), c.paths.begin(), c.paths.end());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "qxconvert: " + (c.named.empty() ? c.paths.front() : c.named) + ": " + c.reason + "\n");
    EXPECT_EQ(result.out, "");
  }
  // Each was refused before anything was prepared.
  EXPECT_FALSE(fs::exists(sandbox.DataFolder()));
  ::chmod(hidden.c_str(), 0700);
}

TEST(Host, DoubleDashEndsTheOptions) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  testsupport::WriteFile(source, "any");
  // The destination is what the converter is asked to write; the stand-in writes nothing.
  const apptest::ScopedEnv converter(
      "QX_CONVERTER", WriteFakeConverter(sandbox.Root() + "/fake-converter", "echo \"$d\" >&2\nexit 0\n").c_str());
  const std::string dashed = fs::absolute("-h.qx3").string();

  const auto result = RunProgram({apptest::HostPath(), "--", source, "-h.qx3"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, dashed + "\n");
  EXPECT_TRUE(std::regex_match(result.out, std::regex(NewDocumentLine(dashed)))) << result.out;
  EXPECT_FALSE(fs::exists(dashed));

  // After "--" an option's name is a document like any other.
  const auto missing = RunProgram({apptest::HostPath(), "--", "--secured"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "qxconvert: " + fs::absolute("--secured").string() + ": no such file\n");
}

// The converter is started as the main application starts it: the documents, the window its
// progress goes to and the secured flag, which only --secured sets; with --window no documents.
TEST(Host, GivesTheConverterTheMainApplicationsCommandLine) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  testsupport::WriteFile(source, "any");
  const std::string received = sandbox.Root() + "/received";
  const apptest::ScopedEnv converter(
      "QX_CONVERTER",
      WriteFakeConverter(sandbox.Root() + "/fake-converter", "printf '%s\\n' \"$@\" > '" + received + "'\nexit 0\n")
          .c_str());
  const std::string documents = RegexEscaped("-SRC=\"" + source + "\"\n-DST=\"" + destination + "\"\n");
  const std::string window = "-HWND=[0-9A-F]{8}\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string received;  // a regular expression
  };
  const Case cases[] = {
      {{source}, documents + window + "-SEC=0\n"},
      {{"--secured", source}, documents + window + "-SEC=1\n"},
      {{source, "--secured"}, documents + window + "-SEC=1\n"},
      {{"--window"}, window + "-SEC=0\n"},
      {{"--window", "--secured"}, window + "-SEC=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    fs::remove(received);
    EXPECT_EQ(RunProgram(commandLine).exitCode, 0);
    const std::string arguments = apptest::ReadFile(received);
    EXPECT_TRUE(std::regex_match(arguments, std::regex(c.received))) << arguments;
  }
}

// Leaves a hot journal beside the database: a writer that ends mid-transaction once its cache of
// one page has spilled changed pages into the file. The next connection that writes rolls the file
// back from the journal.
void LeaveHotJournal(const std::string& path, const std::string& change) {
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) _exit(1);
    const std::string statements = "PRAGMA cache_size = 1; BEGIN; " + change;
    _exit(sqlite3_exec(database, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  const int status = testsupport::WaitForChild(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(fs::file_size(path + "-journal"), 0u);
}

// Marks the database's file as one in rollback mode, whatever a log beside it holds.
void MarkRollbackMode(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(18);
  file.write("\1\1", 2);
  ASSERT_TRUE(file.good());
}

// Only a QX3 document, a database whose schema is empty or an empty file is written over: any
// other file there (an old document given twice by a shell pattern, the user's notes, another
// program's database, also one holding only a view, or a document to which another program added
// a view, a trigger, an index or a table of its own) is refused before anything is prepared or
// started, and so is a database that cannot be read to tell, with the reason. What documents the
// main application has written may hold is theirs: the mask table and its indexes, tables the
// journal keeps under GUID names, SQLite's statistics. A database is read with its write-ahead log
// where a regular file stands as that, and needs no shared-memory file; a journal left by a writer
// that ended mid-change is not rolled back, and the file is judged as it stands. Telling leaves
// the file, what stands beside it and its folder as they are, and makes nothing there or in the
// temporary folder. What is no regular file, at the destination or beside it, is the converter's
// to deal with; the host never opens it. A name may hold what an SQLite URI reads as its own ("?",
// "#", "%").
TEST(Host, WritesOverNothingButADocumentAnEmptyDatabaseOrAnEmptyFile) {
  const std::string kNotADocument = "not a QX3 document";
  struct Case {
    std::string name;
    std::function<void(const std::string& destination)> make;  // none: there is no destination
    int exitCode;
    std::string refusal = "";   // of exit code 2
    bool locked = false;        // another program holds the destination locked while the host runs
    bool converterRuns = true;  // else the converter is only noted, and the destination left
    std::string file = "jan.qxw";
  };
  const auto database = [](const std::string& statements) {
    return [statements](const std::string& d) { testsupport::Sqlite3Output(d, statements); };
  };
  // A new document made from the sample beside it, then changed by the statements.
  const auto document = [](const std::string& statements) {
    return [statements](const std::string& d) {
      ASSERT_EQ(RunProgram({apptest::HostPath(), fs::path(d).parent_path().string() + "/feb.qxw", d}).exitCode, 0);
      if (!statements.empty()) {
        EXPECT_EQ(testsupport::Sqlite3Output(d, statements), "");
      }
    };
  };
  // Three hundred rows of a kilobyte each, selected by the insert's start.
  const auto rows = [](const std::string& insert) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) " + insert + " FROM n;";
  };
  // A new document in write-ahead mode, with a change in its log.
  const auto logged = [&](const std::string& d) {
    document("")(d);
    testsupport::LeaveWriteAheadFrames(d, "INSERT INTO QX_GenericStream VALUES (1000, x'00');");
  };
  const std::string notes = "CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');";
  const Case cases[] = {
      {"an old document", [](const std::string& d) { qxtools::WriteSampleDocument(d); }, 2, kNotADocument},
      {"a text file", [](const std::string& d) { testsupport::WriteFile(d, "notes\n"); }, 2, kNotADocument},
      {"a link to a text file",
       [](const std::string& d) {
         testsupport::WriteFile(d + ".txt", "notes\n");
         fs::create_symlink(d + ".txt", d);
       },
       2, kNotADocument},
      {"another program's database", database("CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');"), 2,
       kNotADocument},
      {"another program's database in write-ahead mode",
       database("PRAGMA journal_mode=WAL; CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');"), 2, kNotADocument},
      {"a database with some of a document's tables",
       database("CREATE TABLE QX_Measure(x); CREATE TABLE QX_Page(x); CREATE TABLE QX_UndoCommand(x);"), 2,
       kNotADocument},
      {"a database holding only a view", database("CREATE VIEW mine AS SELECT 1 AS x;"), 2, kNotADocument},
      {"a document with another program's view", document("CREATE VIEW mine AS SELECT QX_ID FROM QX_Page;"), 2,
       kNotADocument},
      {"a document with another program's trigger",
       document("CREATE TRIGGER mine AFTER INSERT ON QX_Page BEGIN SELECT 1; END;"), 2, kNotADocument},
      {"a document with another program's index", document("CREATE INDEX mine ON QX_Page(QX_PageNumber);"), 2,
       kNotADocument},
      {"a document with another program's table", document("CREATE TABLE notes(x);"), 2, kNotADocument},
      {"a locked database", database("CREATE TABLE notes(x);"), 2, "database is locked", true},
      {"a damaged database",
       [](const std::string& d) { testsupport::WriteFile(d, std::string("SQLite format 3\0", 16) + "damaged"); }, 2,
       "file is not a database"},
      {"another program's database with a hot journal",
       [&](const std::string& d) {
         testsupport::Sqlite3Output(d, "CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');");
         LeaveHotJournal(d, rows("INSERT INTO notes SELECT randomblob(1000)"));
       },
       2, kNotADocument},
      {"another program's database named with ?, # and %",
       database("CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');"), 2, kNotADocument, false, true,
       "q?a#b%41.qx3"},
      {"another program's database whose tables are only in its log",
       [&](const std::string& d) { testsupport::LeaveWriteAheadFrames(d, notes); }, 2, kNotADocument},
      {"another program's database in rollback mode whose tables are in a log beside it",
       [&](const std::string& d) {
         testsupport::LeaveWriteAheadFrames(d, notes);
         MarkRollbackMode(d);
         fs::remove(d + "-shm");
       },
       2, kNotADocument},
      {"another program's database with a folder for its journal",
       [&](const std::string& d) {
         database(notes)(d);
         fs::create_directory(d + "-journal");
       },
       2, kNotADocument},
      {"another program's database with a link for its journal",
       [&](const std::string& d) {
         database(notes)(d);
         fs::create_symlink(fs::path(d).parent_path() / "feb.qxw", d + "-journal");
       },
       2, kNotADocument},
      {"an empty file", [](const std::string& d) { testsupport::WriteFile(d, ""); }, 0},
      {"a database without tables", database("PRAGMA user_version = 7;"), 0},
      {"a new document", document(""), 0},
      {"a new document named with ?, # and %", document(""), 0, "", false, true, "q?a#b%41.qx3"},
      {"a document of the main application",
       document(
           "CREATE TABLE QX_Mask (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_MeasID INTEGER NOT NULL, "
           "QX_ChannelID INTEGER NOT NULL, QX_Data SQLITE_BLOB NOT NULL); "
           "CREATE INDEX QX_Mask_Idx1 ON QX_Mask (QX_MeasID); CREATE INDEX QX_Mask_Idx2 ON QX_Mask (QX_ChannelID); "
           "ALTER TABLE __M1_S2 RENAME TO GUID_0123ABCD_4567_89EF_0123_456789ABCDEF; ANALYZE;"),
       0},
      {"a new document with a hot journal",
       [&](const std::string& d) {
         document("")(d);
         LeaveHotJournal(d, rows("INSERT INTO QX_GenericStream SELECT 1000 + i, randomblob(1000)"));
       },
       0, "", false, false},
      {"a document copied with its log, without shared memory",
       [&](const std::string& d) {
         logged(d);
         fs::remove(d + "-shm");
       },
       0, "", false, false},
      {"a document whose shared memory is a FIFO",
       [&](const std::string& d) {
         logged(d);
         fs::remove(d + "-shm");
         ASSERT_EQ(mkfifo((d + "-shm").c_str(), 0600), 0);
       },
       0, "", false, false},
      {"a document whose log is a FIFO",
       [&](const std::string& d) {
         document("")(d);
         ASSERT_EQ(mkfifo((d + "-wal").c_str(), 0600), 0);
       },
       0, "", false, false},
      {"a document whose journal is a FIFO",
       [&](const std::string& d) {
         document("")(d);
         ASSERT_EQ(mkfifo((d + "-journal").c_str(), 0600), 0);
       },
       0, "", false, false},
      {"a document whose log is a folder",
       [&](const std::string& d) {
         document("")(d);
         fs::create_directory(d + "-wal");
       },
       0, "", false, false},
      // Read through the link, that log would make the document another program's.
      {"a document whose log is a link to another program's log",
       [&](const std::string& d) {
         const std::string other = fs::path(d).parent_path().parent_path() / "other.db";
         testsupport::LeaveWriteAheadFrames(other, notes);
         document("")(d);
         fs::create_symlink(other + "-wal", d + "-wal");
       },
       0, "", false, false},
      {"none", nullptr, 0},
      {"a FIFO", [](const std::string& d) { ASSERT_EQ(mkfifo(d.c_str(), 0600), 0); }, 1},
      {"a folder", [](const std::string& d) { fs::create_directory(d); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::Sandbox sandbox;
    const std::string folder = sandbox.Folder("docs");
    const std::string destination = folder + "/" + c.file;
    qxtools::WriteSampleDocument(folder + "/feb.qxw");
    if (c.make) c.make(destination);
    const bool left = c.exitCode == 2 || !c.converterRuns;
    // Every entry of the folder: what it is, and the bytes of a file or the target of a link.
    const auto entries = [&] {
      std::map<std::string, std::string> found;
      for (const auto& entry : fs::directory_iterator(folder)) {
        std::string& what = found[entry.path().filename()];
        switch (fs::symlink_status(entry.path()).type()) {
          case fs::file_type::regular: what = "file " + apptest::ReadFile(entry.path()); break;
          case fs::file_type::symlink: what = "link " + fs::read_symlink(entry.path()).string(); break;
          case fs::file_type::directory: what = "folder"; break;
          case fs::file_type::fifo: what = "FIFO"; break;
          default: what = "other"; break;
        }
      }
      return found;
    };
    const auto names = [](const std::map<std::string, std::string>& found) {
      std::vector<std::string> listed;
      for (const auto& [name, what] : found) listed.push_back(name);
      return listed;
    };
    const std::map<std::string, std::string> before = left ? entries() : std::map<std::string, std::string>();
    fs::remove_all(fs::path(sandbox.DataFolder()).parent_path().parent_path());
    // The converter, as far as the host can tell; it notes that it ran.
    const std::string started = sandbox.Root() + "/started";
    const std::string then = c.converterRuns ? "exec '" + apptest::ConverterPath() + "' \"$@\"\n" : "exit 0\n";
    const apptest::ScopedEnv converter(
        "QX_CONVERTER",
        WriteFakeConverter(sandbox.Root() + "/noting-converter", "touch '" + started + "'\n" + then).c_str());
    sqlite3* holder = nullptr;
    if (c.locked) {
      ASSERT_EQ(sqlite3_open(destination.c_str(), &holder), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    const auto result = RunProgram({apptest::HostPath(), folder + "/feb.qxw", destination}, std::chrono::seconds(60));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(fs::exists(started), c.exitCode != 2);
    sqlite3_close(holder);
    if (left) {
      const std::map<std::string, std::string> after = entries();
      EXPECT_EQ(names(after), names(before));
      for (const auto& [name, what] : before)
        EXPECT_TRUE(after.contains(name) && after.at(name) == what) << name << " changed";
    }
    EXPECT_TRUE(fs::is_empty(sandbox.Root() + "/tmp"));
    if (c.exitCode == 2) {
      EXPECT_EQ(result.err, "qxconvert: " + destination + ": " + c.refusal + "; it is left as it is\n");
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(fs::exists(sandbox.DataFolder()));
    } else if (c.exitCode == 0 && c.converterRuns) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(apptest::Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
      EXPECT_EQ(apptest::Query(destination, "SELECT name FROM sqlite_master WHERE name IN ('notes', 'QX_Page')"),
                (Rows{{"QX_Page"}}));
    } else if (c.exitCode == 1) {
      EXPECT_TRUE(apptest::WithoutHostLines(result.err).starts_with("Conversion failed: the destination is "))
          << result.err;
      EXPECT_EQ(fs::symlink_status(destination).type(),
                c.name == "a FIFO" ? fs::file_type::fifo : fs::file_type::directory);
    }
    EXPECT_EQ(fs::is_symlink(destination), c.name == "a link to a text file");
  }
}

// However a path is spelt, the converter gets it absolute and without "." or "..": one catalogue
// entry for one document, and messages that name it plainly. Its folder is the one the system
// finds (after a symbolic link, ".." leads out of the link's target, as for any program that
// opens the name), its last part the name as typed: a link there stays a link. The default
// destination replaces the old extension in any case.
TEST(Host, PassesEachPathAbsoluteAndPlain) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  fs::create_directory(folder + "/sub");
  qxtools::WriteSampleDocument(folder + "/x.qxw");
  qxtools::WriteSampleDocument(folder + "/S.QXW");
  // l/.. is elsewhere/b for the system, not docs.
  const std::string elsewhere = fs::canonical(sandbox.Folder("elsewhere/b/c")).parent_path().string();
  qxtools::WriteSampleDocument(elsewhere + "/x.qxw");
  fs::create_directory_symlink(elsewhere + "/c", folder + "/l");
  fs::create_directory_symlink(folder, folder + "/lnk");
  fs::create_symlink("x.qxw", folder + "/linked.qxw");
  testsupport::WriteFile(folder + "/sub/kept.qx3", "");
  fs::create_symlink("sub/kept.qx3", folder + "/dlink.qx3");
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  // As the host sees it, whatever links lie on the way.
  const std::string here = fs::current_path().string();

  struct Case {
    std::vector<std::string> arguments;
    std::string source;
    std::string destination;
  };
  const Case cases[] = {
      {{"x.qxw"}, here + "/x.qxw", here + "/x.qx3"},
      {{"./x.qxw"}, here + "/x.qxw", here + "/x.qx3"},
      {{"sub/../x.qxw"}, here + "/x.qxw", here + "/x.qx3"},
      {{"./sub/.././x.qxw", "sub//../x.qx3"}, here + "/x.qxw", here + "/x.qx3"},
      {{here + "/sub/../x.qxw", here + "/./x.qx3"}, here + "/x.qxw", here + "/x.qx3"},
      {{"S.QXW"}, here + "/S.QXW", here + "/S.qx3"},
      {{"l/../x.qxw"}, elsewhere + "/x.qxw", elsewhere + "/x.qx3"},
      {{"lnk/S.QXW"}, here + "/S.QXW", here + "/S.qx3"},
      {{"linked.qxw"}, here + "/linked.qxw", here + "/linked.qx3"},
      {{"x.qxw", "lnk/dlink.qx3"}, here + "/x.qxw", here + "/dlink.qx3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    const std::string log = apptest::ReadFile(sandbox.LogPath());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::regex_match(result.out, std::regex(SampleProgress() + NewDocumentLine(c.destination))))
        << result.out;
    const std::string added = apptest::ReadFile(sandbox.LogPath()).substr(log.size());
    EXPECT_TRUE(added.find("Start conversion: " + c.source + "\r\n") != std::string::npos) << added;
  }
  fs::current_path(previous);
  EXPECT_EQ(apptest::Query(sandbox.CataloguePath(),
                           "SELECT f.QX_Name, a.QX_Name FROM QXD_Archive a JOIN QXD_Folders f ON f.QX_ID = "
                           "a.QX_FolderID ORDER BY a.QX_Name, f.QX_Name"),
            (Rows{{here, "S.qx3"}, {here, "dlink.qx3"}, {here, "linked.qx3"}, {here, "x.qx3"}, {elsewhere, "x.qx3"}}));
  EXPECT_EQ(apptest::Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Folders"), (Rows{{"2"}}));
  EXPECT_FALSE(fs::exists(folder + "/S.QXW.qx3"));
  // The linked source was read through its link; the linked destination was replaced, its target
  // left as it was.
  EXPECT_TRUE(fs::is_symlink(folder + "/linked.qxw"));
  EXPECT_FALSE(fs::is_symlink(folder + "/dlink.qx3"));
  EXPECT_EQ(fs::file_size(folder + "/sub/kept.qx3"), 0u);
}

TEST(Host, PreparesTheDataFolderOnceAndSaysWhereTheNewDocumentIs) {
  apptest::Sandbox sandbox;
  fs::remove_all(fs::path(sandbox.DataFolder()).parent_path().parent_path());
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  qxtools::WriteSampleDocument(source);

  const auto first = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_TRUE(std::regex_match(
      first.out, std::regex("qxconvert: created the data folder " + RegexEscaped(sandbox.DataFolder()) + "\n" +
                            SampleProgress() + NewDocumentLine(destination))))
      << first.out;
  // The catalogue and the conversion log are there after the first run.
  EXPECT_EQ(apptest::Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_Archive"), (Rows{{"a.qx3"}}));
  EXPECT_TRUE(std::regex_search(apptest::ReadFile(sandbox.LogPath()), std::regex("Start conversion: ")));

  const auto second = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(std::regex_match(second.out, std::regex(SampleProgress() + NewDocumentLine(destination)))) << second.out;
}

// Some launchers leave SIGCHLD ignored, which would have the converter reaped before it could be
// waited for: the run is reported as it went.
TEST(Host, WaitsForTheConverterWhenStartedWithChildSignalsIgnored) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  qxtools::WriteSampleDocument(source);
  const auto result = RunProgram({"/bin/bash", "-c", "trap '' CHLD; exec \"$0\" \"$@\"", apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(std::regex_match(result.out, std::regex(SampleProgress() + NewDocumentLine(destination)))) << result.out;
  EXPECT_EQ(apptest::Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(apptest::Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_Archive"), (Rows{{"a.qx3"}}));
}

// Without a data folder no conversion can be catalogued: one that cannot be made stops the run
// before the converter starts, for a document and for the window alike.
TEST(Host, DataFolderThatCannotBeMadeStopsTheRunBeforeAnythingIsWritten) {
  apptest::Sandbox sandbox;
  const std::string notAFolder = sandbox.Root() + "/programdata-file";
  testsupport::WriteFile(notAFolder, "a file where the folder would go");
  const apptest::ScopedEnv programData("QX_PROGRAMDATA", notAFolder.c_str());
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  qxtools::WriteSampleDocument(source);
  const std::string started = sandbox.Root() + "/started";
  const apptest::ScopedEnv converter(
      "QX_CONVERTER", WriteFakeConverter(sandbox.Root() + "/noting-converter",
                                         "touch '" + started + "'\nexec '" + apptest::ConverterPath() + "' \"$@\"\n")
                          .c_str());

  for (const std::vector<std::string>& arguments : {std::vector<std::string>{source}, {"--window"}}) {
    SCOPED_TRACE(arguments.front());
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qxconvert: cannot create the data folder " + notAFolder +
                              "/Korrin-Tal Software/QXWin3/: Not a directory; nothing was converted\n");
    EXPECT_FALSE(fs::exists(started));
    EXPECT_FALSE(fs::exists(destination));
  }
}

// Conversions share the data folder and its log: what the host quotes from it, the warnings of a
// success or the lines of a failure, is this run's alone, whatever another run (an earlier one, or
// one that writes while this one runs) put there.
TEST(Host, ShowsOnlyTheLinesOfItsOwnRunFromTheSharedConversionLog) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string earlier = folder + "/earlier.qxw";
  testsupport::WriteFile(earlier, "not an old document either");
  ASSERT_EQ(RunProgram({apptest::HostPath(), earlier}).exitCode, 1);
  // The real converter, once another run has added its lines.
  const std::string others = sandbox.Root() + "/others";
  testsupport::WriteFile(others,
                         "01/02/2024 10:00:01 Start conversion: /d/other.qxw\r\n"
                         "01/02/2024 10:00:02 Not converted: records of block 1 of measurement 2: 1 of 4 written\r\n"
                         "01/02/2024 10:00:03 End conversion. Elapsed time: 0.100 s\r\n");
  const apptest::ScopedEnv converter("QX_CONVERTER",
                                     WriteFakeConverter(sandbox.Root() + "/after-another-run",
                                                        "cat '" + others + "' >> '" + sandbox.LogPath() + "'\nexec '" +
                                                            apptest::ConverterPath() + "' \"$@\"\n")
                                         .c_str());

  struct Case {
    std::string name;
    std::function<void(const std::string& source)> write;
    int exitCode;
  };
  const Case cases[] = {
      {"a clean document", [](const std::string& source) { qxtools::WriteSampleDocument(source); }, 0},
      {"a failure", [](const std::string& source) { testsupport::WriteFile(source, "not an old document"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = folder + "/" + std::to_string(c.exitCode) + ".qxw";
    c.write(source);
    const auto result = RunProgram({apptest::HostPath(), source});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err.find("other"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("earlier"), std::string::npos) << result.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(result.err, "");
      continue;
    }
    EXPECT_EQ(apptest::WithoutHostLines(result.out), result.out);
    const std::string explanation =
        "qxconvert: the conversion failed \\(exit code 1\\)\n"
        "qxconvert: this run's lines of the conversion log " +
        RegexEscaped(sandbox.LogPath()) + ":\n  " + kDateTime + "Start conversion: " + RegexEscaped(source) + "\n(  " +
        kDateTime + ".*\n)*  " + kDateTime + R"(End conversion\. Elapsed time: \d+\.\d{3} s)" + "\n$";
    EXPECT_TRUE(std::regex_search(result.err, std::regex(explanation))) << result.err;
    // The converter's own message comes first.
    EXPECT_TRUE(result.err.starts_with(apptest::WithoutHostLines(result.err))) << result.err;
  }
}

TEST(Host, AFailedConversionShowsWhatTheLogsGainedInTheUsersCodePage) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  const std::string destination = folder + "/a.qx3";
  testsupport::WriteFile(source, "any");
  testsupport::WriteFile(sandbox.LogPath(), "an earlier line\r\n");
  testsupport::WriteFile(destination + ".log", "\r\nMain\r\nan earlier error\r\n");
  // Both logs are written in code page 1252: 0xE9 is an e with an acute accent. The converter
  // hands over the line it adds to the conversion log; the line another conversion adds there
  // meanwhile is not this run's.
  const apptest::ScopedEnv converter(
      "QX_CONVERTER",
      WriteFakeConverter(sandbox.Root() + "/fake-converter",
                         "echo \"the converter's own message\" >&2\n"
                         "log=\"$QX_PROGRAMDATA/Korrin-Tal Software/QXWin3/ConvertQxwToQZ3.log\"\n"
                         "printf 'a line of another run\\r\\n' >> \"$log\"\n"
                         "printf 'a line of this run,\\tcaf\\351\\r\\n' | tee -a \"$log\" >&\"$QX_RUN_LOG_FD\"\n"
                         "printf '\\r\\nMain\\r\\ncmd=INSERT, disk full (Native error code=13)\\r\\n' >> \"$d.log\"\n"
                         "exit 1\n")
          .c_str());

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "the converter's own message\n"
            "qxconvert: the conversion failed (exit code 1)\n"
            "qxconvert: this run's lines of the conversion log " +
                sandbox.LogPath() +
                ":\n"
                "  a line of this run,\\tcaf\u00e9\n"
                "qxconvert: the SQL error log " +
                destination +
                ".log:\n"
                "  Main\n"
                "  cmd=INSERT, disk full (Native error code=13)\n");

  // A log that is new is shown whole; a log that gained nothing is not named.
  fs::remove(destination + ".log");
  const auto again = RunProgram({apptest::HostPath(), source});
  EXPECT_NE(again.err.find("SQL error log " + destination + ".log:\n  Main\n  cmd=INSERT"), std::string::npos)
      << again.err;
  // A log that is a symbolic link is not read: what it points to may be any file.
  fs::remove(destination + ".log");
  testsupport::WriteFile(sandbox.Root() + "/private", "a private line\r\n");
  fs::create_symlink(sandbox.Root() + "/private", destination + ".log");
  const auto linked = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_EQ(linked.err.find("SQL error log"), std::string::npos) << linked.err;
  EXPECT_EQ(linked.err.find("private"), std::string::npos) << linked.err;
  const apptest::ScopedEnv quiet("QX_CONVERTER",
                                 WriteFakeConverter(sandbox.Root() + "/quiet-converter", "exit 1\n").c_str());
  EXPECT_EQ(RunProgram({apptest::HostPath(), source}).err, "qxconvert: the conversion failed (exit code 1)\n");
}

// Names, and the lines of the converter and of the logs, come from outside: what in them a
// terminal would take for a command (escape sequences and other control characters, C1 controls,
// bytes that are no UTF-8) is printed in C escapes, the backslash doubled, on standard output and
// standard error alike.
TEST(Host, ShowsNamesAndRelayedLinesEscaped) {
  apptest::Sandbox sandbox;
  const std::string docs = sandbox.Folder("docs");
  const std::string root = sandbox.Root();
  const std::string named = docs + "/esc\033[2J\033[31mred";
  const std::string shown = docs + "/esc\\033[2J\\033[31mred";
  testsupport::WriteFile(docs + "/a.qxw", "any");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::function<void()> prepare;
    const char* converter;    // what the converter does; none: there is no converter
    const char* programData;  // below the root; none: the sandbox's
    int exitCode;
    std::string expected;  // in the output or the error output
  };
  const Case cases[] = {
      {"the new document",
       {named + ".qxw"},
       [&] { testsupport::WriteFile(named + ".qxw", "any"); },
       "exit 0\n",
       nullptr,
       0,
       "qxconvert: new document " + shown + ".qx3 (converted in "},
      {"a missing source",
       {named + "-missing.qxw"},
       nullptr,
       "exit 0\n",
       nullptr,
       1,
       "qxconvert: " + shown + "-missing.qxw: no such file\n"},
      {"a destination left as it is",
       {docs + "/a.qxw", named + ".txt"},
       [&] { testsupport::WriteFile(named + ".txt", "notes\n"); },
       "exit 0\n",
       nullptr,
       2,
       "qxconvert: " + shown + ".txt: not a QX3 document; it is left as it is\n"},
      {"the converter's line",
       {docs + "/a.qxw"},
       nullptr,
       "printf 'Conversion failed: \\033[31m\\ttab\\\\back \\302\\233 \\377 \\177\\n' >&2\nexit 1\n",
       nullptr,
       1,
       "Conversion failed: \\033[31m\\ttab\\\\back \\302\\233 \\377 \\177\n"},
      {"a part not converted",
       {docs + "/a.qxw"},
       nullptr,
       "printf '01/02/2024 10:00:00 Not converted: \\033[2J block: damaged\\r\\n' >&\"$QX_RUN_LOG_FD\"\nexit 0\n",
       nullptr,
       0,
       "qxconvert: warning: Not converted: \\033[2J block: damaged\n"},
      {"this run's lines of the conversion log",
       {docs + "/a.qxw"},
       nullptr,
       "printf '01/02/2024 10:00:00 Start conversion: /d/\\033[31m.qxw\\r\\n' >&\"$QX_RUN_LOG_FD\"\nexit 1\n",
       nullptr,
       1,
       "\n  01/02/2024 10:00:00 Start conversion: /d/\\033[31m.qxw\n"},
      {"the SQL error log",
       {docs + "/a.qxw"},
       nullptr,
       "printf '\\r\\nMain\\r\\ncmd=\\033[2J, disk full\\r\\n' >> \"$d.log\"\nexit 1\n",
       nullptr,
       1,
       "\n  cmd=\\033[2J, disk full\n"},
      {"the data folder made",
       {docs + "/a.qxw"},
       nullptr,
       "exit 0\n",
       "data\033[31m",
       0,
       "qxconvert: created the data folder " + root + "/data\\033[31m/Korrin-Tal Software/QXWin3/\n"},
      // Bytes that look like UTF-8 but are none: overlong forms of two and three bytes, a
      // surrogate, past U+10FFFF; a C1 control in UTF-8; the last C0 control.
      {"bytes that only look like UTF-8",
       {docs + "/a.qxw"},
       nullptr,
       "printf 'Conversion failed: \\300\\257 \\340\\200\\200 \\340\\237\\277 \\355\\240\\200 "
       "\\364\\220\\200\\200 \\302\\200 \\037.\\n' >&2\nexit 1\n",
       nullptr,
       1,
       "Conversion failed: \\300\\257 \\340\\200\\200 \\340\\237\\277 \\355\\240\\200 \\364\\220\\200\\200 "
       "\\302\\200 \\037.\n"},
      {"a NUL byte in the converter's line",
       {docs + "/a.qxw"},
       nullptr,
       "printf 'Conversion failed: a\\000b\\n' >&2\nexit 1\n",
       nullptr,
       1,
       "Conversion failed: a\\000b\n"},
      {"the SQL error log's name",
       {docs + "/a.qxw", named + ".qx3"},
       nullptr,
       "printf 'Main\\r\\n' >> \"$d.log\"\nexit 1\n",
       nullptr,
       1,
       "qxconvert: the SQL error log " + shown + ".qx3.log:\n  Main\n"},
      {"the conversion log's name",
       {docs + "/a.qxw"},
       nullptr,
       "printf 'a line\\r\\n' >&\"$QX_RUN_LOG_FD\"\nexit 1\n",
       "log\033[31m",
       1,
       "qxconvert: this run's lines of the conversion log " + root +
           "/log\\033[31m/Korrin-Tal Software/QXWin3/ConvertQxwToQZ3.log:\n  a line\n"},
      {"a converter that cannot start",
       {docs + "/a.qxw"},
       nullptr,
       nullptr,
       nullptr,
       127,
       "qxconvert: cannot start " + root + "/missing\\033[31m: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prepare) c.prepare();
    const apptest::ScopedEnv converter(
        "QX_CONVERTER", c.converter != nullptr ? WriteFakeConverter(root + "/fake-converter", c.converter).c_str()
                                               : (root + "/missing\033[31m").c_str());
    std::optional<apptest::ScopedEnv> programData;
    if (c.programData != nullptr) programData.emplace("QX_PROGRAMDATA", (root + "/" + c.programData).c_str());
    std::vector<std::string> commandLine = {apptest::HostPath()};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, c.exitCode);
    const std::string both = result.out + result.err;
    EXPECT_NE(both.find(c.expected), std::string::npos) << both;
    for (const std::string& text : {result.out, result.err}) {
      const auto raw = std::find_if(text.begin(), text.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return (byte < 0x20 && byte != '\n') || byte == 0x7F || byte == 0xFF || byte == 0x9B;
      });
      EXPECT_EQ(raw, text.end()) << text;
    }
  }
}

// What the converter wrote last is shown however it ended: lines it wrote after the host's last
// read (here while the host was stopped), a last line it did not end, blank lines of its message
// box; and a converter ended by a signal is named.
TEST(Host, ShowsTheConvertersLastLinesAndHowItEnded) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  testsupport::WriteFile(source, "any");
  const std::string failed = "qxconvert: the conversion failed (exit code 1)\n";
  const std::string killed = "qxconvert: the converter was ended by signal 9 (Killed)\n";
  struct Case {
    std::string name;
    std::string converter;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {"ended by a signal", "kill -KILL $$\n", 137, killed},
      {"killed mid-line", "printf 'Conversion failed: cut' >&2\nkill -KILL $$\n", 137,
       "Conversion failed: cut\n" + killed},
      {"lines written after the last read",
       "h=$PPID\nkill -STOP $h\n"
       "printf '01/02/2024 10:00:00 Start conversion: /d/last.qxw\\r\\n' >&\"$QX_RUN_LOG_FD\"\n"
       "printf 'Conversion failed: last words\\n' >&2\n"
       "(sleep 0.5; kill -CONT $h) </dev/null >/dev/null 2>&1 3>&- &\nexit 1\n",
       1,
       "Conversion failed: last words\n" + failed + "qxconvert: this run's lines of the conversion log " +
           sandbox.LogPath() + ":\n  01/02/2024 10:00:00 Start conversion: /d/last.qxw\n"},
      {"a message box's blank lines",
       "printf 'Error opening sqlite database.\\n\\n/d/a.qx3: disk full\\n\\n' >&2\nexit 1\n", 1,
       "Error opening sqlite database.\n\n/d/a.qx3: disk full\n\n" + failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const apptest::ScopedEnv converter("QX_CONVERTER",
                                       WriteFakeConverter(sandbox.Root() + "/fake-converter", c.converter).c_str());
    const auto result = RunProgram({apptest::HostPath(), source});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
  }
}

// The host with the stand-in converter of tests/app/standins, which posts the messages it is given.
class HostWithStandIn : public ::testing::Test {
 protected:
  std::string Source() {
    const std::string source = m_sandbox.Folder("docs") + "/long.qxw";
    testsupport::WriteFile(source, "any");
    return source;
  }

  // Everything in the windows folder.
  std::vector<std::string> WindowFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_sandbox.Root() + "/windows"))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Starts the host on the source with its outputs discarded; the stand-in waits for a signal
  // once it has written its process id into the ready file.
  pid_t StartWaitingHost() {
    m_ready = m_sandbox.Root() + "/ready";
    m_waiting.emplace("QX_STANDIN_READY", m_ready.c_str());
    std::vector<std::string> arguments = {apptest::HostPath(), Source()};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t host = 0;
    EXPECT_EQ(posix_spawn(&host, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    m_waiting.reset();
    return host;
  }

  // The stand-in's process id once it runs; 0 when it did not start within 20 s.
  pid_t StandInWhenReady() const {
    for (int i = 0; i < 2000; ++i) {
      const std::string text = apptest::ReadFile(m_ready);
      if (text.ends_with("\n")) return static_cast<pid_t>(std::stoi(text));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // The signal the stand-in that outlives one received, once it has noted it; 0 when it did not
  // within 20 s.
  int SignalTheStandInReceived() const {
    for (int i = 0; i < 2000; ++i) {
      const std::string text = apptest::ReadFile(m_ready);
      if (const size_t line = text.find('\n');
          line != std::string::npos && text.ends_with("\n") && line + 1 < text.size())
        return std::stoi(text.substr(line + 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // Whether the child stopped within 20 s; it is not reaped.
  static bool Stopped(pid_t child) {
    kill(child, SIGSTOP);
    for (int i = 0; i < 2000; ++i) {
      int status = 0;
      const pid_t changed = waitpid(child, &status, WNOHANG | WUNTRACED);
      if (changed == child) return WIFSTOPPED(status);
      if (changed < 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  apptest::Sandbox m_sandbox;
  apptest::ScopedEnv m_converter{"QX_CONVERTER", apptest::StandInPath("qx_progress_standin").c_str()};
  std::optional<apptest::ScopedEnv> m_waiting;
  std::string m_ready;
};

TEST_F(HostWithStandIn, AtMostOneLinePerWholePercentGoesIntoAPipe) {
  // A conversion of 1,000 steps whose every value comes twice, as from a halved total: a line
  // at each tenth step, where the whole percent changes.
  std::string halved = "0 1000";
  std::string halvedLines = "progress start 1000\n";
  for (int value = 1; value <= 1000; ++value) {
    halved += " 1 " + std::to_string(value) + " 1 " + std::to_string(value);
    if (value % 10 == 0) halvedLines += "progress " + std::to_string(value) + "/1000\n";
  }
  halved += " 2 0";
  halvedLines += "progress end\n";
  struct Case {
    std::string name;
    bool window;  // the converter's window, which converts one document after another
    std::string messages;
    std::string lines;
  };
  const Case cases[] = {
      {"a halved total", false, halved, halvedLines},
      // Without a total each step is a line of its own.
      {"a total of 0", false, "0 0 1 5 1 6 2 0", "progress start 0\nprogress 5/0\nprogress 6/0\nprogress end\n"},
      {"two documents of the window", true, "0 10 1 10 2 0 0 10 1 10 2 0",
       "progress start 10\nprogress 10/10\nprogress end\nprogress start 10\nprogress 10/10\nprogress end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", c.messages.c_str());
    const auto result = RunProgram({apptest::HostPath(), c.window ? "--window" : Source()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(apptest::WithoutHostLines(result.out), c.lines);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(HostWithStandIn, AFailureOnATerminalLeavesTheBarAndStartsTheErrorOnItsOwnLine) {
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 1000 1 100 1 100 1 400 2 0");
  const apptest::ScopedEnv text("QX_STANDIN_STDERR",
                                "Conversion failed: the new document could not be written: No space left on device\n");
  const apptest::ScopedEnv code("QX_STANDIN_EXIT", "1");
  const auto result = apptest::RunOnTerminal({apptest::HostPath(), Source()});
  EXPECT_EQ(result.exitCode, 1);
  const auto bar = [](size_t filled, const char* percent) {
    return "\r[" + std::string(filled, '#') + std::string(40 - filled, ' ') + "] " + percent;
  };
  EXPECT_TRUE(result.out.starts_with(bar(0, "  0%") + bar(4, " 10%") + bar(16, " 40%") +
                                     "\nConversion failed: the new document could not be written: No space left on "
                                     "device\nqxconvert: the conversion failed (exit code 1)\n"))
      << result.out;
  EXPECT_EQ(result.out.find("100%"), std::string::npos) << result.out;
}

TEST_F(HostWithStandIn, ASuccessOnATerminalFillsTheBarOnce) {
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 1000 1 990 1 990 2 0");
  const auto result = apptest::RunOnTerminal({apptest::HostPath(), Source()});
  EXPECT_EQ(result.exitCode, 0);
  const auto bar = [](size_t filled, const char* percent) {
    return "\r[" + std::string(filled, '#') + std::string(40 - filled, ' ') + "] " + percent;
  };
  EXPECT_TRUE(result.out.starts_with(bar(0, "  0%") + bar(39, " 99%") + bar(40, "100%") + "\nqxconvert: new document "))
      << result.out;
}

// The bar fits the width of the terminal it is drawn on (none on too narrow a one) and follows it
// when it changes, is full only once the conversion succeeded, and is not drawn again after the
// converter's failure line, not even for progress that reaches the host later. The progress the
// converter posted before that line is drawn before it: the stand-in holds the host drawing the
// first progress it read until the rest and the line have come, so that the host finds them
// together.
TEST_F(HostWithStandIn, TheBarFitsTheTerminalAndEndsAtAFailure) {
  const apptest::ScopedEnv hold("QX_STANDIN_HOLD_OUTPUT", "1");
  const std::string failure =
      "Conversion failed: the new document could not be written: disk I/O error (File too large)\n";
  const std::string leftOut = "Not converted: records of block 1 of measurement 1: 1 of 4 written\n";
  struct Drawing {
    size_t cells;
    size_t filled;
    const char* percent;
  };
  // A bar wiped from its line.
  const Drawing kWiped = {0, 0, nullptr};
  struct Case {
    std::string name;
    unsigned short columns;  // 0: the terminal does not tell
    const char* columnsVariable;
    const char* messages;
    std::string errors;  // the converter's standard error
    int exitCode;        // negative: the converter ends by that signal
    const char* narrow;  // the converter then makes the terminal this wide
    const char* later;   // posted after that
    bool inputClosed;    // standard input is no terminal
    std::vector<Drawing> drawn;
  };
  const Case cases[] = {
      {"failure mid-way, 30 columns",
       30,
       nullptr,
       "0 1000 1 100 1 400",
       failure,
       1,
       nullptr,
       "1 410 1 500 2 0",
       false,
       {{22, 0, "  0%"}, {22, 2, " 10%"}, {22, 8, " 40%"}}},
      {"failure after the last step, 200 columns",
       200,
       nullptr,
       "0 1000 1 500 1 1000",
       failure,
       1,
       nullptr,
       "2 0",
       false,
       {{40, 0, "  0%"}, {40, 20, " 50%"}, {40, 39, " 99%"}}},
      {"failure after a part left out, in one write",
       30,
       nullptr,
       "0 1000 1 400",
       leftOut + failure,
       1,
       nullptr,
       "1 500 1 1000 2 0",
       false,
       {{22, 0, "  0%"}, {22, 8, " 40%"}}},
      {"ended by a signal after its last step, without a failure line",
       30,
       nullptr,
       "0 1000 1 500 1 1000 2 0",
       "",
       -SIGKILL,
       nullptr,
       nullptr,
       false,
       {{22, 0, "  0%"}, {22, 11, " 50%"}, {22, 21, " 99%"}}},
      {"success, 30 columns",
       30,
       nullptr,
       "0 1000 1 500 1 1000 2 0",
       "",
       0,
       nullptr,
       nullptr,
       false,
       {{22, 0, "  0%"}, {22, 11, " 50%"}, {22, 21, " 99%"}, {22, 22, "100%"}}},
      {"success, 200 columns",
       200,
       nullptr,
       "0 1000 1 500 1 1000 2 0",
       "",
       0,
       nullptr,
       nullptr,
       false,
       {{40, 0, "  0%"}, {40, 20, " 50%"}, {40, 39, " 99%"}, {40, 40, "100%"}}},
      {"input not from the terminal, 30 columns",
       30,
       nullptr,
       "0 1000 1 500 2 0",
       "",
       0,
       nullptr,
       nullptr,
       true,
       {{22, 0, "  0%"}, {22, 11, " 50%"}, {22, 22, "100%"}}},
      {"narrowed from 200 to 30 columns mid-way",
       200,
       nullptr,
       "0 1000 1 500",
       "",
       0,
       "30",
       "1 1000 2 0",
       false,
       {{40, 0, "  0%"}, {40, 20, " 50%"}, {22, 11, " 50%"}, {22, 21, " 99%"}, {22, 22, "100%"}}},
      {"18 columns, the narrowest with a bar",
       18,
       nullptr,
       "0 1000 1 500 2 0",
       "",
       0,
       nullptr,
       nullptr,
       false,
       {{10, 0, "  0%"}, {10, 5, " 50%"}, {10, 10, "100%"}}},
      {"too narrow", 17, nullptr, "0 1000 1 500 1 1000 2 0", "", 0, nullptr, nullptr, false, {}},
      {"narrowed from 200 to 17 columns mid-way: the bar is wiped",
       200,
       nullptr,
       "0 1000 1 500",
       "",
       0,
       "17",
       "1 1000 2 0",
       false,
       {{40, 0, "  0%"}, {40, 20, " 50%"}, kWiped}},
      {"a total of 0",
       200,
       nullptr,
       "0 0 1 5 1 6 2 0",
       "",
       0,
       nullptr,
       nullptr,
       false,
       {{40, 0, "  0%"}, {40, 40, "100%"}}},
      {"width from $COLUMNS",
       0,
       "30",
       "0 1000 1 500 2 0",
       "",
       0,
       nullptr,
       nullptr,
       false,
       {{22, 0, "  0%"}, {22, 11, " 50%"}, {22, 22, "100%"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const apptest::ScopedEnv columns("COLUMNS", c.columnsVariable);
    const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", c.messages);
    const apptest::ScopedEnv text("QX_STANDIN_STDERR", c.errors.empty() ? nullptr : c.errors.c_str());
    const apptest::ScopedEnv narrow("QX_STANDIN_COLUMNS", c.narrow);
    const apptest::ScopedEnv later("QX_STANDIN_AFTER", c.later);
    const apptest::ScopedEnv code("QX_STANDIN_EXIT", std::to_string(c.exitCode).c_str());
    std::vector<std::string> commandLine = {apptest::HostPath(), Source()};
    if (c.inputClosed) commandLine.insert(commandLine.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" </dev/null"});
    const auto result = apptest::RunOnTerminal(commandLine, c.columns);
    EXPECT_EQ(result.exitCode, c.exitCode < 0 ? 128 - c.exitCode : c.exitCode);
    std::string bars;
    for (const Drawing& d : c.drawn) {
      bars += d.percent == nullptr
                  ? "\r\033[K"
                  : "\r[" + std::string(d.filled, '#') + std::string(d.cells - d.filled, ' ') + "] " + d.percent;
    }
    if (c.exitCode == 0) {
      const bool lineEnds = !c.drawn.empty() && c.drawn.back().percent != nullptr;
      EXPECT_TRUE(result.out.starts_with(bars + (lineEnds ? "\n" : "") + "qxconvert: new document ")) << result.out;
      continue;
    }
    // Progress that came before the end is drawn; the bar then ends its line and is never full.
    EXPECT_TRUE(result.out.starts_with(bars + "\n")) << result.out;
    EXPECT_EQ(result.out.find("100%"), std::string::npos) << result.out;
    if (c.exitCode < 0) continue;
    const size_t line = result.out.find(failure);
    ASSERT_NE(line, std::string::npos) << result.out;
    EXPECT_EQ(result.out[line - 1], '\n') << result.out;
    EXPECT_EQ(result.out.find('\r', line), std::string::npos) << result.out;
  }
}

// The warnings are this run's: its converter hands over the lines it adds to the conversion log,
// while another conversion that shares the data folder adds its own to the same log.
TEST_F(HostWithStandIn, PartsNotConvertedAreShownAsWarningsAfterTheResult) {
  // Each line begins with the date and time in the user's pictures, which may hold blanks and ": ".
  struct Case {
    std::u16string datePicture;
    std::u16string timePicture;
    std::string dateAndTime;
  };
  const Case cases[] = {
      {u"dd/MM/yyyy", u"HH:mm:ss", "01/02/2024 10:00:02"},
      {u"d. MMMM yyyy", u"HH: mm: ss", "1. February 2024 10: 00: 02"},
  };
  const std::string root = m_sandbox.Root();
  const std::string log = m_sandbox.LogPath();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dateAndTime);
    ASSERT_TRUE(platform::WriteRegionalSettings({c.datePicture, c.timePicture, 1252}));
    const std::string at = c.dateAndTime + " ";
    testsupport::WriteFile(log, at + "Not converted: an earlier run's block: damaged\r\n");
    const std::string others = at + "Start conversion: /d/other.qxw\r\n" + at +
                               "Not converted: records of block 1 of measurement 2: 1 of 4 written\r\n";
    // Paths that hold "Not converted: " make no warning, after a blank or not.
    const std::string lines =
        at + "Start conversion: /d/Not converted: a.qxw\r\n" + at + "Start conversion: /d/Not converted: a: b.qxw\r\n" +
        at + "Start conversion: /d/x Not converted: a: b.qxw\r\n" + at +
        "Not converted: measurement \"M\xe9\" block 3: damaged header\r\n" + at + "Not converted: no reason given\r\n" +
        at + "Not converted: sample row 7 of \"QX_Sample_2\": string or blob too big\r\n" + at +
        "End conversion. Elapsed time: 0.100 s\r\n";
    const apptest::ScopedEnv converter(
        "QX_CONVERTER",
        WriteFakeConverter(root + "/fake-converter", "cat '" + root + "/others' >> '" + log + "'\n" + "cat '" + root +
                                                         "/lines' >> '" + log + "'\n" + "cat '" + root +
                                                         "/lines' >&\"$QX_RUN_LOG_FD\"\n" + "exit 0\n")
            .c_str());
    testsupport::WriteFile(root + "/others", others);
    testsupport::WriteFile(root + "/lines", lines);
    const std::string source = Source();
    const auto result = RunProgram({apptest::HostPath(), source});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(std::regex_match(result.out, std::regex(NewDocumentLine(m_sandbox.Folder("docs") + "/long.qx3"))))
        << result.out;
    EXPECT_EQ(result.err,
              "qxconvert: warning: Not converted: measurement \"M\u00e9\" block 3: damaged header\n"
              "qxconvert: warning: Not converted: sample row 7 of \"QX_Sample_2\": string or blob too big\n");
  }
}

// Of very many lines only the last are shown, whole, after a line that says so: as warnings of a
// success, as the log lines of a failure.
TEST_F(HostWithStandIn, AFloodOfLinesSaysThatItsFirstOnesAreLeftOut) {
  const std::string root = m_sandbox.Root();
  const std::string leftOut =
      "qxconvert: the first lines of this run are left out here; " + m_sandbox.LogPath() + " holds them all\n";
  for (const int exitCode : {0, 1}) {
    SCOPED_TRACE(exitCode);
    const apptest::ScopedEnv converter(
        "QX_CONVERTER", WriteFakeConverter(root + "/fake-converter",
                                           "i=0; while [ $i -lt 2000 ]; do printf '01/02/2024 10:00:02 Not converted: "
                                           "part %04d: damaged %080d\\r\\n' $i 0 >&\"$QX_RUN_LOG_FD\"; "
                                           "i=$((i+1)); done\nexit " +
                                               std::to_string(exitCode) + "\n")
                            .c_str());
    const auto result = RunProgram({apptest::HostPath(), Source()});
    EXPECT_EQ(result.exitCode, exitCode);
    const std::string err = exitCode == 0 ? result.err : result.err.substr(result.err.find('\n') + 1);
    ASSERT_EQ(err.substr(0, leftOut.size()), leftOut);
    EXPECT_EQ(err.find("part 0000:"), std::string::npos);
    const std::string line =
        exitCode == 0 ? "qxconvert: warning: Not converted: part " : "  01/02/2024 10:00:02 Not converted: part ";
    EXPECT_NE(err.find(line + "1999: damaged "), std::string::npos);
    // Every line shown is a whole line of the log.
    size_t begin = err.find('\n', leftOut.size() - 1) + 1;
    if (exitCode != 0) begin = err.find('\n', begin) + 1;  // the heading
    for (size_t end; (end = err.find('\n', begin)) != std::string::npos; begin = end + 1)
      ASSERT_TRUE(
          std::regex_match(err.substr(begin, end - begin), std::regex(RegexEscaped(line) + R"(\d{4}: damaged 0{80})")))
          << err.substr(begin, end - begin);
  }
}

// Off a terminal too, what the converter writes follows the progress it posted before: the host,
// held while the stand-in posts and writes, finds both at once. Standard error is standard output
// here, so that their order shows.
TEST_F(HostWithStandIn, TheConvertersLinesFollowTheProgressPostedBeforeThem) {
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 100 1 50");
  const apptest::ScopedEnv text("QX_STANDIN_STDERR", "Conversion failed: disk I/O error\n");
  const apptest::ScopedEnv hold("QX_STANDIN_HOLD_HOST", "1");
  const apptest::ScopedEnv code("QX_STANDIN_EXIT", "1");
  const auto result = RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", apptest::HostPath(), Source()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "progress start 100\n"
            "progress 50/100\n"
            "Conversion failed: disk I/O error\n"
            "qxconvert: the conversion failed (exit code 1)\n");
}

// A reader of the host's output that has gone (a pipe's, as in `qxconvert ... | head -1`) ends
// nothing: the host's writes fail, and it waits for the converter and passes its exit code on.
TEST_F(HostWithStandIn, AReaderThatHasGoneLeavesTheHostToWaitForTheConverter) {
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 100 1 50 2 0");
  const apptest::ScopedEnv code("QX_STANDIN_EXIT", "3");
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  std::vector<std::string> arguments = {apptest::HostPath(), Source()};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // As a shell starts it: SIGPIPE at its default, which ends a process at a write.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t host = 0;
  ASSERT_EQ(posix_spawn(&host, argv[0], &actions, &attributes, argv.data(), environ), 0);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  const int status = testsupport::WaitForChild(host);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(WindowFiles(), std::vector<std::string>{});
}

// A signal goes on to the converter, and the host ends as the converter did, once the window is
// removed: by the signal that ended it, so that a shell sees 128 + N and a loop of the shell's
// ends, or with its exit code when it outlived the signal. Of two signals the first is passed on
// and ends the host; the second comes while the host is stopped after passing on the first, and
// so before it can see the converter's end.
TEST_F(HostWithStandIn, OnASignalEndsAsTheConverterDidAndRemovesTheWindow) {
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 10");
  struct Case {
    std::string name;
    std::vector<int> sent;
    std::optional<int> outlived;  // the converter's exit code once it outlived the first; none: that ends it
    int endedBy;                  // the signal that ends the host; 0: it exits
    int exitCode;
  };
  const Case cases[] = {
      {"SIGINT", {SIGINT}, std::nullopt, SIGINT, 0},
      {"SIGTERM", {SIGTERM}, std::nullopt, SIGTERM, 0},
      {"SIGHUP", {SIGHUP}, std::nullopt, SIGHUP, 0},
      // The converter ends by the first only once the second has come.
      {"SIGINT, then SIGTERM", {SIGINT, SIGTERM}, -SIGINT, SIGINT, 0},
      {"SIGINT, outlived by a converter that succeeds", {SIGINT}, 0, 0, 0},
      {"SIGTERM, outlived by a converter that fails", {SIGTERM}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_sandbox.Root() + "/ready");
    const apptest::ScopedEnv outlive("QX_STANDIN_OUTLIVE", c.outlived ? "1" : nullptr);
    const apptest::ScopedEnv code("QX_STANDIN_EXIT", c.outlived ? std::to_string(*c.outlived).c_str() : nullptr);
    const pid_t host = StartWaitingHost();
    const pid_t standIn = StandInWhenReady();
    ASSERT_NE(standIn, 0);
    EXPECT_EQ(WindowFiles().size(), 2u);  // the FIFO and its lock file
    kill(host, c.sent.front());
    if (c.outlived) {
      EXPECT_EQ(SignalTheStandInReceived(), c.sent.front());
      ASSERT_TRUE(Stopped(host));
      for (size_t i = 1; i < c.sent.size(); ++i) kill(host, c.sent[i]);
      kill(standIn, SIGUSR1);
      kill(host, SIGCONT);
    }
    const int status = testsupport::WaitForChild(host);
    if (c.endedBy != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    }
    EXPECT_EQ(WindowFiles(), std::vector<std::string>{});
  }
}

// A runtime folder that is not there (its session has ended) is passed over: the windows go to
// the next place, and the conversion runs as any other; the runtime folder is not made.
TEST_F(HostWithStandIn, AMissingRuntimeFolderLeavesTheWindowsToTheNextPlace) {
  const std::string runtime = m_sandbox.Root() + "/run-gone";
  const apptest::ScopedEnv noWindows("QX_WINDOWS_DIR", nullptr);
  const apptest::ScopedEnv missing("XDG_RUNTIME_DIR", runtime.c_str());
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 10 1 10 2 0");
  const auto result = RunProgram({apptest::HostPath(), Source()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 10\nprogress 10/10\nprogress end\n");
  EXPECT_FALSE(fs::exists(runtime));
}

// Without a windows folder or runtime folder named, windows go to /tmp/qxwin3-UID, a name anyone
// may take first. A run that finds another user's thing there makes a private folder of its own
// for its windows, tells the converter, and removes the folder at its end; what stood at the name
// is left as it was. Each run has a mount namespace whose /tmp is a new file system holding only
// the sandbox, so that no other program sees the name taken.
TEST_F(HostWithStandIn, AFallbackWindowsFolderTakenFirstLeavesTheRunAFolderOfItsOwn) {
  ASSERT_EQ(::geteuid(), 0u) << "a /tmp of its own and another user need root";
  const apptest::ScopedEnv noWindows("QX_WINDOWS_DIR", nullptr);
  const apptest::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 10 1 10 2 0");
  const std::string source = Source();
  const std::string fallback = "qxwin3-" + std::to_string(::getuid());
  const std::string asNobody = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  struct Case {
    const char* name;
    std::string take;  // a shell command that takes the name "$1"
  };
  const Case cases[] = {
      {"another user's folder", asNobody + "mkdir -m 0700 \"$1\""},
      {"a folder anyone may write into", asNobody + "mkdir -m 0777 \"$1\""},
      {"a link", asNobody + "ln -s /tmp \"$1\""},
      {"a file", asNobody + "touch \"$1\""},
  };
  // The sandbox stays where it is (held by descriptor 3 while /tmp is covered); what stands in /tmp
  // under the windows folder's names after the run, and anything put into the one taken, is noted.
  const std::string script =
      "root=$0 name=/tmp/$1 take=$2\n"
      "shift 2\n"
      "exec 3<\"$root\"\n"
      "mount -t tmpfs -o mode=1777 qxtmp /tmp || exit 125\n"
      "mkdir -p \"$root\" && mount --no-canonicalize --bind /proc/self/fd/3 \"$root\" || exit 125\n"
      "exec 3<&-\n"
      "sh -c \"$take\" sh \"$name\" || exit 125\n"
      "\"$@\"\n"
      "code=$?\n"
      "{ ls -A /tmp | grep '^qxwin3'; find /tmp/qxwin3* -mindepth 1; } > \"$root/left\"\n"
      "exit $code\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_sandbox.Root() + "/left");
    const auto result = RunProgram({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script,
                                    m_sandbox.Root(), fallback, c.take, apptest::HostPath(), source});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 10\nprogress 10/10\nprogress end\n");
    EXPECT_EQ(apptest::ReadFile(m_sandbox.Root() + "/left"), fallback + "\n");
  }
}

// The README's loop, Ctrl-C typed on its terminal during the first conversion: the terminal sends
// SIGINT to the shell, the host and the converter alike. The shell ends the loop only when the host
// was ended by the signal; no later document is converted.
TEST_F(HostWithStandIn, CtrlCEndsTheShellsLoopOfConversions) {
  const std::string folder = m_sandbox.Folder("loop");
  for (const char* name : {"a.qxw", "b.qxw", "c.qxw"}) testsupport::WriteFile(folder + "/" + name, "any");
  const std::string started = m_sandbox.Root() + "/started";
  m_ready = m_sandbox.Root() + "/ready";
  // The converter notes each destination; the first conversion runs until a signal ends it.
  const apptest::ScopedEnv converter(
      "QX_CONVERTER", WriteFakeConverter(m_sandbox.Root() + "/noting-converter",
                                         "echo \"$d\" >> '" + started + "'\n" + "case \"$d\" in */a.qx3) exec '" +
                                             apptest::StandInPath("qx_progress_standin") + "' \"$@\";; esac\nexit 0\n")
                          .c_str());
  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 10");
  const apptest::ScopedEnv waiting("QX_STANDIN_READY", m_ready.c_str());

  const auto result = apptest::InterruptOnTerminal(
      {"/bin/bash", "-c", "cd \"$1\" && for f in *.qxw; do \"$0\" -- \"$f\"; done", apptest::HostPath(), folder},
      [&] { return apptest::ReadFile(m_ready).ends_with("\n"); });
  EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.out;
  EXPECT_EQ(apptest::ReadFile(started), folder + "/a.qx3\n");
  EXPECT_EQ(WindowFiles(), std::vector<std::string>{});
}

TEST_F(HostWithStandIn, AKilledRunsWindowIsRemovedByTheNextRun) {
  const pid_t host = [&] {
    const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 10");
    return StartWaitingHost();
  }();
  const pid_t standIn = StandInWhenReady();
  ASSERT_NE(standIn, 0);
  kill(host, SIGKILL);
  testsupport::WaitForChild(host);
  kill(standIn, SIGKILL);
  const std::vector<std::string> left = WindowFiles();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(std::regex_match(left[0], std::regex("hwnd-[0-9A-F]{8}"))) << left[0];
  EXPECT_EQ(left[1], left[0] + ".lock");

  const apptest::ScopedEnv list("QX_STANDIN_PROGRESS", "0 10 2 0");
  EXPECT_EQ(RunProgram({apptest::HostPath(), Source()}).exitCode, 0);
  EXPECT_EQ(WindowFiles(), std::vector<std::string>{});
}

}  // namespace
