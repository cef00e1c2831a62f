// Start-up paths of the converter program that need no document: refusal without a parent window
// (exit 2), what start-up reads from the environment, and the interactive branch, which needs a
// display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/CConvertQxwToQZ3App.h"
#include "lib/QxwSample.h"
#include "system/KnownFolders.h"

namespace {

using apptest::HandleOption;
using apptest::RunProgram;

const std::string kWarning =
    "WARNING! Cannot run the document converter application as stand-alone.\n\n"
    "Please use the command inside the main application.\n";

TEST(StartUp, WithoutAParentWindowOnlyWarns) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  const std::vector<std::vector<std::string>> commandLines = {
      {apptest::ConverterPath()},
      {apptest::ConverterPath(), "-SRC=\"" + source + "\"", "-DST=\"" + destination + "\"", "-SEC=1"},
      // A handle whose window is gone.
      {apptest::ConverterPath(), "-SRC=\"" + source + "\"", "-DST=\"" + destination + "\"", "-HWND=0BADF00D"},
      // The key inside a path is no option.
      {apptest::ConverterPath(), "-SRC=\"/x/-HWND=00000001/a.qxw\""},
  };
  for (const auto& commandLine : commandLines) {
    SCOPED_TRACE(commandLine.back());
    const auto result = RunProgram(commandLine);
    // Nothing was converted: a caller that checks the exit code sees no success.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, kWarning);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.LogPath()));
}

// A FIFO under the parent window's name in a folder that is not private to the user is someone
// else's: here another user's, which anyone may write into, holding that user's FIFO. The
// converter posts nothing into it and runs as without a parent window.
TEST(StartUp, AWindowOutsideAPrivateFolderIsNoParentWindow) {
  ASSERT_EQ(::geteuid(), 0u) << "another user's folder needs root";
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  const std::string destination = sandbox.Folder("docs") + "/a.qx3";
  qxtools::WriteSampleDocument(source);
  const uid_t nobody = 65534;
  const std::string windows = sandbox.Folder("others-windows");
  const std::string fifo = windows + "/hwnd-0000ABCD";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0622), 0);
  for (const std::string& made : {fifo, windows}) ASSERT_EQ(::chown(made.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chmod(windows.c_str(), 0777), 0);
  const apptest::ScopedEnv named("QX_WINDOWS_DIR", windows.c_str());
  // Its owner's reader; nothing here waits for a writer or for data.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  const auto result = RunProgram({apptest::ConverterPath(), "-SRC=\"" + source + "\"", "-DST=\"" + destination + "\"",
                                  "-HWND=0000ABCD", "-SEC=0"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, kWarning);
  char posted[64];
  EXPECT_EQ(::read(reader, posted, sizeof posted), 0);
  ::close(reader);
  EXPECT_FALSE(std::filesystem::exists(destination));
}

// A wait for a busy catalogue that is no number of seconds from 1 to 3600 is said when it is read,
// its control characters blanked, and the usual wait is used.
TEST(StartUp, ACatalogueWaitThatIsNoNumberOfSecondsIsSaid) {
  apptest::Sandbox sandbox;
  const std::string used = "\" is not a number of seconds from 1 to 3600; 30 seconds are used\n";
  struct Case {
    const char* value;
    std::string said;
  };
  const Case cases[] = {
      {"0", "ConvertQxwToQZ3: QX_CATALOGUE_WAIT=\"0" + used},
      {"3601", "ConvertQxwToQZ3: QX_CATALOGUE_WAIT=\"3601" + used},
      {"ten", "ConvertQxwToQZ3: QX_CATALOGUE_WAIT=\"ten" + used},
      {"5s", "ConvertQxwToQZ3: QX_CATALOGUE_WAIT=\"5s" + used},
      {"\033[2J\t9\n", "ConvertQxwToQZ3: QX_CATALOGUE_WAIT=\" [2J 9 " + used},
      {"1", ""},
      {"3600", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
    const apptest::ScopedEnv wait("QX_CATALOGUE_WAIT", c.value);
    CConvertQxwToQZ3App app;
    app.m_strDataFolder = platform::DataFolder();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.OpenCatalogue(), u"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
}

TEST(StartUp, InteractiveBranchWithoutADisplaySaysSo) {
  apptest::Sandbox sandbox;
  platform::MessageWindow parent;
  const std::string missing = sandbox.Root() + "/missing.qxw";
  const std::vector<std::vector<std::string>> commandLines = {
      {apptest::ConverterPath(), HandleOption(parent.Handle())},
      // A source that does not exist opens the window instead of converting.
      {apptest::ConverterPath(), "-SRC=\"" + missing + "\"", "-DST=\"" + sandbox.Root() + "/m.qx3\"",
       HandleOption(parent.Handle())},
  };
  for (const auto& commandLine : commandLines) {
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "ConvertQxwToQZ3: no display for the interactive window "
              "(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set).\n");
    EXPECT_TRUE(apptest::Drain(parent).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.Root() + "/m.qx3"));

  // The host program starts the window the same way and passes the exit code on.
  const auto hosted = RunProgram({apptest::HostPath(), "--window"});
  EXPECT_EQ(hosted.exitCode, 2);
  EXPECT_NE(hosted.err.find("no display for the interactive window"), std::string::npos) << hosted.err;
}

TEST(StartUp, ADisplayThatCannotBeReachedEndsTheRunWithoutACrash) {
  apptest::Sandbox sandbox;
  const apptest::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  platform::MessageWindow parent;
  const auto result = RunProgram({apptest::ConverterPath(), HandleOption(parent.Handle())});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("ConvertQxwToQZ3: the interactive window cannot be shown: "), std::string::npos)
      << result.err;
}

TEST(StartUp, InteractiveRunMigratesTheCurveFiles) {
  apptest::Sandbox sandbox;
  platform::MessageWindow parent;
  const std::string weight = sandbox.DataFolder() + "weight/";
  std::filesystem::create_directory(weight);
  qxtools::WeightCurveForm curve;
  curve.name = u"A";
  { std::ofstream(weight + "A.qxg") << qxtools::WeightCurveStream(curve); }
  RunProgram({apptest::ConverterPath(), HandleOption(parent.Handle())});
  EXPECT_NE(apptest::ReadFile(weight + "A.wgtx").find("<name>A</name>"), std::string::npos);

  // A one-shot conversion leaves the folder alone.
  std::filesystem::remove(weight + "A.wgtx");
  const std::string source = sandbox.Folder("docs") + "/a.qxw";
  qxtools::WriteSampleDocument(source);
  RunProgram(
      {apptest::ConverterPath(), "-SRC=\"" + source + "\"", "-DST=\"" + source + "3\"", HandleOption(parent.Handle())});
  EXPECT_FALSE(std::filesystem::exists(weight + "A.wgtx"));
}

}  // namespace
