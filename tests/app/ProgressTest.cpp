#include <gtest/gtest.h>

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

}  // namespace
