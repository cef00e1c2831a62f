#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CConvertQxwToQZ3App.h"
#include "app/CMainFrame.h"
#include "platform/Progress.h"

namespace {

using platform::PostedMessage;

struct ProgressCase {
  uint64_t total;
  int64_t startValue;  // the total halved until it is at most 2000
  uint64_t divisor;
};

TEST(Progress, PostsStartEveryHundredthStepAndEnd) {
  const ProgressCase cases[] = {{150, 150, 1}, {2000, 2000, 1}, {2001, 1000, 2}, {8000, 2000, 4}};
  apptest::Sandbox sandbox;
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.total);
    platform::MessageWindow window;
    CConvertQxwToQZ3App app;
    app.m_hParentWnd = window.Handle();
    CMainFrame frame(app);

    frame.ReportProgress(32752, c.total);
    // The steps come through the main window as every conversion step reports them.
    for (uint64_t i = 0; i < c.total; ++i) platform::ReportProgress(1, 0);
    frame.ReportProgress(2, 0);

    std::vector<PostedMessage> expected = {{0xEC65, 0, c.startValue}};
    for (uint64_t step = 100; step <= c.total; step += 100)
      expected.push_back({0xEC65, 1, static_cast<int64_t>(step / c.divisor)});
    expected.push_back({0xEC65, 2, 0});
    EXPECT_EQ(apptest::Drain(window), expected);
  }
}

TEST(Progress, StepsBeyondTheTotalAreStillPosted) {
  apptest::Sandbox sandbox;
  platform::MessageWindow window;
  CConvertQxwToQZ3App app;
  app.m_hParentWnd = window.Handle();
  CMainFrame frame(app);
  frame.ReportProgress(32752, 50);
  for (int i = 0; i < 250; ++i) frame.ReportProgress(1, 0);
  // A new start counts from zero again.
  frame.ReportProgress(32752, 4001);
  for (int i = 0; i < 99; ++i) frame.ReportProgress(1, 0);
  const std::vector<PostedMessage> expected = {
      {0xEC65, 0, 50}, {0xEC65, 1, 100}, {0xEC65, 1, 200}, {0xEC65, 0, 2000}};
  EXPECT_EQ(apptest::Drain(window), expected);
}

TEST(Progress, HugeTotalDoesNotBreakTheDivisor) {
  apptest::Sandbox sandbox;
  platform::MessageWindow window;
  CConvertQxwToQZ3App app;
  app.m_hParentWnd = window.Handle();
  CMainFrame frame(app);
  frame.ReportProgress(32752, ~0ull);
  for (int i = 0; i < 100; ++i) frame.ReportProgress(1, 0);
  const std::vector<PostedMessage> expected = {{0xEC65, 0, 1023}, {0xEC65, 1, 0}};
  EXPECT_EQ(apptest::Drain(window), expected);
}

// The host with a stand-in converter that posts what a conversion of 250 steps posts, and one
// step report beyond the total.
class HostProgress : public ::testing::Test {
 protected:
  std::vector<std::string> CommandLine() {
    const std::string source = sandbox_.Folder("docs") + "/long.qxw";
    testsupport::WriteFile(source, "any");
    return {apptest::HostPath(), source};
  }

  apptest::Sandbox sandbox_;
  apptest::ScopedEnv converter_{"QX_CONVERTER", apptest::StandInPath("qx_progress_standin").c_str()};
  apptest::ScopedEnv messages_{"QX_STANDIN_PROGRESS", "0 250 1 100 1 200 1 300 2 0"};
};

TEST_F(HostProgress, PrintsOneLinePerMessage) {
  const auto result = apptest::RunProgram(CommandLine());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(apptest::WithoutHostLines(result.out),
            "progress start 250\n"
            "progress 100/250\n"
            "progress 200/250\n"
            "progress 300/250\n"
            "progress end\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(HostProgress, DrawsABarOnATerminal) {
  const auto result = apptest::RunOnTerminal(CommandLine());
  EXPECT_EQ(result.exitCode, 0);
  // Forty cells, one per 2.5 %; steps beyond the total leave the bar full, and a full bar is not
  // drawn again.
  const auto bar = [](size_t filled, const char* percent) {
    return "\r[" + std::string(filled, '#') + std::string(40 - filled, ' ') + "] " + percent;
  };
  EXPECT_EQ(apptest::WithoutHostLines(result.out), bar(0, "  0%") + bar(16, " 40%") + bar(32, " 80%") + bar(40, "100%") + "\n");
}

}  // namespace
