#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "app/CConvertQxwToQZ3App.h"
#include "app/CMainFrame.h"
#include "system/KnownFolders.h"
#include "system/Progress.h"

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
  const std::vector<PostedMessage> expected = {{0xEC65, 0, 50}, {0xEC65, 1, 100}, {0xEC65, 1, 200}, {0xEC65, 0, 2000}};
  EXPECT_EQ(apptest::Drain(window), expected);
}

TEST(Progress, HugeTotalDoesNotBreakTheDivisor) {
  apptest::Sandbox sandbox;
  platform::MessageWindow window;
  CConvertQxwToQZ3App app;
  app.m_hParentWnd = window.Handle();
  {
    CMainFrame frame(app);
    frame.ReportProgress(32752, ~0ull);
    for (int i = 0; i < 100; ++i) frame.ReportProgress(1, 0);
    // The step waits for the next batch; the frame sends what is left when it goes.
  }
  const std::vector<PostedMessage> expected = {{0xEC65, 0, 1023}, {0xEC65, 1, 0}};
  EXPECT_EQ(apptest::Drain(window), expected);
}

// Before a failure is written, the progress still queued goes out: the parent has drawn all that
// came before the failure by the time it reads why the conversion failed.
TEST(Progress, AFailureSendsTheQueuedMessagesFirst) {
  apptest::Sandbox sandbox;
  platform::MessageWindow window;
  CConvertQxwToQZ3App app;
  app.m_hParentWnd = window.Handle();
  app.m_strDataFolder = platform::DataFolder();
  ASSERT_TRUE(app.CreateDocumentAndFrame());
  CMainFrame& frame = *app.GetMainFrame();
  frame.ReportProgress(32752, 1000);
  // Steps right after the start wait for the next batch.
  for (int i = 0; i < 200; ++i) frame.ReportProgress(1, 0);
  app.ReportFailure(u"the new document could not be written: disk I/O error (File too large)");
  EXPECT_EQ(apptest::Drain(window),
            (std::vector<PostedMessage>{{0xEC65, 0, 1000}, {0xEC65, 1, 100}, {0xEC65, 1, 200}}));
  EXPECT_EQ(app.m_nExitCode, 1);
}

// A parent that takes a while over each read, through a pipe of one page: the frame's queue
// has to hold most of the messages and send them as the reader makes room.
TEST(Progress, SlowParentGetsEveryMessageInOrder) {
  apptest::Sandbox sandbox;
  platform::MessageWindow window;
  fcntl(window.Descriptor(), F_SETPIPE_SZ, 4096);
  CConvertQxwToQZ3App app;
  app.m_hParentWnd = window.Handle();
  std::vector<PostedMessage> received;
  std::thread parent([&] {
    // Until the end arrives, or nothing has come for a long while.
    while (window.Receive(received, 5000) && received.back().wParam != 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });

  // Ten thousand messages: a conversion of a million steps, spread over a few batches.
  constexpr uint64_t kSteps = 1000000;
  {
    CMainFrame frame(app);
    frame.ReportProgress(32752, kSteps);
    for (uint64_t i = 1; i <= kSteps; ++i) {
      platform::ReportProgress(1, 0);
      if (i % 20000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frame.ReportProgress(2, 0);
  }
  parent.join();

  // 1000000 halved nine times is 1953 (divisor 512).
  std::vector<PostedMessage> expected = {{0xEC65, 0, 1953}};
  for (uint64_t step = 100; step <= kSteps; step += 100)
    expected.push_back({0xEC65, 1, static_cast<int64_t>(step / 512)});
  expected.push_back({0xEC65, 2, 0});
  ASSERT_EQ(received.size(), expected.size());
  EXPECT_EQ(received, expected);
}

// A parent that goes away while messages wait for it ends the posting, nothing else: the end
// of the conversion returns, and the next conversion posts to its own parent.
TEST(Progress, ParentThatGoesAwayEndsOnlyThePosting) {
  apptest::Sandbox sandbox;
  CConvertQxwToQZ3App app;
  CMainFrame frame(app);
  {
    std::optional<platform::MessageWindow> unread(std::in_place);
    app.m_hParentWnd = unread->Handle();
    frame.ReportProgress(32752, 1000000);
    // More than the pipe holds, and nobody reads.
    for (int i = 0; i < 1000000; ++i) frame.ReportProgress(1, 0);
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      unread.reset();
    });
    frame.ReportProgress(2, 0);
    closer.join();
  }
  platform::MessageWindow next;
  app.m_hParentWnd = next.Handle();
  frame.ReportProgress(32752, 150);
  frame.ReportProgress(2, 0);
  EXPECT_EQ(apptest::Drain(next), (std::vector<PostedMessage>{{0xEC65, 0, 150}, {0xEC65, 2, 0}}));
}

}  // namespace
