#pragma once
// Helpers of the window's tests: the toolkit's application object for the whole test program, a
// private set of the folders the converter touches with an application object over them, and
// answers to the modal dialogs a command opens.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CConvertQxwToQZ3App.h"
#include "support/TestEnvironment.h"
#include "system/Window.h"

class CMainFrameWindow;
class QToolButton;
class QWidget;

namespace windowtest {

class XServer;

// The X server the toolkit runs on in a test program started with QX_TEST_XSERVER set (that of
// the window system's own input); null in the others, which run on the offscreen platform.
const XServer* TestXServer();

// Private program-data, settings, windows and temporary folders made the process's environment,
// with no display named; the data folder exists.
class Sandbox {
 public:
  Sandbox();

  const std::string& Root() const { return m_folder.Path(); }
  std::string DataFolder() const;
  // A folder below the root; made on first use.
  std::string Folder(const std::string& relative) const;

 private:
  testsupport::TempFolder m_folder;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
};

// An application object over a sandbox, with its document, its hidden main frame and a parent
// window to post progress to: what start-up has made when the window opens.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Sandbox m_sandbox;
  platform::MessageWindow m_parent;
  CConvertQxwToQZ3App m_app;
};

// Answers the next modal dialog: once it runs, `answer` gets it (during a conversion, once its box
// comes up). A dialog the answer leaves open is cancelled (and the test fails), so that no test
// waits for ever.
void AnswerNextDialog(std::function<void(QWidget*)> answer);

// Notes the title of every dialog and menu that comes up while it lives, and closes it.
class PopupWatch : public QObject {
 public:
  PopupWatch();
  ~PopupWatch() override;
  PopupWatch(const PopupWatch&) = delete;
  PopupWatch& operator=(const PopupWatch&) = delete;

  QStringList shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Answers a file or folder dialog with a path, as if typed and confirmed.
void Pick(QWidget* dialog, const std::string& path);

// The test's folder or file name as the toolkit's text.
QString Q(const std::string& text);
std::u16string U(const std::string& text);

// Every log line of the application with its line end taken off.
std::vector<std::string> LogLines(const CConvertQxwToQZ3App& app);

// Where a test keeps an image for people to look at: <build>/screenshots/<name>.
std::string ScreenshotPath(const std::string& name);

// The button of a command on the window's tab row; null when it has none.
QToolButton* CommandButton(const CMainFrameWindow& window, int id);

// Input given to the window system's queue, as the platform gives a user's: it reaches the widgets
// only when the event loop takes the window system's events, which a conversion's repaints leave
// queued. A click of the left button in the middle of a widget:
void SendClick(QWidget* widget);
// A key pressed and released in the window of a widget: its focus widget takes it.
void SendKey(QWidget* widget, Qt::Key key, const QString& text = {});
// Each character of the text as a key of its own.
void TypeText(QWidget* widget, const QString& text);

// Handles events until the condition holds, at most the given time; whether it holds.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000);

}  // namespace windowtest
