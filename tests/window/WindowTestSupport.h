#pragma once
// Helpers of the window's tests: the toolkit's application object for the whole test program, a
// private set of the folders the converter touches with an application object over them, and
// answers to the modal dialogs a command opens.

#include <gtest/gtest.h>

#include <QString>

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

}  // namespace windowtest
