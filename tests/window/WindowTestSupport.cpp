#include "WindowTestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "system/KnownFolders.h"
#include "system/Text.h"
#include "window/CMainFrameWindow.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

// One toolkit application for the whole test program, gone before the program ends.
class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { m_application = std::make_unique<QApplication>(m_argc, m_argv); }
  void TearDown() override { m_application.reset(); }

 private:
  char m_name[12] = "test_window";
  char* m_argv[2] = {m_name, nullptr};
  int m_argc = 1;
  std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const g_toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace

Sandbox::Sandbox() {
  const std::string root = m_folder.Path();
  for (const char* sub : {"programdata", "config", "windows", "tmp"}) fs::create_directories(root + "/" + sub);
  const std::pair<const char*, std::string> variables[] = {
      {"QX_PROGRAMDATA", root + "/programdata"},
      {"XDG_CONFIG_HOME", root + "/config"},
      {"QX_WINDOWS_DIR", root + "/windows"},
      {"TMPDIR", root + "/tmp"},
  };
  for (const auto& [name, value] : variables)
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, value.c_str()));
  // Message boxes go to standard error: a real one would wait for a click.
  m_env.push_back(std::make_unique<testsupport::ScopedEnv>("DISPLAY", nullptr));
  m_env.push_back(std::make_unique<testsupport::ScopedEnv>("WAYLAND_DISPLAY", nullptr));
  fs::create_directories(DataFolder());
}

std::string Sandbox::DataFolder() const { return Root() + "/programdata/Korrin-Tal Software/QXWin3/"; }

std::string Sandbox::Folder(const std::string& relative) const {
  const std::string path = Root() + "/" + relative;
  fs::create_directories(path);
  return path;
}

void AppFixture::SetUp() {
  m_app.m_strDataFolder = platform::DataFolder();
  m_app.m_hParentWnd = m_parent.Handle();
  m_app.m_Catalogue.OpenOrCreate(m_app.m_strDataFolder + u"QX3Base.sqlite");
  ASSERT_TRUE(m_app.CreateDocumentAndFrame());
}

void AppFixture::TearDown() { m_app.ExitInstance(); }

void AnswerNextDialog(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(0, [answer = std::move(answer)]() mutable {
    QWidget* dialog = QApplication::activeModalWidget();
    // A conversion (under the wait cursor) runs timers while it works, before its box comes up.
    const QCursor* cursor = QApplication::overrideCursor();
    if (dialog == nullptr && cursor != nullptr && cursor->shape() == Qt::WaitCursor) {
      AnswerNextDialog(std::move(answer));
      return;
    }
    ASSERT_NE(dialog, nullptr) << "no modal dialog runs";
    answer(dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the answer left the dialog \"" << dialog->windowTitle().toStdString() << "\" open";
      dialog->close();
    }
  });
}

void Pick(QWidget* dialog, const std::string& path) {
  auto* files = qobject_cast<QFileDialog*>(dialog);
  ASSERT_NE(files, nullptr) << "not a file dialog";
  files->selectFile(Q(path));
  static_cast<QDialog*>(files)->accept();
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::u16string U(const std::string& text) { return platform::Utf8ToUtf16(text); }

std::vector<std::string> LogLines(const CConvertQxwToQZ3App& app) {
  std::vector<std::string> lines;
  for (const auto& line : app.m_arrLogLines) {
    std::string text = platform::Utf16ToUtf8(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  return lines;
}

std::string ScreenshotPath(const std::string& name) {
  const char* build = std::getenv("QX_BINARY_DIR");
  const std::string folder = std::string(build != nullptr ? build : ".") + "/screenshots";
  fs::create_directories(folder);
  return folder + "/" + name;
}

QToolButton* CommandButton(const CMainFrameWindow& window, int id) {
  for (QToolButton* button : window.findChildren<QToolButton*>())
    if (button->defaultAction() != nullptr && button->defaultAction() == window.Command(id)) return button;
  return nullptr;
}

}  // namespace windowtest
