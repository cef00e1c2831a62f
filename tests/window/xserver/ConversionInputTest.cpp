// Input a user gives the window through the X server while a conversion runs. The toolkit's X11
// platform keeps such input in a queue of its own while the conversion's repaints handle events,
// and hands it over only when the event loop is next woken: the end of the conversion must take
// it from there and drop it, or it reaches the commands whenever the next event comes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "WindowTestSupport.h"
#include "XServer.h"
#include "app/CMainFrame.h"
#include "lib/QxwSample.h"
#include "system/Progress.h"
#include "window/CMainFrameWindow.h"

namespace {

using windowtest::AnswerNextDialog;
using windowtest::LogLines;
using windowtest::PopupWatch;
using windowtest::Q;

constexpr int ID_CONVERT_DOC = 32771;
constexpr int ID_CONVERT_FOLDERS = 32772;

// Long enough for the server to deliver input and for a repaint of the conversion to meet it.
constexpr auto kDelivery = std::chrono::milliseconds(150);
// Each step of the conversion takes a while: it repaints up to its end, as a large one does, and
// whatever would wake the event loop meanwhile has been handled by the time it ends.
constexpr auto kStep = std::chrono::milliseconds(20);

QPoint Center(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

// Handles events for a while.
void HandleEvents(int milliseconds) {
  windowtest::WaitFor([] { return false; }, milliseconds);
}

// The conversion's first progress report runs `during` before it goes on; from then on every dialog
// and menu is noted.
struct FirstStep {
  std::function<void()> during;
  CMainFrame* frame = nullptr;
  int steps = 0;
  std::unique_ptr<PopupWatch> popups;
};

void OnReport(void* context, uint32_t type, uint64_t value) {
  auto& step = *static_cast<FirstStep*>(context);
  if (++step.steps == 1) {
    step.popups = std::make_unique<PopupWatch>();
    step.during();
    std::this_thread::sleep_for(kDelivery);
  }
  std::this_thread::sleep_for(kStep);
  step.frame->ReportProgress(type, value);
}

using ConversionInput = windowtest::AppFixture;

// A click during the conversion, a press whose release comes after it, a key held past its end:
// none of it starts a command or opens a menu, during the conversion or after it, also when later
// input wakes the event loop; a click given then is taken.
TEST_F(ConversionInput, NothingOfItStartsACommandAfterTheEnd) {
  const windowtest::XServer* server = windowtest::TestXServer();
  ASSERT_NE(server, nullptr) << "the suite runs on an X server of its own (QX_TEST_XSERVER)";
  const std::string documents = m_sandbox.Folder("documents");
  qxtools::WriteSampleDocument(documents + "/survey.qxw");
  // During the conversion: on "Convert Document", a click, or a press released after the end; on
  // the application button (which opens its menu on a press of the space key), the space key held
  // past the end, whose repeats keep coming (and waking the loop) until it is released.
  const struct {
    const char* name;
    void (*during)(const windowtest::XServer& server, CMainFrameWindow& window);
    void (*after)(const windowtest::XServer& server);
  } cases[] = {
      {"click",
       [](const windowtest::XServer& x, CMainFrameWindow& window) {
         x.MovePointer(Center(windowtest::CommandButton(window, ID_CONVERT_DOC)));
         x.PressButton();
         x.ReleaseButton();
       },
       [](const windowtest::XServer&) {}},
      {"press released after the end",
       [](const windowtest::XServer& x, CMainFrameWindow& window) {
         x.MovePointer(Center(windowtest::CommandButton(window, ID_CONVERT_DOC)));
         x.PressButton();
       },
       [](const windowtest::XServer& x) { x.ReleaseButton(); }},
      {"space key held past the end",
       [](const windowtest::XServer& x, CMainFrameWindow& window) {
         // The window takes the keys again once the dialog has gone.
         window.activateWindow();
         windowtest::WaitFor([&] { return window.isActiveWindow(); });
         window.findChild<QToolButton*>(QStringLiteral("applicationButton"))->setFocus();
         x.PressKey("space");
       },
       [](const windowtest::XServer& x) { x.ReleaseKey("space"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_app.m_arrLogLines.clear();
    CMainFrameWindow window(m_app);
    window.move(0, 0);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(windowtest::WaitFor([&] { return window.windowHandle()->isExposed() && window.isActiveWindow(); }));
    // "Convert Folders" ends without an event that would wake the loop.
    FirstStep step;
    step.during = [&] { c.during(*server, window); };
    step.frame = m_app.GetMainFrame();
    platform::SetProgressReceiver(OnReport, &step);
    AnswerNextDialog([&](QWidget* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("sourceFolder"))->setText(Q(documents));
      dialog->findChild<QLineEdit*>(QStringLiteral("destinationFolder"))->setText(Q(m_sandbox.Root() + "/converted"));
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window.Command(ID_CONVERT_FOLDERS)->trigger();
    platform::SetProgressReceiver(nullptr, nullptr);
    ASSERT_GT(step.steps, 0);
    ASSERT_EQ(LogLines(m_app).size(), 2u);

    const QStringList& shown = step.popups->shown;
    c.after(*server);
    HandleEvents(300);
    // Later input elsewhere wakes the event loop, as the user's next move does.
    server->MovePointer(window.mapToGlobal(QPoint(window.width() / 2, window.height() - 10)));
    HandleEvents(500);
    EXPECT_EQ(shown.join(", ").toStdString(), "");
    EXPECT_EQ(LogLines(m_app).size(), 2u);

    // A click now is taken.
    server->MovePointer(Center(windowtest::CommandButton(window, ID_CONVERT_DOC)));
    server->PressButton();
    server->ReleaseButton();
    windowtest::WaitFor([&] { return shown.size() > 0; }, 5000);
    EXPECT_EQ(shown.join(", ").toStdString(), "Open");
  }
}

}  // namespace
