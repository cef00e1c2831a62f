// What a user is told when the environment fails a conversion (the previous document stays whole,
// exit 1, one line) or when the new document leaves something out (one "Not converted" line each,
// exit 0), and conversions killed half-way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "app/CConvertQxwToQZ3App.h"
#include "lib/CfbWriter.h"
#include "lib/MeasureForms.h"
#include "lib/QxwSample.h"
#include "support/SqliteLeftovers.h"
#include "system/KnownFolders.h"
#include "system/Text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using apptest::Query;
using apptest::RunProgram;
using Rows = std::vector<std::vector<std::string>>;

// Where a conversion writes its new document until it is whole.
std::string WorkFile(const std::string& folder, const std::string& name) { return folder + "/." + name + ".~partial"; }

// The host run with a file-size limit (512-byte blocks), SIGXFSZ ignored or at its default (the
// shell's normal state): either way every write past the limit must fail as on a full disk.
apptest::RunResult RunWithFileSizeLimit(uint64_t blocks, bool ignored, const std::string& source,
                                        const std::string& destination) {
  // The shell cannot reset a signal ignored on entry: the test's own default is passed on.
  const auto previous = std::signal(SIGXFSZ, SIG_DFL);
  const std::string trap = ignored ? "trap '' XFSZ; " : "";
  auto result = RunProgram({"/bin/sh", "-c", trap + "ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                            apptest::HostPath(), source, destination});
  std::signal(SIGXFSZ, previous);
  return result;
}

// The lines one run added to the conversion log, without their time stamps.
std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d ([^\r]*)\r\n)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    lines.push_back((*it)[1]);
  }
  return lines;
}

// A conversion whose document is there before each case: the one a failed conversion must leave.
struct Converted {
  explicit Converted(const qxtools::SampleOptions& options = {}) {
    qxtools::WriteSampleDocument(source, options);
    EXPECT_EQ(RunProgram({apptest::HostPath(), source, destination}).exitCode, 0);
    previous = apptest::ReadFile(destination);
  }
  // Left as the first conversion made it, nothing of the failed one beside it, no new catalogue row.
  void ExpectUnchanged() const {
    EXPECT_TRUE(apptest::ReadFile(destination) == previous) << "the previous document changed";
    EXPECT_FALSE(fs::exists(WorkFile(folder, "a.qx3")));
    EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"1"}}));
  }

  apptest::Sandbox sandbox;
  std::string folder = sandbox.Folder("docs");
  std::string source = folder + "/a.qxw";
  std::string destination = folder + "/a.qx3";
  std::string previous;
};

// The conversion as the window runs it: in this process, through the main frame. The exit code.
int ConvertAsTheWindowDoes(const Converted& converted) {
  platform::MessageWindow parent;
  CConvertQxwToQZ3App app;
  app.m_strDataFolder = platform::DataFolder();
  app.m_hParentWnd = parent.Handle();
  app.OpenCatalogue();
  EXPECT_TRUE(app.CreateDocumentAndFrame());
  app.GetMainFrame()->ConvertOneDocument(platform::Utf8ToUtf16(converted.source),
                                         platform::Utf8ToUtf16(converted.destination));
  return app.ExitInstance();
}

// One block of records: a float time, a count and two levels.
std::string Records(const std::vector<float>& times) {
  qxtools::ArchiveWriter w;
  int32_t count = 0;
  for (const float time : times) w.Float(time).Long(++count).Float(10.0f).Float(20.0f);
  return qxtools::Bytes(w);
}

// A document of five records whose times are 0.5, NaN, infinity, -infinity and NaN, and a second
// measurement whose header is no archive at all.
void WriteTimesDocument(const std::string& source) {
  qxtools::MeasurementForm form;
  qxtools::BlockForm block;
  block.nspectra = 5;
  block.values = {qxtools::ValueUnitForm{.valuename = u"Time", .unitname = u"s"},
                  qxtools::ValueUnitForm{.valuename = u"Count", .unitname = u"n", .storage = 10}};
  block.channels = {qxtools::ChannelForm{.bincount = 2}};
  form.blocks = {block};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  qxtools::WriteMeasureDocument(source, {{u"M1/H", qxtools::MeasurementArchive(form)},
                                         {u"M1/B0/S", Records({0.5f, nan, inf, -inf, nan})},
                                         // A header that is no archive at all.
                                         {u"M2/H", std::string(3, '\x7F')}});
}

// The lines a conversion of that document adds to the log for what it leaves out.
const std::vector<std::string> kTimesLeftOut = {
    "Not converted: measurement 2: damaged header: archive: unexpected end of file",
    "Not converted: sample records of measurement 1, block 1 (2 times): NOT NULL constraint failed: __M1_S1.QX_Time"};

TEST(ConversionFailure, AFullDiskAtAnyPointLeavesThePreviousDocument) {
  Converted converted;
  const uint64_t size = converted.previous.size();
  ASSERT_GT(size, 64u * 1024);
  struct Case {
    std::string name;
    uint64_t limit;  // a file-size limit in bytes; 0: the folder on a file system with no room left
    bool ignored;    // SIGXFSZ ignored, else at its default
    bool window;     // run as the window runs it, else from the command line
    std::string reason;
  };
  std::vector<Case> cases;
  // While the tables are made, among the rows, and at the last commit; the signal of the limit
  // ignored, or at its default.
  for (const bool ignored : {true, false}) {
    for (const uint64_t limit : {uint64_t{8192}, size / 4, size / 2, size - 8192}) {
      cases.push_back({std::to_string(limit) + (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ at its default"), limit,
                       ignored, false, "disk I/O error (File too large)"});
    }
  }
  // A disk that takes nothing more, not even the SQL error log's lines.
  cases.push_back({"a full file system", 0, false, false, "database or disk is full"});
  cases.push_back({"a full file system, from the window", 0, false, true, "database or disk is full"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(converted.sandbox.LogPath());
    const std::string sqlLog = converted.destination + ".log";
    fs::remove(sqlLog);
    std::optional<testsupport::HinderedFolder> full;
    if (c.limit == 0) {
      full.emplace(converted.folder, testsupport::HinderedFolder::Full);
      ASSERT_TRUE(full->Made()) << "a file system of its own needs root";
    }
    std::vector<std::string> lines = {"Conversion failed: the new document could not be written: " + c.reason};
    // The full disk takes none of the SQL error log either, which is said.
    if (c.limit == 0) lines.push_back("The SQL error log " + sqlLog + " could not be written: No space left on device");
    if (c.window) {
      EXPECT_EQ(ConvertAsTheWindowDoes(converted), 1);
    } else {
      const auto result = c.limit == 0
                              ? RunProgram({apptest::HostPath(), converted.source, converted.destination})
                              : RunWithFileSizeLimit(c.limit / 512, c.ignored, converted.source, converted.destination);
      EXPECT_EQ(result.exitCode, 1);
      std::string said;
      for (const std::string& line : lines) said += line + "\n";
      EXPECT_EQ(apptest::WithoutHostLines(result.err), said);
    }
    const std::vector<std::string> logged = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
    ASSERT_EQ(logged.size(), lines.size() + 2);
    EXPECT_EQ(std::vector<std::string>(logged.begin() + 1, logged.end() - 1), lines);
    // The SQL error log holds what the disk took of it, or is not there.
    EXPECT_FALSE(fs::exists(sqlLog) && fs::file_size(sqlLog) == 0) << "an empty SQL error log";
    converted.ExpectUnchanged();
  }
  // With room again the same conversion goes through.
  EXPECT_EQ(RunProgram({apptest::HostPath(), converted.source, converted.destination}).exitCode, 0);
  EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"2"}}));
}

// Audio tracks go straight from the old document into their rows: a temporary folder that takes
// no file costs them nothing.
TEST(ConversionFailure, ATemporaryFolderThatTakesNoFileLosesNoAudio) {
  Converted converted;
  const std::string audio = "SELECT QX_ID, QX_MeasID, QX_Header, hex(QX_Data) FROM QX_Audio ORDER BY QX_ID";
  const Rows tracks = Query(converted.destination, audio);
  ASSERT_FALSE(tracks.empty());
  const std::string notAFolder = converted.sandbox.Root() + "/tmp-file";
  testsupport::WriteFile(notAFolder, "");
  for (const std::string& folder : {converted.sandbox.Root() + "/missing", notAFolder}) {
    SCOPED_TRACE(folder);
    apptest::ScopedEnv tmp("TMPDIR", folder.c_str());
    const auto result = RunProgram({apptest::HostPath(), converted.source, converted.destination});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "");
    EXPECT_EQ(Query(converted.destination, audio), tracks);
  }
}

TEST(ConversionFailure, ACatalogueHeldPastTheWaitLeavesTheDocumentUncatalogued) {
  Converted converted;
  apptest::ScopedEnv wait("QX_CATALOGUE_WAIT", "1");
  // Another reader holds the catalogue: nobody may write it meanwhile.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(converted.sandbox.CataloguePath().c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM QXD_Archive;", nullptr, nullptr, nullptr), SQLITE_OK);
  fs::remove(converted.destination);
  const auto start = std::chrono::steady_clock::now();
  const auto result = RunProgram({apptest::HostPath(), converted.source, converted.destination});
  // The wait asked for, not the default of 30 s.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(reader);

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(apptest::WithoutHostLines(result.err),
            "Conversion failed: the catalogue entry could not be written: " + converted.sandbox.CataloguePath() +
                ": database is locked; the new document was written but not catalogued\n");
  // The document is whole; the catalogue holds the first conversion only.
  EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM QX_SaveHistory"), (Rows{{"2"}}));
  EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"1"}}));
}

// A child process, with SIGHUP ignored (as under nohup) when asked, in a process group of its own
// when asked.
pid_t Spawn(std::vector<std::string> arguments, bool hangupIgnored = false, bool ownGroup = false) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  // An ignored signal stays ignored across exec.
  const auto previous = std::signal(SIGHUP, hangupIgnored ? SIG_IGN : SIG_DFL);
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ), 0);
  std::signal(SIGHUP, previous);
  posix_spawnattr_destroy(&attributes);
  return child;
}

// The converter as the main application starts it, under the parent window given.
std::vector<std::string> ConverterCommandLine(const Converted& converted, const platform::MessageWindow& parent) {
  return {apptest::ConverterPath(), "-SRC=\"" + converted.source + "\"", "-DST=\"" + converted.destination + "\"",
          apptest::HandleOption(parent.Handle())};
}

// The converter as the main application starts it, with a parent window of the test's.
apptest::RunResult RunConverter(const Converted& converted) {
  platform::MessageWindow parent;
  return RunProgram(ConverterCommandLine(converted, parent));
}

// Another program holds the catalogue's write lock from before the converter starts.
class CatalogueLock {
 public:
  explicit CatalogueLock(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~CatalogueLock() {
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
  }
  CatalogueLock(const CatalogueLock&) = delete;
  CatalogueLock& operator=(const CatalogueLock&) = delete;

 private:
  sqlite3* m_db = nullptr;
};

// Bytes that are no database.
std::string RandomBytes() {
  std::string bytes(8192, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
  return bytes;
}

// The text with each control character as a blank, as the converter shows names.
std::string Blanked(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

// The catalogue held past two seconds at start-up and again, for good, once the conversion has
// begun: two long waits of one connection. The wait is longer here, so that the first one ends
// with the catalogue opened however long the converter takes to start.
class CatalogueHeldTwice {
 public:
  explicit CatalogueHeldTwice(const Converted& converted)
      : m_first(std::make_unique<CatalogueLock>(converted.sandbox.CataloguePath())) {
    m_thread = std::thread([this, &converted] {
      std::this_thread::sleep_for(std::chrono::milliseconds(4500));
      m_first.reset();
      // The first conversion's two lines are in the log; this one's first follows its start-up.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (LogLines(apptest::ReadFile(converted.sandbox.LogPath())).size() < 3 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      m_second = std::make_unique<CatalogueLock>(converted.sandbox.CataloguePath());
    });
  }
  ~CatalogueHeldTwice() { m_thread.join(); }
  CatalogueHeldTwice(const CatalogueHeldTwice&) = delete;
  CatalogueHeldTwice& operator=(const CatalogueHeldTwice&) = delete;

 private:
  apptest::ScopedEnv m_wait{"QX_CATALOGUE_WAIT", "10"};
  std::unique_ptr<CatalogueLock> m_first;
  std::unique_ptr<CatalogueLock> m_second;
  std::thread m_thread;
};

// The catalogue's file can be opened only once: its first connection is had, no pooled one.
struct CatalogueOpenedOnce {
  apptest::PreloadedStandIn refused{"qx_refused_open.so"};
  apptest::ScopedEnv name{"QX_REFUSED_OPEN", "/QX3Base.sqlite"};
  apptest::ScopedEnv after{"QX_REFUSED_OPEN_AFTER", "1"};
};

// Start-up could not open the catalogue (or not all of its connections): the conversion tries
// again when its entry is due, and without a catalogue then it fails, the new document left at
// the destination. Neither a catalogue nor a log is left behind empty by the run; an empty
// catalogue that was there before stays. The line names the catalogue, with the control characters
// of its name blanked. A wait that lasts past two seconds is said, once for each wait, also for
// each of one connection. Where the log takes no line either, each line says so on standard error.
TEST(ConversionFailure, ACatalogueThatCannotBeOpenedFailsTheConversionAfterItsDocument) {
  apptest::ScopedEnv wait("QX_CATALOGUE_WAIT", "3");
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>(const Converted&)> spoil;  // what it returns is held for the run
    const char* reason;
    int waits = 0;             // said on standard error: at start-up and at the entry
    bool emptyBefore = false;  // an empty catalogue was there before the run: it stays
    qxtools::SampleOptions document = {};
    const char* unlogged = nullptr;  // why the conversion log takes no line, which each line then says
  };
  const Case cases[] = {
      {"random bytes",
       [](const Converted& c) {
         testsupport::WriteFile(c.sandbox.CataloguePath(), RandomBytes());
         return nullptr;
       },
       "file is not a database"},
      {"random bytes, in a data folder whose name holds control characters",
       [](const Converted& c) -> std::shared_ptr<void> {
         const std::string programData = c.sandbox.Root() + "/data\033[31m\tfolder";
         fs::create_directories(programData + "/Korrin-Tal Software/QXWin3");
         testsupport::WriteFile(programData + "/Korrin-Tal Software/QXWin3/QX3Base.sqlite", RandomBytes());
         return std::make_shared<apptest::ScopedEnv>("QX_PROGRAMDATA", programData.c_str());
       },
       "file is not a database"},
      {"locked past the wait",
       [](const Converted& c) { return std::make_shared<CatalogueLock>(c.sandbox.CataloguePath()); },
       "database is locked", 2},
      {"no data folder",
       [](const Converted& c) {
         fs::remove_all(c.sandbox.DataFolder());
         return nullptr;
       },
       "no data folder",
       0,
       false,
       {},
       "No such file or directory"},
      {"a new catalogue on a full file system",
       [](const Converted& c) {
         fs::remove(c.sandbox.CataloguePath());
         fs::remove(c.sandbox.LogPath());
         auto full =
             std::make_shared<testsupport::HinderedFolder>(c.sandbox.DataFolder(), testsupport::HinderedFolder::Full);
         EXPECT_TRUE(full->Made()) << "a file system of its own needs root";
         return full;
       },
       "database or disk is full",
       0,
       false,
       {},
       "No space left on device"},
      {"an empty catalogue on a full file system",
       [](const Converted& c) {
         testsupport::WriteFile(c.sandbox.CataloguePath(), "");
         fs::remove(c.sandbox.LogPath());
         auto full =
             std::make_shared<testsupport::HinderedFolder>(c.sandbox.DataFolder(), testsupport::HinderedFolder::Full);
         EXPECT_TRUE(full->Made()) << "a file system of its own needs root";
         return full;
       },
       "database or disk is full",
       0,
       true,
       {},
       "No space left on device"},
      {"held at start-up for a moment, then past the wait",
       [](const Converted& c) { return std::make_shared<CatalogueHeldTwice>(c); },
       "database is locked",
       2,
       false,
       // Long enough to convert for the catalogue to be held again before its entry.
       {.measurements = 2, .blocks = 2, .records = 4000}},
      {"no connection for its entry", [](const Converted&) { return std::make_shared<CatalogueOpenedOnce>(); },
       "no connection to the catalogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted converted(c.document);
    std::shared_ptr<void> held = c.spoil(converted);
    const std::string data = platform::Utf16ToUtf8(platform::DataFolder());
    const std::string catalogue = data + "QX3Base.sqlite";
    const std::string log = data + "ConvertQxwToQZ3.log";
    const auto start = std::chrono::steady_clock::now();
    const auto result = RunConverter(converted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    for (const std::string& file : {catalogue + ".log", log}) {
      EXPECT_FALSE(fs::exists(file) && fs::file_size(file) == 0) << file << " is left empty";
    }
    if (c.emptyBefore) {
      EXPECT_TRUE(fs::exists(catalogue) && fs::file_size(catalogue) == 0) << "the empty catalogue is gone";
    } else {
      EXPECT_FALSE(fs::exists(catalogue) && fs::file_size(catalogue) == 0) << "the catalogue is left empty";
    }
    held.reset();
    EXPECT_EQ(result.exitCode, 1);
    const std::string line = "Conversion failed: the catalogue entry could not be written: " + Blanked(catalogue) +
                             ": " + c.reason + "; the new document was written but not catalogued";
    std::string waits;
    for (int i = 0; i < c.waits; ++i) waits += "waiting for the catalogue, which another program holds\n";
    if (c.unlogged == nullptr) {
      EXPECT_EQ(result.err, waits + line + "\n");
    } else {
      const std::string note = " (not written to the conversion log " + Blanked(log) + ": " + c.unlogged + ")\n";
      EXPECT_TRUE(std::regex_match(
          result.err, std::regex(apptest::RegexEscaped("Start conversion: " + converted.source + note + waits + line +
                                                       note + "End conversion. Elapsed time: ") +
                                 R"(\d+\.\d{3} s)" + apptest::RegexEscaped(note))))
          << result.err;
    }
    if (fs::exists(log)) {
      const std::vector<std::string> lines = LogLines(apptest::ReadFile(log));
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2], line);
    }
    EXPECT_FALSE(apptest::ReadFile(converted.destination) == converted.previous) << "the new document is not there";
    EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  }
}

// A row the catalogue refuses for what it holds (here a rule of another program's) is named.
TEST(PartialConversion, ACatalogueRowThatIsRefusedIsNamed) {
  Converted converted;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(converted.sandbox.CataloguePath().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON QXD_Chronology "
                         "BEGIN SELECT RAISE(ABORT, 'no new conversions here'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  const auto result = RunConverter(converted);
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> lines = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Not converted: the catalogue entry: no new conversions here");
  EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"1"}}));
}

// The new document is synced, then renamed, then its folder synced. A file that cannot be synced
// is no new document; a folder that cannot be synced has the new document in it, which says so; a
// folder that takes new files but lets none go (append-only) refuses the rename and keeps the
// work file, which the log says. What the new document left out is named before any of this.
TEST(ConversionFailure, AFailingSyncOrRenameOfTheNewDocumentIsSaidAsItIs) {
  struct Case {
    const char* name;
    const char* failingSync;  // what QX_FAILING_SYNC makes fail; null: nothing
    bool appendOnly;
    const char* line;
    bool written;
  };
  const Case cases[] = {
      {"the file's sync", "file", false, "Conversion failed: the new document could not be written: Input/output error",
       false},
      {"the folder's sync", "folder", false,
       "Conversion failed: the new document was written but its folder could not be synced: Input/output error", true},
      {"an append-only folder", nullptr, true,
       "Conversion failed: the new document could not be written: Operation not permitted", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted converted;
    WriteTimesDocument(converted.source);
    std::vector<std::string> lines = kTimesLeftOut;
    lines.push_back(c.line);
    const std::string work = WorkFile(converted.folder, "a.qx3");
    if (c.appendOnly)
      lines.push_back("The work file " + work + " remains; it could not be removed: Operation not permitted");
    apptest::RunResult result;
    {
      const apptest::PreloadedStandIn failingSync("qx_failing_sync.so");
      const apptest::ScopedEnv failing("QX_FAILING_SYNC", c.failingSync);
      std::optional<testsupport::HinderedFolder> appendOnly;
      if (c.appendOnly) {
        appendOnly.emplace(converted.folder, testsupport::HinderedFolder::AppendOnly);
        ASSERT_TRUE(appendOnly->Made()) << "an append-only folder needs root";
      }
      result = RunConverter(converted);
    }
    EXPECT_EQ(result.exitCode, 1);
    std::string said;
    for (size_t i = kTimesLeftOut.size(); i < lines.size(); ++i) said += lines[i] + "\n";
    EXPECT_EQ(result.err, said);
    // The first conversion's two lines, then this one's.
    std::vector<std::string> logged = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
    ASSERT_EQ(logged.size(), 2 + lines.size() + 2);
    EXPECT_EQ(std::vector<std::string>(logged.begin() + 3, logged.end() - 1), lines);
    if (c.appendOnly) {
      EXPECT_TRUE(fs::exists(work));
      fs::remove(work);
    }
    if (!c.written) {
      converted.ExpectUnchanged();
      continue;
    }
    // Written, and catalogued as it stands.
    EXPECT_FALSE(apptest::ReadFile(converted.destination) == converted.previous) << "the new document is not there";
    EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"2"}}));
  }
}

// Another program changes the source while it is converted (its lock is only advisory): what was
// read of it is then no conversion of any one state of it. The stand-in changes it at the moment
// given: right after the converter opened it, during the converter's own addition, just before
// the new document is synced to take the destination's place, or among its writes. The converter's own additions to a
// source (here "Contents" and the curve storages) are no change, nor are those that failed once written.
TEST(ConversionFailure, ASourceThatChangesWhileItIsConvertedFailsTheConversion) {
  struct Case {
    const char* name;
    const char* at;         // QX_CHANGING_SOURCE_AT
    const char* how;        // QX_CHANGING_SOURCE_HOW; null: no change
    bool bare;              // a source without "Contents", "RefCurve" and "Weight", which the open adds
    bool link = false;      // the source given as a symbolic link to it
    const char* note = "";  // the open's note, when the source's syncs fail
  };
  const Case cases[] = {
      {"written over in place before the new document is synced", "sync", "zeros", false},
      {"replaced by a copy among the new document's writes", "100", "replace", false},
      {"given another modification time among the new document's writes", "100", "touch", false},
      {"replaced by a copy right after it was opened", "open", "replace", false},
      {"replaced by a copy during the converter's own addition", "add", "replace", true},
      {"only its size changed, within the tick of its times", "sync", "size", false},
      {"written over in place, a source that gained its missing parts", "sync", "zeros", true},
      {"written over in place through the link it was given as", "sync", "zeros", false, true},
      {"only the converter's own additions", "sync", nullptr, true},
      {"only the converter's own additions, through a link", "sync", nullptr, true, true},
      {"only the converter's own additions, failed once written", "sync", nullptr, true, false,
       "The source was left unchanged and its missing \"Contents\", \"RefCurve\" and \"Weight\" read as empty: "
       "cannot flush the file: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted converted;
    if (c.bare) {
      CfbWriter cfb;
      cfb.AddStream(u"Version", qxtools::VersionRecord(qxtools::sample::kVersion));
      cfb.Write(converted.source);
    }
    std::string given = converted.source;
    if (c.link) {
      given = converted.folder + "/link.qxw";
      ASSERT_EQ(::symlink(converted.source.c_str(), given.c_str()), 0);
    }
    apptest::RunResult result;
    {
      const apptest::PreloadedStandIn changing("qx_changing_source.so");
      const apptest::ScopedEnv source("QX_CHANGING_SOURCE", given.c_str());
      const apptest::ScopedEnv at("QX_CHANGING_SOURCE_AT", c.at);
      const apptest::ScopedEnv how("QX_CHANGING_SOURCE_HOW", c.how);
      const apptest::ScopedEnv sync("QX_CHANGING_SOURCE_SYNC", *c.note != '\0' ? "fail" : nullptr);
      platform::MessageWindow parent;
      std::vector<std::string> commandLine = ConverterCommandLine(converted, parent);
      commandLine[1] = "-SRC=\"" + given + "\"";
      result = RunProgram(commandLine);
    }
    if (c.how == nullptr) {
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.err, "");
      // The first conversion's two lines, then this one's start and the open's note.
      if (*c.note != '\0') {
        EXPECT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).at(3), c.note);
      }
      EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
      EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"2"}}));
      continue;
    }
    const std::string line = "Conversion failed: the source changed while it was converted";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, line + "\n");
    const std::vector<std::string> logged = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[3], line);
    converted.ExpectUnchanged();
  }
}

// The converter as the main application starts it, ended by a signal once it has posted that many
// progress messages (0: at once).
void ConvertUntilSignal(const Converted& converted, size_t messages, int signal) {
  platform::MessageWindow parent;
  const pid_t child = Spawn(ConverterCommandLine(converted, parent));
  ASSERT_GT(child, 0);
  std::vector<platform::PostedMessage> received;
  while (received.size() < messages && parent.Receive(received, 60000)) {
  }
  ::kill(child, signal);
  const int status = testsupport::WaitForChild(child);
  // A run that ended before the signal came would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion ended first";
}

TEST(ConversionFailure, AKilledConversionLeavesThePreviousDocumentAndTheNextOneClearsUp) {
  // Records enough for many progress steps.
  Converted converted(qxtools::SampleOptions{.measurements = 2, .blocks = 2, .records = 4000});
  struct Case {
    size_t messages;
    int signal;
  };
  // At the start, among the first rows, further on; interrupted rather than killed.
  const Case cases[] = {{0, SIGKILL}, {1, SIGKILL}, {2, SIGKILL}, {40, SIGKILL},
                        {2, SIGTERM}, {2, SIGINT},  {2, SIGHUP}};
  int conversions = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.messages << " messages, signal " << c.signal);
    ConvertUntilSignal(converted, c.messages, c.signal);
    EXPECT_TRUE(apptest::ReadFile(converted.destination) == converted.previous) << "the previous document changed";
    // Only a kill leaves its work behind; an interruption ends the log with its line.
    if (c.signal != SIGKILL) {
      EXPECT_FALSE(fs::exists(WorkFile(converted.folder, "a.qx3")));
      EXPECT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).back(),
                std::string("Conversion interrupted: SIG") + sigabbrev_np(c.signal));
    }
  }
  // The next conversion takes the destination, and no work file stays.
  EXPECT_EQ(RunProgram({apptest::HostPath(), converted.source, converted.destination}).exitCode, 0);
  ++conversions;
  EXPECT_FALSE(fs::exists(WorkFile(converted.folder, "a.qx3")));
  EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM __M2_S2"), (Rows{{"4000"}}));
  EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"),
            (Rows{{std::to_string(conversions)}}));
}

// Started with SIGHUP ignored, the converter and the host go on through a hangup.
TEST(ConversionFailure, AHangupIgnoredAtTheStartLetsTheConversionFinish) {
  Converted converted(qxtools::SampleOptions{.measurements = 2, .blocks = 2, .records = 4000});
  // The converter under a parent window, hung up once it has begun to post its progress.
  {
    platform::MessageWindow parent;
    const pid_t child = Spawn(ConverterCommandLine(converted, parent), true);
    std::vector<platform::PostedMessage> received;
    while (received.size() < 2 && parent.Receive(received, 60000)) {
    }
    ::kill(child, SIGHUP);
    const int status = testsupport::WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // The host and its converter, the whole group hung up once the new document is begun.
  {
    const pid_t host = Spawn({apptest::HostPath(), converted.source, converted.destination}, true, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(WorkFile(converted.folder, "a.qx3")) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(fs::exists(WorkFile(converted.folder, "a.qx3"))) << "the conversion ended first";
    ::kill(-host, SIGHUP);
    const int status = testsupport::WaitForChild(host);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"3"}}));
}

// A host that went away leaves the pipe for this run's log lines without a reader: the
// conversion goes on and ends as it would have. A number that names a regular file is no host's
// pipe: the file is not written.
TEST(ConversionFailure, ARunLogThatNoReaderTakesEndsNothing) {
  struct Case {
    const char* name;
    bool file;  // else a pipe whose reader is gone
  };
  for (const Case& c : {Case{"a pipe without its reader", false}, Case{"a regular file", true}}) {
    SCOPED_TRACE(c.name);
    Converted converted;
    const std::string file = converted.sandbox.Root() + "/stray.txt";
    testsupport::WriteFile(file, "someone else's lines\n");
    int ends[2] = {-1, -1};
    if (c.file) {
      ends[1] = ::open(file.c_str(), O_WRONLY | O_APPEND);
    } else {
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);
    }
    ASSERT_GE(ends[1], 0);
    const apptest::ScopedEnv runLog("QX_RUN_LOG_FD", std::to_string(ends[1]).c_str());
    const auto result = RunConverter(converted);
    ::close(ends[1]);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(apptest::ReadFile(converted.destination) == converted.previous) << "the new document is not there";
    EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"2"}}));
    EXPECT_EQ(apptest::ReadFile(file), "someone else's lines\n");
  }
}

// The converter started with the write end of a run-log pipe, which it alone holds from then on:
// its writes block when the pipe is full.
pid_t SpawnWithRunLog(const std::vector<std::string>& commandLine, int end) {
  EXPECT_EQ(::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) & ~O_NONBLOCK), 0);
  EXPECT_EQ(::fcntl(end, F_SETFD, 0), 0);
  const apptest::ScopedEnv runLog("QX_RUN_LOG_FD", std::to_string(end).c_str());
  const pid_t child = Spawn(commandLine);
  ::close(end);
  return child;
}

// A host that reads nothing (suspended) holds up its own converter, which waits for the full pipe,
// and no other conversion: one beside it in the same data folder logs its lines as ever. A signal
// still ends the held one.
TEST(ConversionFailure, ARunLogReaderHeldStillHoldsUpNoOtherConversion) {
  Converted converted;
  // A pipe filled to the brim, which nobody reads until the other conversion is done.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string filler(4096, 'x');
  while (::write(ends[1], filler.data(), filler.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  platform::MessageWindow parent;
  const pid_t held = SpawnWithRunLog(ConverterCommandLine(converted, parent), ends[1]);
  // Its first line is in the log, and its copy of it waits for the pipe.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (LogLines(apptest::ReadFile(converted.sandbox.LogPath())).size() < 3 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).back(), "Start conversion: " + converted.source);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::string other = converted.folder + "/other.qxw";
  qxtools::WriteSampleDocument(other);
  const std::string before = apptest::ReadFile(converted.sandbox.LogPath());
  const auto result = RunProgram({apptest::HostPath(), other, converted.folder + "/other.qx3"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = LogLines(apptest::ReadFile(converted.sandbox.LogPath()).substr(before.size()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Start conversion: " + other);
  EXPECT_TRUE(lines[1].starts_with("End conversion. Elapsed time: ")) << lines[1];

  // A signal ends the held conversion at once, its line in the log.
  ::kill(held, SIGTERM);
  const int status = testsupport::WaitForChild(held, 10);
  ::close(ends[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).back(), "Conversion interrupted: SIGTERM");
}

// A host that stopped reading with its pipe one line short of full: the converter's first line
// fills it and the conversion goes on. A signal during the conversion still ends it at once, its
// line in the log: the copy of that line does not wait for the pipe.
TEST(ConversionFailure, ASignalEndsAConversionWhoseRunLogHasNoRoomForItsLine) {
  Converted converted(qxtools::SampleOptions{.measurements = 2, .blocks = 2, .records = 4000});
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const int size = ::fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(size, 0);
  // "dd/MM/yyyy HH:mm:ss Start conversion: <source>\r\n", the conversion's first line, fills the
  // last page that whole pages and then its start leave.
  const auto first = static_cast<int>(20 + std::string("Start conversion: ").size() + converted.source.size() + 2);
  const auto page = static_cast<int>(::sysconf(_SC_PAGESIZE));
  for (int left = size - first; left > 0;) {
    const std::string filler(static_cast<size_t>(std::min(left, page)), 'x');
    ASSERT_EQ(::write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    left -= static_cast<int>(filler.size());
  }
  platform::MessageWindow parent;
  const pid_t held = SpawnWithRunLog(ConverterCommandLine(converted, parent), ends[1]);
  // The first line's copy has filled the pipe; the conversion goes on.
  const auto inPipe = [&] {
    int bytes = 0;
    return ::ioctl(ends[0], FIONREAD, &bytes) == 0 ? bytes : -1;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (inPipe() != size && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(inPipe(), size);

  ::kill(held, SIGTERM);
  const int status = testsupport::WaitForChild(held, 10);
  ::close(ends[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).back(), "Conversion interrupted: SIGTERM");
  converted.ExpectUnchanged();
}

// The converter as the main application starts it, its standard error going to `end`.
pid_t SpawnWithStandardError(std::vector<std::string> arguments, int end) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, end, STDERR_FILENO);
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// The line a signal ends a conversion with goes to standard error when the log cannot take it
// (here a link), unless standard error cannot take it at once: a reader that takes nothing does
// not hold up the end.
TEST(ConversionFailure, ASignalsLineTheLogCannotTakeIsSaidWithoutWaiting) {
  for (const bool fullPipe : {false, true}) {
    SCOPED_TRACE(fullPipe ? "a full pipe" : "a file");
    Converted converted(qxtools::SampleOptions{.measurements = 2, .blocks = 2, .records = 4000});
    const std::string elsewhere = converted.folder + "/elsewhere";
    testsupport::WriteFile(elsewhere, "");
    fs::remove(converted.sandbox.LogPath());
    fs::create_symlink(elsewhere, converted.sandbox.LogPath());
    const std::string errors = converted.folder + "/errors";
    int ends[2] = {-1, -1};
    if (fullPipe) {
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    } else {
      ends[1] = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(ends[1], 0);
    }

    platform::MessageWindow parent;
    const pid_t child = SpawnWithStandardError(ConverterCommandLine(converted, parent), ends[1]);
    std::vector<platform::PostedMessage> received;
    while (received.size() < 2 && parent.Receive(received, 60000)) {
    }
    if (fullPipe) {
      // Filled through an opening of its own, which alone waits for nothing.
      const int filler =
          ::open(("/proc/self/fd/" + std::to_string(ends[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(filler, 0);
      const std::string page(4096, 'x');
      while (::write(filler, page.data(), page.size()) > 0 || ::write(filler, "x", 1) > 0) {
      }
      EXPECT_EQ(errno, EAGAIN);
      ::close(filler);
    }
    ::kill(child, SIGTERM);
    const int status = testsupport::WaitForChild(child, 10);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(apptest::ReadFile(elsewhere), "");
    converted.ExpectUnchanged();
    if (!fullPipe) {
      const std::string said = apptest::ReadFile(errors);
      const std::string last = "Conversion interrupted: SIGTERM (not written to the conversion log " +
                               converted.sandbox.LogPath() + ": Too many levels of symbolic links)\n";
      EXPECT_TRUE(said.ends_with(last)) << said;
    }
  }
}

// A signal once the new document has taken the destination's place waits until it is catalogued
// and logged; a busy catalogue is then waited for no longer.
TEST(ConversionFailure, ASignalAfterTheRenameEndsTheRunWithTheDocumentWrittenAndSaidSo) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    Converted converted;
    apptest::ScopedEnv wait("QX_CATALOGUE_WAIT", "60");
    // Another reader holds the catalogue: the entry waits for it.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(converted.sandbox.CataloguePath().c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM QXD_Archive;", nullptr, nullptr, nullptr), SQLITE_OK);
    struct stat before {};
    ASSERT_EQ(::stat(converted.destination.c_str(), &before), 0);

    platform::MessageWindow parent;
    const pid_t child = Spawn(ConverterCommandLine(converted, parent));
    // The new document is in place once another file stands at the destination.
    const auto renamed = [&] {
      struct stat now {};
      return ::stat(converted.destination.c_str(), &now) == 0 && now.st_ino != before.st_ino;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!renamed() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(renamed());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child, signal);
    const int status = testsupport::WaitForChild(child);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Query(converted.destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM QX_SaveHistory"), (Rows{{"2"}}));
    const std::vector<std::string> lines = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3],
              "Conversion failed: the catalogue entry could not be written: " + converted.sandbox.CataloguePath() +
                  ": database is locked; the new document was written but not catalogued");
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("End conversion. Elapsed time: ")) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), std::string("Conversion interrupted: SIG") + sigabbrev_np(signal));
  }
}

TEST(ConversionFailure, KilledRunsEachLeaveWorkThatTheNextConversionRemoves) {
  Converted converted(qxtools::SampleOptions{.measurements = 2, .blocks = 2, .records = 4000});
  ConvertUntilSignal(converted, 2, SIGKILL);
  ASSERT_TRUE(fs::exists(WorkFile(converted.folder, "a.qx3")));
  EXPECT_TRUE(apptest::ReadFile(converted.destination) == converted.previous) << "the previous document changed";
  EXPECT_EQ(RunProgram({apptest::HostPath(), converted.source, converted.destination}).exitCode, 0);
  EXPECT_FALSE(fs::exists(WorkFile(converted.folder, "a.qx3")));
  EXPECT_FALSE(apptest::ReadFile(converted.destination) == converted.previous);
}

// Changes to many pages of a document, as the main application makes them: rows of a table of its
// own.
const std::string kManyPages =
    "INSERT INTO QX_GenericStream (QX_Data) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
    "WHERE i < 2000) SELECT randomblob(500) FROM n;";

// A rollback journal that holds no page and names a super-journal: SQLite, rolling it back into a
// database of that page size and count, would delete the super-journal, since none of the
// journals it lists is there.
std::string JournalNamingASuperJournal(const std::string& superJournal, uint32_t pageSize, uint32_t pages) {
  std::string journal;
  const auto word = [&journal](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) journal += static_cast<char>((value >> shift) & 0xff);
  };
  const std::string magic = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
  constexpr uint32_t kSector = 512;
  journal += magic;
  word(0);  // page records
  word(0x2545f491);
  word(pages);
  word(kSector);
  word(pageSize);
  journal.resize(kSector, '\0');
  word(0x40000000 / pageSize + 1);  // the lock page's number marks the name
  journal += superJournal;
  word(static_cast<uint32_t>(superJournal.size()));
  uint32_t sum = 0;
  for (const unsigned char c : superJournal) sum += c;
  word(sum);
  return journal + magic;
}

// SQLite keeps a database's unfinished or not yet written-back changes beside it ("-journal",
// "-wal", "-shm"): the next connection would apply them to whatever stands at the name. A new
// document is read whole, whatever was left beside the destination, through the host program
// and the main application's way alike. What stands there is never opened, played or followed:
// a journal naming another file as its super-journal, a FIFO and a second name of the user's
// file go with the previous document, and every other file stays byte for byte.
TEST(Destination, WhatSQLiteLeftBesideItIsNeverReadWithTheNewDocument) {
  struct Case {
    const char* name;
    // Leaves it beside the destination; the files elsewhere that must stay byte for byte.
    std::function<std::vector<std::string>(const Converted&)> leave;
    bool removed;  // the previous document itself removed afterwards
  };
  const auto frames = [](const Converted& c) {
    testsupport::LeaveWriteAheadFrames(c.destination, kManyPages);
    return std::vector<std::string>{};
  };
  const Case cases[] = {
      {"write-ahead frames of a writer that ended without writing them back", frames, false},
      {"write-ahead frames and shared memory of a document since removed", frames, true},
      {"a hot journal of a writer that died in its transaction",
       [](const Converted& c) {
         testsupport::LeaveHotJournal(c.destination, "DELETE FROM QX_SaveHistory;" + kManyPages);
         return std::vector<std::string>{};
       },
       false},
      {"a hot journal of a document since removed",
       [](const Converted& c) {
         testsupport::LeaveHotJournal(c.destination, kManyPages);
         return std::vector<std::string>{};
       },
       true},
      {"a journal whose super-journal is a file of the user's in another folder",
       [](const Converted& c) {
         const std::string notes = c.sandbox.Folder("notes") + "/meeting.txt";
         testsupport::WriteFile(notes, "the user's notes\n");
         const auto pages = static_cast<uint32_t>(std::stoul(Query(c.destination, "PRAGMA page_count").at(0).at(0)));
         testsupport::WriteFile(c.destination + "-journal", JournalNamingASuperJournal(notes, 4096, pages));
         return std::vector<std::string>{notes};
       },
       false},
      {"a FIFO as the journal",
       [](const Converted& c) {
         EXPECT_EQ(::mkfifo((c.destination + "-journal").c_str(), 0600), 0);
         return std::vector<std::string>{};
       },
       false},
      {"the write-ahead index a second name of a file of the user's",
       [](const Converted& c) {
         testsupport::LeaveWriteAheadFrames(c.destination, kManyPages);
         const std::string mine = c.sandbox.Folder("mine") + "/mine.bin";
         testsupport::WriteFile(mine, std::string(32768, 'm'));
         EXPECT_EQ(::unlink((c.destination + "-shm").c_str()), 0);
         EXPECT_EQ(::link(mine.c_str(), (c.destination + "-shm").c_str()), 0);
         return std::vector<std::string>{mine};
       },
       false},
  };
  for (const Case& c : cases) {
    for (const bool host : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (host ? ", through the host" : ", the main application's way"));
      Converted converted;
      const Rows streams = Query(converted.destination, "SELECT count(*) FROM QX_GenericStream");
      std::vector<std::pair<std::string, std::string>> kept;
      for (const std::string& file : c.leave(converted)) kept.emplace_back(file, apptest::ReadFile(file));
      if (c.removed) {
        ASSERT_EQ(::unlink(converted.destination.c_str()), 0);
      }
      const auto result =
          host ? RunProgram({apptest::HostPath(), converted.source, converted.destination}) : RunConverter(converted);
      EXPECT_EQ(result.exitCode, 0) << result.err;
      for (const auto& [file, bytes] : kept) {
        EXPECT_TRUE(apptest::ReadFile(file) == bytes) << file << " changed";
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_nlink, 1u) << file;
      }
      // Nothing is left beside it, under those names or any other.
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(converted.folder)) left.push_back(entry.path().filename());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"a.qx3", "a.qxw"}));
      EXPECT_EQ(Query(converted.destination, "PRAGMA quick_check"), (Rows{{"ok"}}));
      EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM __M2_S2"), (Rows{{"4"}}));
      EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM QX_SaveHistory"), (Rows{{"2"}}));
      EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM QX_GenericStream"), streams);
      EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"2"}}));
    }
  }
}

// What cannot be moved aside from beside the destination fails the conversion, naming it, before
// anything is changed: a folder, which is nobody's leftover, and another database's hot journal
// that another user planted in a shared folder (sticky, so that only its owner may move it),
// which would otherwise be rolled into the previous document.
TEST(Destination, WhatCannotBeMovedFromBesideItFailsTheRunWithNothingChanged) {
  // Root may move anything: the converter then runs without that privilege.
  std::vector<std::string> unprivileged;
  if (::geteuid() == 0) unprivileged = {"/usr/bin/setpriv", "--bounding-set=-all", "--"};
  struct Case {
    const char* name;
    const char* suffix;
    std::function<void(const Converted&)> leave;
    std::vector<std::string> prefix;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder",
       "-wal",
       [](const Converted& c) { ASSERT_TRUE(fs::create_directory(c.destination + "-wal")); },
       {},
       "Is a directory"},
      {"another user's journal of another database in a shared folder", "-journal",
       [](const Converted& c) {
         const std::string other = c.sandbox.Folder("other") + "/other.db";
         ASSERT_EQ(testsupport::Sqlite3Output(other, testsupport::kManyPages), "");
         testsupport::LeaveHotJournal(other, "DELETE FROM spill;");
         ASSERT_EQ(::rename((other + "-journal").c_str(), (c.destination + "-journal").c_str()), 0);
         ASSERT_EQ(::chown((c.destination + "-journal").c_str(), 4243, 4243), 0);
         ASSERT_EQ(::chmod((c.destination + "-journal").c_str(), 0666), 0);
         ASSERT_EQ(::chown(c.folder.c_str(), 4242, 4242), 0);
         ASSERT_EQ(::chmod(c.folder.c_str(), 01777), 0);
       },
       unprivileged, "Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted converted;
    c.leave(converted);
    const std::string beside = apptest::ReadFile(converted.destination + c.suffix);
    platform::MessageWindow parent;
    std::vector<std::string> commandLine = c.prefix;
    for (const std::string& argument : ConverterCommandLine(converted, parent)) commandLine.push_back(argument);
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Conversion failed: " + converted.destination + c.suffix +
                              " beside the destination could not be removed: " + c.reason + "\n");
    converted.ExpectUnchanged();
    EXPECT_TRUE(apptest::ReadFile(converted.destination + c.suffix) == beside);
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(converted.folder), fs::directory_iterator()), 3);
  }
}

// The converter as the main application starts it, stopped while the test does what it is given
// (with the converter's process): once its new document is written and before it takes the
// destination's place ("sync"), right after the new document was made and before it is opened to
// be written ("made"), or right before its rename over the destination ("rename"). The exit code.
int ConvertWithAPause(const std::vector<std::string>& commandLine, const std::function<void(pid_t)>& meanwhile,
                      const char* at = "sync") {
  int paused[2];
  int resumed[2];
  EXPECT_EQ(::pipe(paused), 0);
  EXPECT_EQ(::pipe(resumed), 0);
  const std::string fds = std::to_string(paused[1]) + "," + std::to_string(resumed[0]);
  pid_t child = 0;
  {
    const apptest::PreloadedStandIn pausing("qx_pausing_sync.so");
    const apptest::ScopedEnv pause("QX_PAUSE_FDS", fds.c_str());
    const apptest::ScopedEnv moment("QX_PAUSE_AT", at);
    child = Spawn(commandLine);
  }
  ::close(paused[1]);
  ::close(resumed[0]);
  char byte = 0;
  const bool stopped = ::read(paused[0], &byte, 1) == 1;
  EXPECT_TRUE(stopped) << "the converter ended before the pause";
  if (stopped) meanwhile(child);
  (void)!::write(resumed[1], "r", 1);
  ::close(resumed[1]);
  ::close(paused[0]);
  const int status = testsupport::WaitForChild(child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Until the new document takes its place, the previous document stays as readable as before, with
// what SQLite kept beside it: a run that fails leaves them byte for byte, also one whose rename
// fails once they were moved aside.
TEST(Destination, AFailedRunLeavesWhatSQLiteKeptBesideThePreviousDocument) {
  struct Case {
    const char* name;
    const char* failingSync;  // QX_FAILING_SYNC; null: the source is rewritten meanwhile
  };
  for (const Case c : {Case{"the source changed", nullptr}, Case{"the rename failed", "rename"}}) {
    SCOPED_TRACE(c.name);
    Converted converted;
    const int streams = std::stoi(Query(converted.destination, "SELECT count(*) FROM QX_GenericStream").at(0).at(0));
    testsupport::LeaveWriteAheadFrames(converted.destination, kManyPages);
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      kept.emplace_back(suffix, apptest::ReadFile(converted.destination + suffix));
    }
    platform::MessageWindow parent;
    int exitCode = -1;
    if (c.failingSync != nullptr) {
      const apptest::PreloadedStandIn failingSync("qx_failing_sync.so");
      const apptest::ScopedEnv failing("QX_FAILING_SYNC", c.failingSync);
      exitCode = RunProgram(ConverterCommandLine(converted, parent)).exitCode;
    } else {
      exitCode = ConvertWithAPause(ConverterCommandLine(converted, parent),
                                   [&](pid_t) { testsupport::WriteFile(converted.source, "rewritten"); });
    }
    EXPECT_EQ(exitCode, 1);
    for (const auto& [suffix, bytes] : kept) {
      EXPECT_TRUE(apptest::ReadFile(converted.destination + suffix) == bytes) << "DEST" << suffix << " changed";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(converted.folder), fs::directory_iterator()), 4);
    EXPECT_EQ(Query(converted.destination, "PRAGMA quick_check"), (Rows{{"ok"}}));
    EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM QX_GenericStream"),
              (Rows{{std::to_string(streams + 2000)}}));
  }
}

// What stood beside the previous document and was moved aside is named where it is left: when it
// cannot be removed once the new document stands, or put back after a rename that failed.
TEST(Destination, WhatWasMovedFromBesideItAndIsLeftIsNamed) {
  struct Case {
    const char* failingSync;
    int exitCode;
    std::function<std::string(const std::string& aside, const std::string& beside)> line;
  };
  const Case cases[] = {
      {"aside", 0,
       [](const std::string& aside, const std::string&) {
         return "The file " + aside + " remains; it could not be removed: Input/output error";
       }},
      {"back", 1,
       [](const std::string& aside, const std::string& beside) {
         return "The file " + beside + " could not be put back from " + aside + ": Input/output error";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingSync);
    Converted converted;
    testsupport::LeaveWriteAheadFrames(converted.destination, kManyPages);
    apptest::RunResult result;
    {
      const apptest::PreloadedStandIn failingSync("qx_failing_sync.so");
      const apptest::ScopedEnv failing("QX_FAILING_SYNC", c.failingSync);
      result = RunConverter(converted);
    }
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const std::vector<std::string> lines = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
    for (const char* suffix : {"wal", "shm"}) {
      const std::string aside = converted.folder + "/.a.qx3.~partial~" + suffix;
      EXPECT_TRUE(fs::exists(aside)) << aside;
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.line(aside, converted.destination + "-" + suffix)), lines.end())
          << suffix;
    }
  }
}

// A previous document that another connection has open (the main application, sqlite3) is not
// replaced under it: that connection would go on in a file without a name, and its write-ahead
// log would be read with the new document. Held from the start, or only from just before the
// new document would take its place. One that comes after that last look is refused by SQLite
// until the new document stands there.
TEST(Destination, ADocumentAnotherConnectionHasOpenIsNotReplacedUnderIt) {
  struct Case {
    const char* name;
    const char* statements;  // what the holder runs and keeps
    const char* rows;        // the rows of QX_SaveHistory it then sees
  };
  const Case cases[] = {
      {"in write-ahead mode, its changes not written back", "PRAGMA journal_mode=WAL; DELETE FROM QX_SaveHistory;",
       "0"},
      {"reading in rollback mode", "BEGIN; SELECT count(*) FROM QX_SaveHistory;", "2"},
  };
  enum class Run { Host, MainApplication, HeldOnlyAtTheEnd, ComesAfterTheLastLook };
  for (const Case& c : cases) {
    for (const Run run : {Run::Host, Run::MainApplication, Run::HeldOnlyAtTheEnd, Run::ComesAfterTheLastLook}) {
      SCOPED_TRACE(testing::Message() << c.name << ", run " << static_cast<int>(run));
      Converted converted;
      std::optional<testsupport::HeldDatabase> holder;
      std::string before;
      int held = -1;
      const auto hold = [&](pid_t) {
        holder.emplace(converted.destination);
        held = holder->Run(c.statements);
        before = apptest::ReadFile(converted.destination);
      };
      int exitCode = -1;
      platform::MessageWindow parent;
      if (run == Run::HeldOnlyAtTheEnd || run == Run::ComesAfterTheLastLook) {
        exitCode = ConvertWithAPause(ConverterCommandLine(converted, parent), hold,
                                     run == Run::HeldOnlyAtTheEnd ? "sync" : "rename");
      } else {
        hold(0);
        exitCode = run == Run::Host
                       ? RunProgram({apptest::HostPath(), converted.source, converted.destination}).exitCode
                       : RunProgram(ConverterCommandLine(converted, parent)).exitCode;
      }
      ASSERT_TRUE(holder.has_value());
      if (run == Run::ComesAfterTheLastLook) {
        EXPECT_EQ(held, SQLITE_BUSY);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(converted.folder), fs::directory_iterator()), 2);
        EXPECT_EQ(Query(converted.destination, "PRAGMA quick_check"), (Rows{{"ok"}}));
        EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM QX_SaveHistory"), (Rows{{"2"}}));
        EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"2"}}));
        continue;
      }
      ASSERT_EQ(held, SQLITE_OK);
      EXPECT_EQ(exitCode, 1);
      const std::vector<std::string> lines = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[lines.size() - 2], "Conversion failed: destination in use");
      EXPECT_TRUE(apptest::ReadFile(converted.destination) == before) << "the previous document changed";
      EXPECT_FALSE(fs::exists(WorkFile(converted.folder, "a.qx3")));
      // Both the holder and a fresh connection read it whole, while the holder is still there.
      EXPECT_EQ(holder->Value("PRAGMA quick_check"), "ok");
      EXPECT_EQ(holder->Value("SELECT count(*) FROM QX_SaveHistory"), c.rows);
      EXPECT_EQ(Query(converted.destination, "PRAGMA quick_check"), (Rows{{"ok"}}));
      EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"1"}}));
    }
  }
}

// A signal that comes right after the work file was made, before it is opened to be written,
// ends the run with the work file removed. Its line waits for the conversion log, which another
// run holds a while: the conversion goes on meanwhile and makes nothing again by that name.
TEST(Destination, ASignalRightAfterTheWorkFileIsMadeRemovesIt) {
  Converted converted;
  platform::MessageWindow parent;
  std::thread holder;
  const int exitCode = ConvertWithAPause(
      ConverterCommandLine(converted, parent),
      [&](pid_t converter) {
        const int log = ::open(converted.sandbox.LogPath().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(log, LOCK_EX), 0);
        ::kill(converter, SIGTERM);
        // Time for a signal that is not held to end the process.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder = std::thread([log] {
          std::this_thread::sleep_for(std::chrono::milliseconds(1000));
          ::close(log);
        });
      },
      "made");
  if (holder.joinable()) holder.join();
  EXPECT_EQ(exitCode, 128 + SIGTERM);
  converted.ExpectUnchanged();
  EXPECT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).back(), "Conversion interrupted: SIGTERM");
}

// The work file is made, renamed and removed in the folder it was made in, whatever the
// destination's path leads to later: here the link to the folder it was given through is turned
// to another folder before the new document takes its place.
TEST(Destination, TheWorkFileStaysWithTheFolderItWasMadeIn) {
  struct Case {
    const char* name;
    const char* at;  // when the link is turned
    bool fails;      // another program writes the source meanwhile: the conversion fails
  };
  const Case cases[] = {
      {"turned before the new document takes the destination's place", "sync", false},
      {"turned right after the work file was made", "made", false},
      {"turned, and the conversion then fails", "sync", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted converted;
    const std::string link = converted.sandbox.Root() + "/link";
    const std::string other = converted.sandbox.Folder("other");
    fs::create_symlink(converted.folder, link);
    platform::MessageWindow parent;
    std::vector<std::string> commandLine = ConverterCommandLine(converted, parent);
    commandLine[2] = "-DST=\"" + link + "/a.qx3\"";
    const int exitCode = ConvertWithAPause(
        commandLine,
        [&](pid_t) {
          fs::remove(link);
          fs::create_symlink(other, link);
          if (c.fails) testsupport::WriteFile(converted.source, "rewritten");
        },
        c.at);
    EXPECT_EQ(exitCode, c.fails ? 1 : 0);
    EXPECT_FALSE(fs::exists(WorkFile(converted.folder, "a.qx3")));
    EXPECT_TRUE(fs::is_empty(other));
    if (c.fails) {
      converted.ExpectUnchanged();
      EXPECT_EQ(LogLines(apptest::ReadFile(converted.sandbox.LogPath())).at(3),
                "Conversion failed: the source changed while it was converted");
    } else {
      EXPECT_FALSE(apptest::ReadFile(converted.destination) == converted.previous);
      EXPECT_EQ(Query(converted.destination, "PRAGMA quick_check"), (Rows{{"ok"}}));
      EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM __M2_S2"), (Rows{{"4"}}));
      // Its catalogue entry describes it, not what the path now names.
      EXPECT_EQ(Query(converted.sandbox.CataloguePath(), "SELECT QX_Size FROM QXD_Archive ORDER BY rowid DESC LIMIT 1"),
                (Rows{{std::to_string(fs::file_size(converted.destination))}}));
    }
  }
}

TEST(PartialConversion, WhatTheNewDocumentLeavesOutIsNamedAndTheConversionSucceeds) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Times.qxw";
  const std::string destination = folder + "/Times.qx3";
  WriteTimesDocument(source);

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> lines = LogLines(apptest::ReadFile(sandbox.LogPath()));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Not converted: measurement 2: damaged header: archive: unexpected end of file");
  EXPECT_EQ(lines[2],
            "Not converted: sample records of measurement 1, block 1 (2 times): NOT NULL constraint failed: "
            "__M1_S1.QX_Time");
  // Infinite times are kept as they are.
  EXPECT_EQ(
      Query(destination, "SELECT QX_ID, QX_Time = 0.5, QX_Time > 1e308, QX_Time < -1e308 FROM __M1_S1 ORDER BY QX_ID"),
      (Rows{{"1", "1", "0", "0"}, {"3", "0", "1", "0"}, {"4", "0", "0", "1"}}));
  EXPECT_EQ(Query(destination, "SELECT count(*) FROM QX_Measure"), (Rows{{"1"}}));
}

// The SQL error log is the destination's name with ".log": beside the longest names that is too
// long. The conversion still succeeds, and says once, with the reason, that the entries its "Not
// converted" lines point to were not kept: from the host, the main application's way and the window.
TEST(PartialConversion, AnSQLErrorLogThatCannotBeWrittenIsSaidOnce) {
  enum class Way { Host, MainApplication, Window };
  for (const Way way : {Way::Host, Way::MainApplication, Way::Window}) {
    SCOPED_TRACE(static_cast<int>(way));
    Converted converted;
    WriteTimesDocument(converted.source);
    // 252 bytes: the new document's name fits, its log's does not.
    converted.destination = converted.folder + "/" + std::string(248, 'n') + ".qx3";
    const std::string line =
        "The SQL error log " + converted.destination + ".log could not be written: File name too long";
    if (way == Way::Window) {
      EXPECT_EQ(ConvertAsTheWindowDoes(converted), 0);
    } else {
      const auto result = way == Way::Host ? RunProgram({apptest::HostPath(), converted.source, converted.destination})
                                           : RunConverter(converted);
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(apptest::WithoutHostLines(result.err), line + "\n");
    }
    // The first conversion's two lines, then this one's.
    std::vector<std::string> expected = {"Start conversion: " + converted.source, line};
    expected.insert(expected.end(), kTimesLeftOut.begin(), kTimesLeftOut.end());
    std::vector<std::string> logged = LogLines(apptest::ReadFile(converted.sandbox.LogPath()));
    ASSERT_EQ(logged.size(), 2 + expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(logged.begin() + 2, logged.end() - 1), expected);
    EXPECT_EQ(Query(converted.destination, "SELECT count(*) FROM __M1_S1"), (Rows{{"3"}}));
  }
}

// The conversion log is where those lines go; a log that cannot take them (here a link, which is
// never written through) leaves them on standard error rather than nowhere, saying why.
TEST(PartialConversion, WhatTheLogCannotTakeIsShownOnStandardError) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Times.qxw";
  WriteTimesDocument(source);
  testsupport::WriteFile(sandbox.Root() + "/elsewhere.log", "");
  fs::create_symlink(sandbox.Root() + "/elsewhere.log", sandbox.LogPath());

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(apptest::ReadFile(sandbox.Root() + "/elsewhere.log"), "");
  for (const std::string& line : kTimesLeftOut) {
    EXPECT_NE(result.err.find(line + " (not written to the conversion log " + sandbox.LogPath() +
                              ": Too many levels of symbolic links)\n"),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
