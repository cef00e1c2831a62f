// The folder walk, one conversion and the parts of start-up that run inside the process: the
// application object driven directly, as the interactive window drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "AppTestSupport.h"
#include "app/CConvertQxwToQZ3App.h"
#include "app/CMainFrame.h"
#include "lib/QxwSample.h"
#include "lib/TableForms.h"
#include "system/CommandLine.h"
#include "system/KnownFolders.h"
#include "system/Progress.h"
#include "system/Settings.h"
#include "system/Text.h"

namespace {

namespace fs = std::filesystem;
using platform::PostedMessage;

// Every file below the folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The paths of the "Start conversion" lines, in order.
std::vector<std::string> ConvertedSources(const CConvertQxwToQZ3App& app) {
  std::vector<std::string> sources;
  for (const auto& line : app.m_arrLogLines) {
    const std::string text = platform::Utf16ToUtf8(line);
    const size_t at = text.find("Start conversion: ");
    // Skips the 18 characters of "Start conversion: " and drops the trailing "\r\n"; for "… Start
    // conversion: /s/a.qxw\r\n" it keeps "/s/a.qxw". The result keeps the order the walk logged,
    // not a sorted one.
    if (at != std::string::npos) sources.push_back(text.substr(at + 18, text.size() - at - 18 - 2));
  }
  return sources;
}

// Each test gets a fresh source tree and an application with its document and frame already made.
class FolderWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    m_source = m_sandbox.Folder("source");
    // The documents differ in case and depth, and one lies under a dot folder; the expectations
    // below show that the dot folder is never converted and that "B.QXW" is picked up despite its
    // upper-case extension.
    for (const char* name : {"a.qxw", "B.QXW", "A/B/c.qxw", "D/d.qxw", ".hidden/h.qxw"}) {
      fs::create_directories(fs::path(m_source + "/" + name).parent_path());
      qxtools::WriteSampleDocument(m_source + "/" + name);
    }
    // E stays empty and F holds only a text file, so neither should appear in any destination.
    fs::create_directories(m_source + "/E");
    fs::create_directories(m_source + "/F");
    std::ofstream(m_source + "/F/readme.txt") << "no documents here";
    std::ofstream(m_source + "/notes.txt") << "not a document";
    // Links back up the tree: a walk that followed them would never end.
    fs::create_directory_symlink(".", m_source + "/loop");
    fs::create_directory_symlink("..", m_source + "/D/back");

    // The data folder, the parent window and the catalogue are set before the frame is created;
    // progress messages go to m_parent, and the catalogue is what the QXD_Archive counts below
    // read.
    m_app.m_strDataFolder = platform::DataFolder();
    m_app.m_hParentWnd = m_parent.Handle();
    m_app.m_Catalogue.OpenOrCreate(m_app.m_strDataFolder + u"QX3Base.sqlite");
    ASSERT_TRUE(m_app.CreateDocumentAndFrame());
  }

  // Ends the run whatever the test did; the failure test also calls ExitInstance itself to read
  // its result.
  void TearDown() override { m_app.ExitInstance(); }

  apptest::Sandbox m_sandbox;
  platform::MessageWindow m_parent;
  CConvertQxwToQZ3App m_app;
  std::string m_source;
};

TEST_F(FolderWalk, ConvertsTheTreeIntoTheSameRelativePlaces) {
  const std::string destination = m_sandbox.Root() + "/out/converted";  // neither it nor its parent exist
  CMainFrame& frame = *m_app.GetMainFrame();
  // The source root ends in a separator and the destination root does not; the next test swaps
  // this, so both forms of root must be accepted.
  frame.m_strSourceRoot = platform::Utf8ToUtf16(m_source + "/");
  frame.m_strDestRoot = platform::Utf8ToUtf16(destination);
  EXPECT_EQ(frame.ConvertFolderTree(u"", true), 0);

  // Each document keeps its relative folder and gets the lower-case extension ".qx3". Nothing
  // comes from .hidden, and nothing is doubled through the loop and back links.
  EXPECT_EQ(FilesBelow(destination), (std::vector<std::string>{"A/B/c.qx3", "B.qx3", "D/d.qx3", "a.qx3"}));
  EXPECT_FALSE(fs::exists(destination + "/E"));
  EXPECT_FALSE(fs::exists(destination + "/F"));
  // Walk order sorts names by byte value, so "A/…" and "B.QXW" come before "a.qxw", and a
  // subfolder is walked where its name falls among the files.
  EXPECT_EQ(ConvertedSources(m_app), (std::vector<std::string>{m_source + "/A/B/c.qxw", m_source + "/B.QXW",
                                                               m_source + "/D/d.qxw", m_source + "/a.qxw"}));
  EXPECT_EQ(m_app.m_nExitCode, 0);
  std::vector<PostedMessage> expected;
  // Each of the four documents posts a pair to the parent window: the first carries kStepCount as
  // its last value, the second carries 2 and 0.
  for (int i = 0; i < 4; ++i) {
    expected.push_back({0xEC65, 0, qxtools::sample::kStepCount});
    expected.push_back({0xEC65, 2, 0});
  }
  EXPECT_EQ(apptest::Drain(m_parent), expected);
  // The catalogue gains one archive row per converted document.
  EXPECT_EQ(apptest::Query(m_sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Archive"),
            (std::vector<std::vector<std::string>>{{"4"}}));
}

TEST_F(FolderWalk, WithoutSubfoldersOnlyTheRootsDocuments) {
  const std::string destination = m_sandbox.Folder("flat");
  CMainFrame& frame = *m_app.GetMainFrame();
  frame.m_strSourceRoot = platform::Utf8ToUtf16(m_source);
  frame.m_strDestRoot = platform::Utf8ToUtf16(destination + "/");
  // With subfolders off, only a.qxw and B.QXW in the root are converted, even though A, D and
  // .hidden hold documents.
  frame.ConvertFolderTree(u"", false);
  EXPECT_EQ(FilesBelow(destination), (std::vector<std::string>{"B.qx3", "a.qx3"}));
}

TEST_F(FolderWalk, AFailedDocumentSetsTheExitCodeAndTheWalkGoesOn) {
  // A plain text file with the document extension is found by the walk but fails to open.
  std::ofstream(m_source + "/D/broken.qxw") << "not a compound file";
  const std::string destination = m_sandbox.Folder("out");
  CMainFrame& frame = *m_app.GetMainFrame();
  frame.m_strSourceRoot = platform::Utf8ToUtf16(m_source + "/D");
  frame.m_strDestRoot = platform::Utf8ToUtf16(destination);
  frame.ConvertFolderTree(u"", true);
  // The good sibling is still converted, and the broken one leaves no output file.
  EXPECT_EQ(FilesBelow(destination), (std::vector<std::string>{"d.qx3"}));
  EXPECT_EQ(std::count_if(m_app.m_arrLogLines.begin(), m_app.m_arrLogLines.end(),
                          [](const std::u16string& line) {
                            return line.ends_with(u" Conversion failed: not a compound file\r\n");
                          }),
            1);
  EXPECT_EQ(m_app.m_nExitCode, 1);
  // ExitInstance returns the exit code that the failure set.
  EXPECT_EQ(m_app.ExitInstance(), 1);
}

// Another program rewrites one document in place while the walk converts it: that one fails, the
// others do not, and nothing of it takes a place in the destination.
TEST_F(FolderWalk, ADocumentThatChangesWhileItIsConvertedFailsAndTheWalkGoesOn) {
  const std::string destination = m_sandbox.Folder("out");
  CMainFrame& frame = *m_app.GetMainFrame();
  frame.m_strSourceRoot = platform::Utf8ToUtf16(m_source + "/");
  frame.m_strDestRoot = platform::Utf8ToUtf16(destination);
  // The second document of the walk (B.QXW) is rewritten with its own first bytes at its first step.
  struct Interference {
    platform::ProgressReceiver frame;
    void* frameContext;
    std::string changed;
    uint64_t steps = 0;
  } interference{nullptr, nullptr, m_source + "/B.QXW"};
  // Saves the receiver that is in place, so every step is still forwarded to it and it can be put
  // back after the walk.
  interference.frame = platform::CurrentProgressReceiver(&interference.frameContext);
  platform::SetProgressReceiver(
      [](void* context, uint32_t type, uint64_t value) {
        auto& self = *static_cast<Interference*>(context);
        // The first document uses kStepCount steps, so step kStepCount + 1 is the first step of
        // the second document, B.QXW.
        if (type == platform::kProgressStep && ++self.steps == qxtools::sample::kStepCount + 1) {
          // The same 512 bytes are written back, so the content is unchanged. The file is still
          // written to while it is open for conversion.
          std::fstream file(self.changed, std::ios::in | std::ios::out | std::ios::binary);
          char first[512];
          file.read(first, sizeof first);
          file.seekp(0);
          file.write(first, sizeof first);
        }
        self.frame(self.frameContext, type, value);
      },
      &interference);
  frame.ConvertFolderTree(u"", true);
  // Put back the saved receiver so later tests see the frame's own progress handling.
  platform::SetProgressReceiver(interference.frame, interference.frameContext);

  // More steps than the trigger point show that the rewrite took place and the walk went on to
  // later documents.
  EXPECT_GT(interference.steps, qxtools::sample::kStepCount + 1);
  EXPECT_EQ(FilesBelow(destination), (std::vector<std::string>{"A/B/c.qx3", "D/d.qx3", "a.qx3"}));
  std::vector<std::string> failures;
  for (const std::u16string& line : m_app.m_arrLogLines) {
    const std::string text = platform::Utf16ToUtf8(line);
    // Drops the 20-character "dd/dd/dddd dd:dd:dd " date prefix that every log line starts with.
    if (text.find("Conversion failed: ") != std::string::npos) failures.push_back(text.substr(20));
  }
  EXPECT_EQ(failures, std::vector<std::string>{"Conversion failed: the source changed while it was converted\r\n"});
  EXPECT_EQ(m_app.m_nExitCode, 1);
  // The failed document adds no archive row, leaving one row for each of the three that succeeded.
  EXPECT_EQ(apptest::Query(m_sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Archive"),
            (std::vector<std::vector<std::string>>{{"3"}}));
}

TEST_F(FolderWalk, EmptyRootsAreTheCurrentFolder) {
  // Documents of the walk's own folder land beside it, never in the file system's root.
  const fs::path previous = fs::current_path();
  // Empty roots resolve against the current directory, so the test moves into D and must move back
  // before any expectation can fail.
  fs::current_path(m_source + "/D");
  CMainFrame& frame = *m_app.GetMainFrame();
  frame.m_strSourceRoot = u"";
  frame.m_strDestRoot = u"";
  frame.ConvertFolderTree(u"", false);
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(m_source + "/D/d.qx3"));
  // The logged source is relative, exactly as found under the empty root.
  EXPECT_EQ(ConvertedSources(m_app), (std::vector<std::string>{"d.qxw"}));
  EXPECT_EQ(m_app.m_nExitCode, 0);
}

TEST_F(FolderWalk, TheDocumentsPicturesGetTheirRowsBeforeThoseOfItsMeasurements) {
  // The sample's four pictures (no measurement), then the one picture of each of its two
  // measurements.
  const std::string destination = m_sandbox.Folder("one") + "/a.qx3";
  // Converts a single document directly, without the walk.
  m_app.GetMainFrame()->ConvertOneDocument(platform::Utf8ToUtf16(m_source + "/a.qxw"),
                                           platform::Utf8ToUtf16(destination));
  EXPECT_EQ(m_app.m_nExitCode, 0);
  // Pictures without a measurement get IDs 1–4 and measurement ID 0. The picture of measurement 1
  // gets ID 5 and that of measurement 2 gets ID 6.
  EXPECT_EQ(
      apptest::Query(destination, "SELECT QX_ID, QX_MeasID FROM QX_Image ORDER BY QX_ID"),
      (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "0"}, {"5", "1"}, {"6", "2"}}));
}

TEST(LogLines, AreDatedAndReadBackWithoutLineEnds) {
  apptest::Sandbox sandbox;
  {
    CConvertQxwToQZ3App app;
    app.m_strDataFolder = platform::DataFolder();
    // An empty text adds no line, which is why one line is expected after two calls.
    app.AppendLogLine(u"");
    app.AppendLogLine(u"Start conversion: /d/caf\u00e9.qxw");
    ASSERT_EQ(app.m_arrLogLines.size(), 1u);
    const std::string line = platform::Utf16ToUtf8(app.m_arrLogLines[0]);
    EXPECT_TRUE(
        std::regex_match(line, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d Start conversion: /d/café\.qxw\r\n)")))
        << line;
  }
  // The file holds the line in the ANSI code page.
  const std::string file = apptest::ReadFile(sandbox.LogPath());
  // The last 13 bytes are "/d/caf", the single byte 0xE9 for é, ".qxw" and "\r\n".
  EXPECT_EQ(file.substr(file.size() - 13), "/d/caf\xE9.qxw\r\n");

  // An interactive start reads the log into the view's lines.
  platform::MessageWindow parent;
  const std::string handle = apptest::HandleOption(parent.Handle());
  const char* argv[] = {"ConvertQxwToQZ3", handle.c_str()};
  // A command line with only the parent-handle option asks for an interactive start.
  platform::SetProcessCommandLine(2, argv);
  CConvertQxwToQZ3App app;
  // This test program carries no window: the run ends after start-up, failed.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ConvertQxwToQZ3: the interactive window is not available in this build.\n");
  ASSERT_EQ(app.m_arrLogLines.size(), 1u);
  const std::string line = platform::Utf16ToUtf8(app.m_arrLogLines[0]);
  // The line read back from the log file has its "\r\n" removed, unlike lines appended in the same
  // run.
  EXPECT_TRUE(line.ends_with("Start conversion: /d/café.qxw")) << line;
  // A start-up that fails this way ends the run with exit code 2.
  EXPECT_EQ(app.ExitInstance(), 2);
  // Clears the command line so later tests do not start with this one's arguments.
  platform::SetProcessCommandLine(0, nullptr);
}

TEST(SettingsBlock, HiddenPasswordOnlyFromAnIntactBlock) {
  apptest::Sandbox sandbox;
  platform::Profile mainApplication(platform::kMainApplicationProfile);
  const std::vector<uint8_t> good = apptest::SettingsBlock("Pass-64");
  // Stores the given block under the main application's settings when there is one, then lets a
  // fresh application read it. A block that cannot be used yields an empty password rather than an
  // error.
  const auto passwordAfter = [&](const std::vector<uint8_t>* block) {
    if (block != nullptr) mainApplication.WriteBinary(u"Settings", u"BaseInit", *block);
    CConvertQxwToQZ3App app;
    app.ReadMainAppSettings();
    const SecretBytes plain = app.m_HiddenPassword.Plain();
    return std::string(plain.begin(), plain.end());
  };

  EXPECT_EQ(passwordAfter(nullptr), "");  // no block at all
  EXPECT_EQ(passwordAfter(&good), "Pass-64");

  // One byte too few or too many is rejected, so the block's length must match exactly.
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  EXPECT_EQ(passwordAfter(&shorter), "");
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(passwordAfter(&longer), "");
  // Flipping one bit at the first byte, the middle, near the end or the last byte each makes the
  // block unreadable, so every byte is checked.
  for (const size_t at : {size_t{0}, size_t{500}, size_t{1019}, size_t{1023}}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> changed = good;
    changed[at] ^= 0x01;
    EXPECT_EQ(passwordAfter(&changed), "");
  }

  // Another key in the converter's settings no longer opens the block.
  platform::Profile converter(platform::kConverterProfile);
  converter.WriteString(u"SettingsBlock", u"Key", u"{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(passwordAfter(&good), "");

  // The converter's settings name the key and where the password lies.
  converter.WriteString(u"SettingsBlock", u"Key", u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  // The password's position can be configured: where it starts in the block and the distance
  // between its bytes.
  converter.WriteInt(u"SettingsBlock", u"PasswordStart", 101);
  converter.WriteInt(u"SettingsBlock", u"PasswordStride", 5);
  const testsupport::BlockKey key = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78,
                                     0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
  // A block built with the configured key, start and stride opens and gives its password.
  const std::vector<uint8_t> moved = apptest::SettingsBlock("Elsewhere", key, 101, 5);
  EXPECT_EQ(passwordAfter(&moved), "Elsewhere");
  // The default-layout block stops opening once the converter's settings name a different key and
  // layout.
  EXPECT_EQ(passwordAfter(&good), "");
}

}  // namespace
