// Start-up paths of the converter program that need no document: refusal without a parent window
// (exit 2) and the interactive branch, which needs a display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "lib/QxwSample.h"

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
