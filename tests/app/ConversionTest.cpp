// One-shot conversions run as the main application runs them: through the host program, and
// through a parent window made by the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "AppTestSupport.h"
#include "database/ProtectionBlock.h"
#include "lib/QxwSample.h"
#include "platform/KnownFolders.h"
#include "platform/Settings.h"
#include "platform/Text.h"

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
  std::string pattern = kDateTime + "Start conversion: " + std::regex_replace(source, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\r\n";
  for (const auto& line : between) pattern += kDateTime + line + "\r\n";
  return pattern + kDateTime + R"(End conversion\. Elapsed time: \d+\.\d{3} s)" + "\r\n";
}

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string UserName() {
  const std::string user = platform::Utf16ToUtf8(platform::UserName());
  return user.empty() ? "NoUserName" : user;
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

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 0\nprogress end\n");
  EXPECT_EQ(result.err, "");

  ASSERT_TRUE(fs::exists(destination));
  EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  EXPECT_EQ(Query(destination, "SELECT QX_ID FROM QX_GenericStream ORDER BY QX_ID"),
            (Rows{{"137"}, {"138"}, {"142"}, {"143"}}));
  EXPECT_EQ(Query(destination, "SELECT QX_Data FROM QX_GenericStream WHERE QX_ID=137"),
            (Rows{{qxtools::PrintOptionBlock(true)}}));
  EXPECT_TRUE(Query(destination, "SELECT name FROM sqlite_master WHERE name='QX_Mask'").empty());
  // The creation time of the sample's summary information, 2003-04-05 06:07:08 UTC.
  const Rows history = Query(destination, "SELECT QX_ID, QX_SaveID, QX_Time, QX_Name FROM QX_SaveHistory ORDER BY QX_ID");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0], (std::vector<std::string>{"1", "0", "1049522828", "QXWin2"}));
  EXPECT_EQ(history[1][1], "1");
  EXPECT_EQ(history[1][3], UserName());

  EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(LogLinesPattern(source))))
      << apptest::ReadFile(sandbox.LogPath());

  const std::string catalogue = sandbox.CataloguePath();
  EXPECT_EQ(Query(catalogue,
                  "SELECT f.QX_Name, a.QX_Name, a.QX_Size, a.QX_Data, a.QX_Status FROM QXD_Archive a "
                  "JOIN QXD_Folders f ON f.QX_ID = a.QX_FolderID"),
            (Rows{{folder, "Noise survey (2003).qx3", std::to_string(fs::file_size(destination)),
                   Utf16Bytes(u"Noise survey 2003"), "0"}}));
  EXPECT_TRUE(Query(catalogue, "SELECT * FROM QXD_ArchiveS").empty());
  const Rows chronology = Query(catalogue,
                                "SELECT c.QX_Name, u.QX_Name, c.QX_Open <= c.QX_Close, c.QX_Modified, c.QX_Printed "
                                "FROM QXD_Chronology c JOIN QXD_Users u ON u.QX_ID = c.QX_UserID");
  EXPECT_EQ(chronology, (Rows{{"Noise survey (2003).qx3", UserName(), "1", "1", "0"}}));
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
  const SecuredCase runs[] = {{"secured", "-SEC=1", "1", "Secret-Pass-123"}, {"plain", "-SEC=0", "0", ""}, {"nosec", "", "0", ""}};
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
    EXPECT_EQ(apptest::Drain(parent), (std::vector<PostedMessage>{{kProgress, 0, 0}, {kProgress, 2, 0}}));
    EXPECT_EQ(PasswordOfBlock1(destination), run.password);
    EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Status FROM QXD_Archive WHERE QX_Name='" + run.name + ".qx3'"),
              (Rows{{run.status}}));
  }
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Name FROM QXD_ArchiveS"), (Rows{{"secured.qx3"}}));
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"3"}}));
}

TEST(Conversion, SourceThatIsNoOldDocumentFails) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/bad.qxw";
  const std::string destination = folder + "/bad.qx3";
  std::ofstream(source) << "not a compound file";
  std::ofstream(destination) << "an older conversion";
  // A compound file without the version record is refused as well.
  const std::string unversioned = folder + "/noversion.qxw";
  CfbWriter cfb;
  cfb.AddStream(u"Contents", qxtools::ContentsArchive({}));
  cfb.Write(unversioned);

  for (const std::string& path : {source, unversioned}) {
    SCOPED_TRACE(path);
    const auto result = RunProgram({apptest::HostPath(), path, destination});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");  // no progress at all
    EXPECT_EQ(apptest::WithoutHostLines(result.err), "");
  }
  EXPECT_EQ(apptest::ReadFile(destination), "an older conversion");
  EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()),
                               std::regex(LogLinesPattern(source) + LogLinesPattern(unversioned))));
  EXPECT_TRUE(Query(sandbox.CataloguePath(), "SELECT * FROM QXD_Archive").empty());
}

TEST(Conversion, DestinationFolderMissingFailsWithTheMessage) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string destination = sandbox.Root() + "/missing/a.qx3";

  const auto result = RunProgram({apptest::HostPath(), source, destination});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(apptest::WithoutHostLines(result.err), "Error opening sqlite database.\n\nSee log in " + destination + ".log\n");
  EXPECT_EQ(result.out, "progress start 0\nprogress end\n");
  EXPECT_FALSE(fs::exists(sandbox.Root() + "/missing"));
  EXPECT_TRUE(Query(sandbox.CataloguePath(), "SELECT * FROM QXD_Archive").empty());
  EXPECT_TRUE(std::regex_match(apptest::ReadFile(sandbox.LogPath()), std::regex(LogLinesPattern(source))));
}

TEST(Conversion, DestinationThatIsTheSourceLeavesBothAlone) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  const std::string original = apptest::ReadFile(source);
  const std::string hardLink = folder + "/link.qx3";
  ASSERT_EQ(link(source.c_str(), hardLink.c_str()), 0);

  for (const std::string& destination : {source, folder + "/./a.qxw", hardLink}) {
    SCOPED_TRACE(destination);
    const auto result = RunProgram({apptest::HostPath(), source, destination});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(apptest::ReadFile(source), original);
  }
  const std::string log = apptest::ReadFile(sandbox.LogPath());
  EXPECT_TRUE(std::regex_match(log, std::regex(LogLinesPattern(source, {"The destination is the source document: .*"}) +
                                               LogLinesPattern(source, {"The destination is the source document: .*"}) +
                                               LogLinesPattern(source, {"The destination is the source document: .*"}))))
      << log;
}

}  // namespace
