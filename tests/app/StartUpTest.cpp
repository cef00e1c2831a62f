// Start-up paths of the converter program that need no document: refusal without a parent window
// (exit 2) and the interactive branch, which needs a display.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

TEST(Host, RefusesBadCommandLinesAndMissingSources) {
  apptest::Sandbox sandbox;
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
  struct Case {
    std::string source;
    std::vector<std::string> prefix;
    const char* reason;
  };
  const Case cases[] = {
      {sandbox.Root() + "/missing.qxw", {}, "no such file"},
      {sandbox.Root() + "/missing/a.qxw", {}, "no such file"},
      {hidden + "/a.qxw", unprivileged, "Permission denied"},
      {sandbox.Root() + "/" + std::string(300, 'n') + ".qxw", {}, "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> commandLine = c.prefix;
    for (const std::string& argument : {apptest::HostPath(), c.source}) commandLine.push_back(argument);
    const auto result = RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "qxconvert: " + c.source + ": " + c.reason + "\n");
  }
  ::chmod(hidden.c_str(), 0700);
}

}  // namespace
