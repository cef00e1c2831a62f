// One-shot conversions run as the main application runs them: through the host program, and
// through a parent window made by the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <regex>
#include <thread>

#include "AppTestSupport.h"
#include "compoundfile/CfbFormat.h"
#include "database/ProtectionBlock.h"
#include "lib/CfbDamage.h"
#include "lib/MeasureForms.h"
#include "lib/QxwSample.h"
#include "lib/TableForms.h"
#include "system/KnownFolders.h"
#include "system/Settings.h"
#include "system/Text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using apptest::HandleOption;
using apptest::Query;
using apptest::RunProgram;
using platform::PostedMessage;
using Rows = std::vector<std::vector<std::string>>;

constexpr uint32_t kProgress = 0xEC65;

// The two lines every conversion appends, with the user's default date and time pictures.
const std::string kDateTime = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )";

std::string LogLinesPattern(const std::string& source, const std::vector<std::string>& between = {}) {
  std::string pattern =
      kDateTime + "Start conversion: " + std::regex_replace(source, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      "\r\n";
  for (const auto& line : between) pattern += kDateTime + line + "\r\n";
  return pattern + kDateTime + R"(End conversion\. Elapsed time: \d+\.\d{3} s)" + "\r\n";
}

std::string UserName() {
  const std::string user = platform::Utf16ToUtf8(platform::UserName());
  return user.empty() ? "NoUserName" : user;
}

// The converter's wall clock turns to a new second at every reading (see standins/SteppingClock.c),
// so that the times one conversion takes one after the other differ, and a time taken at the
// wrong moment shows.
class SteppingClock : public apptest::PreloadedStandIn {
 public:
  SteppingClock() : PreloadedStandIn("qx_stepping_clock.so") {}
};

int64_t Number(const std::string& text) { return std::stoll(text); }

// The converter started as the main application starts it, for a destination that the host
// refuses before it would start the converter.
apptest::RunResult RunConverter(const platform::MessageWindow& parent, const std::string& source,
                                const std::string& destination) {
  return RunProgram({apptest::ConverterPath(), "-SRC=\"" + source + "\"", "-DST=\"" + destination + "\"",
                     HandleOption(parent.Handle())});
}

// The clock the converter reads (time() may lag it by a few milliseconds).
int64_t WallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::string PasswordOfBlock1(const std::string& document) {
  const Rows rows = Query(document, "SELECT QX_Data FROM QX_GenericStream WHERE QX_ID=142");
  if (rows.size() != 1) return "<no block>";
  const std::string& stored = rows[0][0];
  CKTHiddenPassword holder;
  if (DecodeProtectionBlock(1, {reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}, holder, nullptr) != 0)
    return "<invalid block>";
  const SecretBytes plain = holder.Plain();
  return std::string(plain.begin(), plain.end());
}

TEST(Conversion, HostConvertsTheSampleDocument) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Noise survey (2003).qxw";
  const std::string destination = folder + "/Noise survey (2003).qx3";
  qxtools::WriteSampleDocument(source);

  const int64_t start = WallClockSeconds();
  const auto result = [&] {
    const SteppingClock clock;
    return RunProgram({apptest::HostPath(), source});
  }();
  const int64_t end = WallClockSeconds();
  EXPECT_EQ(result.exitCode, 0);
  // The progress counts the pictures, curves, exposure databases and objects of the sample.
  EXPECT_EQ(apptest::WithoutHostLines(result.out),
            "progress start " + std::to_string(qxtools::sample::kStepCount) + "\nprogress end\n");
  EXPECT_EQ(result.err, "");

  ASSERT_TRUE(fs::exists(destination));
  EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(destination, "SELECT QX_ID FROM QX_GenericStream ORDER BY QX_ID"),
            (Rows{{"134"}, {"135"}, {"136"}, {"137"}, {"138"}, {"142"}, {"143"}}));
  EXPECT_EQ(Query(destination, "SELECT QX_Data FROM QX_GenericStream WHERE QX_ID=137"),
            (Rows{{qxtools::PrintOptionBlock(true)}}));
  EXPECT_EQ(Query(destination, "SELECT QX_Data FROM QX_GenericStream WHERE QX_ID=138"),
            (Rows{{qxtools::sample::kViewOptionsXML}}));
  EXPECT_TRUE(Query(destination, "SELECT name FROM sqlite_master WHERE name='QX_Mask'").empty());
  // The creation time of the sample's summary information, 2003-04-05 06:07:08 UTC, then this
  // conversion's save.
  const Rows history =
      Query(destination, "SELECT QX_ID, QX_SaveID, QX_Time, QX_Name FROM QX_SaveHistory ORDER BY QX_ID");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0], (std::vector<std::string>{"1", "0", "1049522828", "QXWin2"}));
  EXPECT_EQ(history[1][0], "2");
  EXPECT_EQ(history[1][1], "1");
  EXPECT_EQ(history[1][3], UserName());
  const int64_t saved = Number(history[1][2]);

  EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(LogLinesPattern(source))))
      << apptest::ReadFile(sandbox.LogPath());

  const std::string catalogue = sandbox.CataloguePath();
  struct stat written {};
  ASSERT_EQ(stat(destination.c_str(), &written), 0);
  const Rows archive = Query(catalogue,
                             "SELECT f.QX_Name, a.QX_Name, a.QX_Size, a.QX_Data, a.QX_Status, a.QX_Creation, "
                             "a.QX_Modified FROM QXD_Archive a JOIN QXD_Folders f ON f.QX_ID = a.QX_FolderID");
  ASSERT_EQ(archive.size(), 1u);
  // Keywords, each once: the title, the exposure tasks, the measurements' texts and search tags
  // (count, analyzer, audio, octave bands), then the texts of page 2.
  EXPECT_EQ(
      std::vector<std::string>(archive[0].begin(), archive[0].begin() + 5),
      (std::vector<std::string>{folder, "Noise survey (2003).qx3", std::to_string(written.st_size),
                                apptest::Utf16Bytes(u"Noise survey 2003 Welding workshop exposure Grinding Forklift "
                                                    u"driving tacho Main street Calibrated microphone ld831 audio "
                                                    u"octave Windscreen fitted Site plan Legend"),
                                "0"}));
  const int64_t created = Number(archive[0][5]);
  const int64_t modified = Number(archive[0][6]);
  EXPECT_EQ(modified, written.st_mtime);
  EXPECT_TRUE(start <= created && created <= modified && modified <= end) << created << " " << modified;
  EXPECT_TRUE(Query(catalogue, "SELECT * FROM QXD_ArchiveS").empty());

  const Rows chronology = Query(catalogue,
                                "SELECT f.QX_Name, c.QX_Name, u.QX_Name, c.QX_Modified, c.QX_Printed, c.QX_Open, "
                                "c.QX_Close FROM QXD_Chronology c JOIN QXD_Users u ON u.QX_ID = c.QX_UserID "
                                "JOIN QXD_Folders f ON f.QX_ID = c.QX_FolderID");
  ASSERT_EQ(chronology.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(chronology[0].begin(), chronology[0].begin() + 5),
            (std::vector<std::string>{folder, "Noise survey (2003).qx3", UserName(), "1", "0"}));
  // The database is opened, then saved, then closed: three readings of the clock.
  const int64_t opened = Number(chronology[0][5]);
  const int64_t closed = Number(chronology[0][6]);
  EXPECT_TRUE(start <= opened && opened < saved && saved < closed && closed <= end)
      << start << " " << opened << " " << saved << " " << closed << " " << end;
}

TEST(Conversion, MeasurementsInTheDocumentsOrder) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Survey.qxw";
  const std::string destination = folder + "/Survey.qx3";
  // The root lists "M2" before "M10" (shorter names first): that is the document's order.
  const auto measurement = [](const std::u16string& name, int32_t records) {
    qxtools::MeasurementForm form;
    form.name = name;
    qxtools::BlockForm block;
    block.nspectra = records;
    block.channels = {qxtools::ChannelForm{.bincount = 1}};
    form.blocks = {block};
    return qxtools::MeasurementArchive(form);
  };
  qxtools::WriteMeasureDocument(source, {{u"M10/H", measurement(u"Morning", 90)},
                                         {u"M10/B0/S", std::string(90 * 4, '\0')},
                                         {u"M2/H", measurement(u"Evening", 60)},
                                         {u"M2/B0/S", std::string(60 * 4, '\0')}});

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  // Per measurement its header and its records, and the three exposure databases.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 155\nprogress 100/155\nprogress end\n");
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_Name FROM QX_Measure ORDER BY rowid"),
            (Rows{{"2", "Evening"}, {"10", "Morning"}}));
  EXPECT_EQ(Query(destination, "SELECT (SELECT count(*) FROM __M2_S1), (SELECT count(*) FROM __M10_S1)"),
            (Rows{{"60", "90"}}));
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Data FROM QXD_Archive"),
            (Rows{{apptest::Utf16Bytes(u"Survey Evening onosokki octave Morning")}}));
}

TEST(Conversion, SecuredOutputThroughARawParentWindow) {
  apptest::Sandbox sandbox;
  platform::Profile(platform::kMainApplicationProfile)
      .WriteBinary(u"Settings", u"BaseInit", apptest::SettingsBlock("Secret-Pass-123"));
  // A folder whose name holds the secured option: only a real option counts.
  const std::string folder = sandbox.Folder("x -SEC=1");
  platform::MessageWindow parent;

  struct SecuredCase {
    std::string name;
    std::string secOption;
    std::string status;
    std::string password;
  };
  const SecuredCase runs[] = {{"secured", "-SEC=1", "1", "Secret-Pass-123"},
                              {"plain", "-SEC=0", "0", ""},
                              {"nosec", "", "0", ""},
                              {"five", "-SEC=5", "1", "Secret-Pass-123"}};  // any digit but 0 secures
  for (const SecuredCase& run : runs) {
    SCOPED_TRACE(run.name);
    const std::string source = folder + "/" + run.name + ".qxw";
    const std::string destination = folder + "/" + run.name + ".qx3";
    qxtools::WriteSampleDocument(source);
    std::vector<std::string> commandLine = {apptest::ConverterPath(), "-SRC=\"" + source + "\"",
                                            "-DST=\"" + destination + "\"", HandleOption(parent.Handle())};
    if (!run.secOption.empty()) commandLine.push_back(run.secOption);
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(apptest::Drain(parent),
              (std::vector<PostedMessage>{{kProgress, 0, qxtools::sample::kStepCount}, {kProgress, 2, 0}}));
    EXPECT_EQ(PasswordOfBlock1(destination), run.password);
    EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Status FROM QXD_Archive WHERE QX_Name='" + run.name + ".qx3'"),
              (Rows{{run.status}}));
  }
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_ArchiveS ORDER BY QX_ID"),
            (Rows{{"secured.qx3"}, {"five.qx3"}}));
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"4"}}));
}

TEST(Conversion, SourceThatIsNoOldDocumentFails) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/bad.qxw";
  const std::string destination = folder + "/bad.qx3";
  std::ofstream(source) << "not a compound file";
  // A database without tables, which the host lets the converter write over.
  testsupport::Sqlite3Output(destination, "PRAGMA user_version = 1;");
  const std::string older = apptest::ReadFile(destination);
  // A compound file without the version record is refused as well.
  const std::string unversioned = folder + "/noversion.qxw";
  CfbWriter cfb;
  cfb.AddStream(u"Contents", qxtools::ContentsArchive({}));
  cfb.Write(unversioned);

  // A version the converter does not read.
  const std::string version5 = folder + "/version5.qxw";
  CfbWriter old;
  old.AddStream(u"Version", qxtools::VersionRecord(5));
  old.Write(version5);
  // A directory that reaches past its own entries.
  const std::string damaged = folder + "/damaged.qxw";
  CfbWriter cut;
  cut.AddStream(u"Version", qxtools::VersionRecord(8));
  const CfbLayout layout = cut.Layout();
  std::string bytes = cut.Build();
  platform::StoreLE32(reinterpret_cast<uint8_t*>(bytes.data()) + layout.EntryOffset(0u) + platform::cfb::ent::kChild,
                      1000);
  testsupport::WriteFile(damaged, bytes);

  struct Case {
    std::string source;
    std::string reason;
  };
  const Case cases[] = {{source, "not a compound file"},
                        {unversioned, "no version record"},
                        {version5, "unsupported version 5"},
                        {damaged, "damaged: directory: entry number out of range"}};
  std::string expectedLog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto result = RunProgram({apptest::HostPath(), c.source, destination});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");  // no progress at all
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "Conversion failed: " + c.reason + "\n");
    expectedLog += LogLinesPattern(c.source, {"Conversion failed: " + c.reason});
  }
  EXPECT_EQ(apptest::ReadFile(destination), older);
  EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(expectedLog)))
      << apptest::ReadFile(sandbox.LogPath());
  EXPECT_TRUE(Query(sandbox.CataloguePath(), "SELECT * FROM QXD_Archive").empty());
}

TEST(Conversion, DamagedSourceWithoutContentsIsConvertedAndLeftUnchanged) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  for (const ToleratedDamageCase& c : ToleratedDamages()) {
    SCOPED_TRACE(c.name);
    const std::string source = folder + "/damaged.qxw";
    const std::string destination = folder + "/damaged.qx3";
    CfbWriter writer;
    writer.AddStream(u"Version", qxtools::VersionRecord(8));
    const std::string bytes = BuildWithDamage(writer, c.damage);
    testsupport::WriteFile(source, bytes);
    fs::remove(sandbox.LogPath());

    const auto result = RunProgram({apptest::HostPath(), source, destination});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(apptest::ReadFile(source), bytes);
    EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
    const std::string log = apptest::ReadFile(sandbox.LogPath());
    EXPECT_TRUE(std::regex_match(
        log, std::regex(LogLinesPattern(source, {"The source was left unchanged and its missing \"Contents\", "
                                                 "\"RefCurve\" and \"Weight\" read as empty: damaged "
                                                 "structure: .*"}))))
        << log;
  }
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"),
            (Rows{{std::to_string(ToleratedDamages().size())}}));
}

TEST(Conversion, PathsThatAreNotUtf8AreUsedByteForByte) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  // "résumé" in Latin-1; its neighbour's name is what those bytes would read as in UTF-8.
  const std::string source = folder + "/r\xE9sum\xE9.qxw";
  const std::string destination = folder + "/r\xE9sum\xE9.qx3";
  const std::string neighbour = folder + "/r\xEF\xBF\xBDsum\xEF\xBF\xBD.qx3";
  qxtools::WriteSampleDocument(source);
  testsupport::WriteFile(neighbour, "someone else's file");

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(apptest::ReadFile(neighbour), "someone else's file");
  // In the catalogue and the 8-bit log the bytes show as any character they cannot hold.
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_Archive"),
            (Rows{{"r\xEF\xBF\xBDsum\xEF\xBF\xBD.qx3"}}));
  EXPECT_TRUE(
      std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(LogLinesPattern(folder + "/r?sum?.qxw"))))
      << apptest::ReadFile(sandbox.LogPath());
}

TEST(Conversion, DestinationFolderMissingFailsWithTheMessage) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string reason = "Conversion failed: cannot create the destination: No such file or directory";
  struct Case {
    std::string destination;
    std::string shown;  // in the message
    bool hosted;        // else the converter runs under a window of the test's, as on its own
  };
  const Case cases[] = {
      {sandbox.Root() + "/missing/a.qx3", sandbox.Root() + "/missing/a.qx3", true},
      // A name's line break and escape sequence are blanked: only the message's own lines part it.
      {sandbox.Root() + "/two\nlines/esc\033[2J.qx3", sandbox.Root() + "/two lines/esc [2J.qx3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    fs::remove(sandbox.LogPath());
    const platform::MessageWindow parent;
    const auto result = c.hosted ? RunProgram({apptest::HostPath(), source, c.destination})
                                 : RunConverter(parent, source, c.destination);
    EXPECT_EQ(result.exitCode, 1);
    // Without the folder there is no SQL error log either, so none is named.
    EXPECT_EQ(apptest::WithoutHostLines(result.err),
              "Error opening sqlite database.\n\n" + c.shown + ": No such file or directory\n" + reason + "\n");
    // The progress counts the objects of the sample's page.
    if (c.hosted) {
      EXPECT_EQ(result.out, "progress start " + std::to_string(qxtools::sample::kStepCount) + "\nprogress end\n");
    }
    EXPECT_FALSE(fs::exists(fs::path(c.destination).parent_path()));
    EXPECT_TRUE(Query(sandbox.CataloguePath(), "SELECT * FROM QXD_Archive").empty());
    EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(LogLinesPattern(source, {reason}))));
  }
}

TEST(Conversion, DestinationThatIsTheSourceLeavesBothAlone) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string original = apptest::ReadFile(source);
  const std::string hardLink = folder + "/link.qx3";
  ASSERT_EQ(link(source.c_str(), hardLink.c_str()), 0);

  const std::string reason = "Conversion failed: the destination is the source document";
  const platform::MessageWindow parent;
  for (const std::string& destination : {source, folder + "/./a.qxw", hardLink}) {
    SCOPED_TRACE(destination);
    const auto result = RunConverter(parent, source, destination);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(apptest::WithoutHostLines(result.err), reason + "\n");
    EXPECT_EQ(apptest::ReadFile(source), original);
  }
  const std::string log = apptest::ReadFile(sandbox.LogPath());
  EXPECT_TRUE(std::regex_match(log, std::regex(LogLinesPattern(source, {reason}) + LogLinesPattern(source, {reason}) +
                                               LogLinesPattern(source, {reason}))))
      << log;
}

TEST(Conversion, DestinationsThatAreNoRegularFileAreRefusedAndLeftAlone) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  // A first conversion makes the catalogue and the log.
  ASSERT_EQ(RunProgram({apptest::HostPath(), source, folder + "/first.qx3"}).exitCode, 0);
  const std::string catalogue = apptest::ReadFile(sandbox.CataloguePath());
  const std::string sourceBytes = apptest::ReadFile(source);

  struct Case {
    std::string name;
    std::function<bool(const std::string&)> make;  // false: this system does not let the test make it
    std::string reason;
    bool hosted = true;  // else the converter runs under a window of the test's, as on its own
  };
  // A previous document at the destination, and something else at its work file's name.
  const auto inTheWorkFilesWay = [&](const std::function<bool(const std::string&)>& make) {
    return [&folder, make](const std::string& p) {
      fs::copy_file(folder + "/first.qx3", p);
      return make(folder + "/." + fs::path(p).filename().string() + ".~partial");
    };
  };
  const auto makeFifo = [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; };
  const auto makeSocket = [](const std::string& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
  };
  const auto makeDevice = [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; };
  const std::vector<Case> cases = {
      {"fifo", makeFifo, "the destination is not a regular file"},
      {"socket", makeSocket, "the destination is not a regular file"},
      {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, "the destination is a folder"},
      {"device", makeDevice, "the destination is not a regular file"},
      {"link to nothing", [](const std::string& p) { return ::symlink("/nonexistent/x.qx3", p.c_str()) == 0; },
       "the destination is not a regular file"},
      // The log and the catalogue, which are no documents, are ones the host itself refuses.
      {"catalogue", nullptr, "the destination is the catalogue", false},
      {"log", nullptr, "the destination is the conversion log", false},
      {"work name folder", inTheWorkFilesWay([](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }),
       "the work file's name " + folder + "/.work name folder.qx3.~partial is taken by a folder"},
      {"work name link", inTheWorkFilesWay([&folder](const std::string& p) {
         return ::symlink((folder + "/a.qxw").c_str(), p.c_str()) == 0;
       }),
       "the work file's name " + folder + "/.work name link.qx3.~partial is taken by a symbolic link"},
      {"work name fifo", inTheWorkFilesWay(makeFifo),
       "the work file's name " + folder + "/.work name fifo.qx3.~partial is taken by a FIFO"},
      {"work name socket", inTheWorkFilesWay(makeSocket),
       "the work file's name " + folder + "/.work name socket.qx3.~partial is taken by a socket"},
      {"work name device", inTheWorkFilesWay(makeDevice),
       "the work file's name " + folder + "/.work name device.qx3.~partial is taken by a device"},
      // A name's escape sequence cannot drive the terminal.
      {"work name esc\033[2J", inTheWorkFilesWay([](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }),
       "the work file's name " + folder + "/.work name esc [2J.qx3.~partial is taken by a folder", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string destination = folder + "/" + c.name + ".qx3";
    if (c.name == "catalogue") destination = sandbox.CataloguePath();
    if (c.name == "log") destination = sandbox.LogPath();
    if (c.make && !c.make(destination)) {
      if (errno == EPERM) continue;  // mknod needs a privilege the test may not have
      FAIL() << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(destination.c_str(), &before), 0);
    const std::string work = folder + "/." + c.name + ".qx3.~partial";
    struct stat workBefore {};
    const bool workNameTaken = c.name.starts_with("work name");
    if (workNameTaken) {
      ASSERT_EQ(::lstat(work.c_str(), &workBefore), 0);
    }
    const std::string log = apptest::ReadFile(sandbox.LogPath());

    const platform::MessageWindow parent;
    const auto result =
        c.hosted ? RunProgram({apptest::HostPath(), source, destination}) : RunConverter(parent, source, destination);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "Conversion failed: " + c.reason + "\n");
    EXPECT_EQ(result.out, "");
    struct stat after {};
    ASSERT_EQ(::lstat(destination.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination + ".log")));
    // What has the work file's name stays as it is.
    if (workNameTaken) {
      struct stat workAfter {};
      ASSERT_EQ(::lstat(work.c_str(), &workAfter), 0);
      EXPECT_EQ(workAfter.st_ino, workBefore.st_ino);
      EXPECT_EQ(workAfter.st_mode, workBefore.st_mode);
    }
    EXPECT_EQ(apptest::ReadFile(sandbox.CataloguePath()), catalogue);
    EXPECT_EQ(apptest::ReadFile(source), sourceBytes);
    EXPECT_TRUE(std::regex_match(
        apptest::ReadFile(sandbox.LogPath()).substr(log.size()),
        std::regex(LogLinesPattern(source, {apptest::RegexEscaped("Conversion failed: " + c.reason)}))));
  }
}

// Why a destination cannot be created is the system's own reason; a work file that cannot be
// locked, other than by another conversion's lock, says so and is not left behind.
TEST(Conversion, ADestinationThatCannotBeMadeGivesTheSystemsReason) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string locked = sandbox.Folder("locked");
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
  // Root passes every folder's permissions: the converter then runs without that privilege.
  std::vector<std::string> unprivileged;
  if (::geteuid() == 0) unprivileged = {"/usr/bin/setpriv", "--bounding-set=-all", "--"};
  struct Case {
    std::string destination;
    std::vector<std::string> prefix;
    const char* failingLock;  // QX_FAILING_LOCK; null: locks as the system gives them
    std::string reason;
  };
  const Case cases[] = {
      {folder + "/" + std::string(300, 'n') + ".qx3", {}, nullptr, "cannot create the destination: File name too long"},
      {locked + "/a.qx3", unprivileged, nullptr, "cannot create the destination: Permission denied"},
      {folder + "/unlocked.qx3", {}, "1", "the work file could not be locked: No locks available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> commandLine = c.prefix;
    for (const std::string& argument : {apptest::HostPath(), source, c.destination}) commandLine.push_back(argument);
    std::optional<apptest::PreloadedStandIn> failingLock;
    if (c.failingLock != nullptr) failingLock.emplace("qx_failing_lock.so");
    const apptest::ScopedEnv failing("QX_FAILING_LOCK", c.failingLock);
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "Conversion failed: " + c.reason + "\n");
    // Nothing is left: neither the destination nor its work file.
    const fs::path destination(c.destination);
    for (const fs::path& made :
         {destination, destination.parent_path() / ("." + destination.filename().string() + ".~partial")}) {
      struct stat info {};
      EXPECT_NE(::lstat(made.c_str(), &info), 0) << made;
    }
  }
  ::chmod(locked.c_str(), 0700);
}

// A folder its user may write and search but not read (mode 0300) takes a new document and a
// replaced one alike: it is held without being read, and its sync is left to the system.
TEST(Conversion, AFolderThatCannotBeReadTakesTheDocument) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string folder = sandbox.Folder("drop");
  const auto first = RunProgram({apptest::HostPath(), source, folder + "/replaced.qx3"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string previous = apptest::ReadFile(folder + "/replaced.qx3");
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  // Root reads every folder: the converter then runs without that privilege.
  std::vector<std::string> unprivileged;
  if (::geteuid() == 0) unprivileged = {"/usr/bin/setpriv", "--bounding-set=-all", "--"};
  for (const char* name : {"new.qx3", "replaced.qx3"}) {
    SCOPED_TRACE(name);
    const std::string destination = folder + "/" + name;
    std::vector<std::string> commandLine = unprivileged;
    for (const std::string& argument : {apptest::HostPath(), source, destination}) commandLine.push_back(argument);
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "");
    EXPECT_FALSE(apptest::ReadFile(destination) == previous);
    EXPECT_EQ(Query(destination, "PRAGMA quick_check"), (Rows{{"ok"}}));
    EXPECT_EQ(Query(destination, "SELECT count(*) FROM QX_SaveHistory"), (Rows{{"2"}}));
  }
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"3"}}));
}

// A replaced document keeps its permission bits and its group, also as secured output; a group
// the user may not give is passed over (the new document keeps the user's own); a new one gets
// the mode it always had.
TEST(Conversion, AReplacedDocumentKeepsItsPermissionsAndGroup) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  // Root may give any group; anyone else only their own. Root without its privileges may not
  // give one it is not in.
  const bool root = ::geteuid() == 0;
  const gid_t group = root ? 4242 : ::getgid();
  std::vector<std::string> unprivileged;
  if (root) unprivileged = {"/usr/bin/setpriv", "--bounding-set=-all", "--"};
  struct Case {
    const char* name;
    bool secured;
    std::vector<std::string> prefix;
    gid_t group;  // the new document's
    mode_t mode = 0640;
  };
  const Case cases[] = {
      {"plain", false, {}, group},
      {"secured", true, {}, group},
      {"a group the user may not give", false, unprivileged, root ? ::getegid() : group},
      // Its owner may not write it either: the new document is written all the same.
      {"write-protected", false, unprivileged, root ? ::getegid() : group, 0444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string destination = folder + "/" + c.name + ".qx3";
    testsupport::Sqlite3Output(destination, "PRAGMA user_version = 1;");
    ASSERT_EQ(::chown(destination.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(destination.c_str(), c.mode), 0);
    std::vector<std::string> commandLine = c.prefix;
    for (const std::string& argument : {apptest::HostPath(), source, destination}) commandLine.push_back(argument);
    if (c.secured) commandLine.insert(commandLine.end() - 2, "--secured");
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    struct stat after {};
    ASSERT_EQ(::stat(destination.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::string fresh = folder + "/fresh.qx3";
  EXPECT_EQ(RunProgram({apptest::HostPath(), source, fresh}).exitCode, 0);
  struct stat made {};
  ASSERT_EQ(::stat(fresh.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0644u & ~mask);
}

TEST(Conversion, ALinkDestinationIsReplacedAsALink) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  // A database without tables, which the host lets the converter write over.
  testsupport::Sqlite3Output(folder + "/target", "PRAGMA user_version = 1;");
  const std::string target = apptest::ReadFile(folder + "/target");
  ASSERT_EQ(::symlink((folder + "/target").c_str(), (folder + "/a.qx3").c_str()), 0);

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(folder + "/a.qx3"));
  EXPECT_EQ(Query(folder + "/a.qx3", "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(apptest::ReadFile(folder + "/target"), target);
}

TEST(Conversion, ADestinationInUseFailsAtOnceAndKeepsTheFirstResult) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string first = folder + "/first.qxw";
  const std::string second = folder + "/second.qxw";
  qxtools::WriteSampleDocument(first);
  qxtools::WriteSampleDocument(second);
  const std::string destination = folder + "/shared.qx3";
  ASSERT_EQ(RunProgram({apptest::HostPath(), first, destination}).exitCode, 0);
  const std::string result = apptest::ReadFile(destination);

  {
    // Held as a conversion holds its destination while it runs.
    const int held = ::open(destination.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto refused = RunProgram({apptest::HostPath(), second, destination});
    ::close(held);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(apptest::WithoutHostLines(refused.err), "Conversion failed: destination in use\n");
    EXPECT_EQ(refused.out, "");
  }
  EXPECT_EQ(apptest::ReadFile(destination), result);
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"1"}}));

  // Two conversions started together: whichever comes second while the first runs fails at once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto one = std::async(std::launch::async, [&] { return RunProgram({apptest::HostPath(), first, destination}); });
    auto two = std::async(std::launch::async, [&] { return RunProgram({apptest::HostPath(), second, destination}); });
    int succeeded = 0;
    for (const apptest::RunResult& run : {one.get(), two.get()}) {
      if (run.exitCode == 0) {
        ++succeeded;
        EXPECT_EQ(run.err, "");
      } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(apptest::WithoutHostLines(run.err), "Conversion failed: destination in use\n");
      }
    }
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  }
}

TEST(Conversion, AfterAKilledFirstConversionTheNextIsCatalogued) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  const std::string destination = folder + "/a.qx3";
  qxtools::WriteSampleDocument(source);
  const auto catalogued = [&] {
    return Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_Archive") == Rows{{"a.qx3"}} &&
           Query(sandbox.CataloguePath(), "PRAGMA integrity_check") == Rows{{"ok"}};
  };

  // Killed once its conversion has started.
  {
    platform::MessageWindow parent;
    std::vector<std::string> arguments = {apptest::ConverterPath(), "-SRC=\"" + source + "\"",
                                          "-DST=\"" + destination + "\"", HandleOption(parent.Handle())};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    std::vector<PostedMessage> messages;
    EXPECT_TRUE(parent.Receive(messages, 60000));
    ::kill(child, SIGKILL);
    testsupport::WaitForChild(child);
  }
  EXPECT_EQ(RunProgram({apptest::HostPath(), source, destination}).exitCode, 0);
  EXPECT_TRUE(catalogued());

  // Killed while it made the catalogue: an empty file.
  fs::remove(sandbox.CataloguePath());
  testsupport::WriteFile(sandbox.CataloguePath(), "");
  EXPECT_EQ(RunProgram({apptest::HostPath(), source, destination}).exitCode, 0);
  EXPECT_TRUE(catalogued());
}

// The converter's wait for a conversion log someone else holds runs out at once (see
// standins/HurriedLogWait.c).
class HurriedLogWait : public apptest::PreloadedStandIn {
 public:
  HurriedLogWait() : PreloadedStandIn("qx_hurried_log_wait.so") {}
};

// A log held for a moment is waited for. A log that cannot take a line (held past the wait, or a
// link, which is never written through) leaves it on standard error, saying why; the conversion
// goes on.
TEST(Conversion, TheLogWaitsForItsLockAndNeverFollowsALink) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  // A line break in a name cannot end its log line or forge another.
  const std::string source = folder + "/two\nlines.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string destination = folder + "/a.qx3";
  const std::string shown = folder + "/two lines.qxw";
  const std::string elsewhere = folder + "/elsewhere";

  struct Case {
    const char* what;
    int heldMs;        // how long the test holds the log's lock: -1 not at all, 0 the whole run
    bool link;         // the log is a link to another file
    const char* note;  // after each line on standard error; null: the log takes the lines
  };
  const Case cases[] = {
      {"held for a moment", 300, false, nullptr},
      {"held past the wait", 0, false, "another program holds it"},
      {"a link", -1, true, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(sandbox.LogPath());
    testsupport::WriteFile(elsewhere, "someone else's file");
    if (c.link) {
      fs::create_symlink(elsewhere, sandbox.LogPath());
    } else {
      testsupport::WriteFile(sandbox.LogPath(), "");
    }
    const int held = c.heldMs >= 0 ? ::open(sandbox.LogPath().c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (c.heldMs >= 0) {
      ASSERT_GE(held, 0);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    std::thread release([&c, held] {
      if (c.heldMs <= 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.heldMs));
      ::close(held);
    });
    apptest::RunResult result;
    {
      std::optional<HurriedLogWait> hurried;
      if (c.heldMs == 0) hurried.emplace();
      result = RunProgram({apptest::HostPath(), source, destination});
    }
    release.join();
    if (c.heldMs == 0) ::close(held);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(apptest::ReadFile(elsewhere), "someone else's file");
    if (c.note == nullptr) {
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(LogLinesPattern(shown))))
          << apptest::ReadFile(sandbox.LogPath());
      continue;
    }
    EXPECT_EQ(fs::is_symlink(sandbox.LogPath()), c.link);
    EXPECT_EQ(apptest::ReadFile(sandbox.LogPath()), c.link ? "someone else's file" : "");
    const std::string unlogged = " (not written to the conversion log " + sandbox.LogPath() + ": " + c.note + ")\n";
    EXPECT_TRUE(std::regex_match(
        apptest::WithoutHostLines(result.err),
        std::regex(apptest::RegexEscaped("Start conversion: " + shown + unlogged) +
                   R"(End conversion\. Elapsed time: \d+\.\d{3} s)" + apptest::RegexEscaped(unlogged))))
        << result.err;
  }
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"3"}}));
}

}  // namespace
