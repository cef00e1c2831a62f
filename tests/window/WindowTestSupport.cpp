/*
 * Makes one toolkit application for the whole test program, on a private X server when
 * QX_TEST_XSERVER is set, gives each test a sandbox of folders made its environment with an
 * application object over it, and offers helpers that answer modal dialogs, close popups and put
 * clicks and keys on the window system's queue. The global environment builds the application
 * before the first test and tears it down, then the server, after the last. Dialog answers and
 * popup closing run later from the event loop, through a zero timer or a queued call, so they act
 * once the dialog's own loop spins.
 */
#include "WindowTestSupport.h"

#include <stdlib.h>

#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <filesystem>

#include "XServer.h"
#include "system/KnownFolders.h"
#include "system/Text.h"
#include "window/CMainFrameWindow.h"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

// Set only while the environment holds a server; TestXServer hands it out.
const XServer* g_xServer = nullptr;

// One toolkit application for the whole test program, gone before the program ends; with
// QX_TEST_XSERVER set, on an X server of its own.
class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // DISPLAY and the platform must be set before the application is built, since the toolkit
    // picks its platform when it is constructed.
    if (std::getenv("QX_TEST_XSERVER") != nullptr) {
      m_xServer = std::make_unique<XServer>();
      // An empty display means Xvfb did not come up; the failed assertion returns from SetUp
      // before the application is made.
      ASSERT_FALSE(m_xServer->Display().empty());
      setenv("DISPLAY", m_xServer->Display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      g_xServer = m_xServer.get();
    }
    // The application keeps the argc and argv it is given, so they are members that outlive it.
    m_application = std::make_unique<QApplication>(m_argc, m_argv);
  }
  void TearDown() override {
    // The application goes first, while its X server still runs; the server goes last.
    m_application.reset();
    g_xServer = nullptr;
    m_xServer.reset();
  }

 private:
  // "test_window" is 11 characters plus the terminator, filling the 12.
  char m_name[12] = "test_window";
  char* m_argv[2] = {m_name, nullptr};
  int m_argc = 1;
  std::unique_ptr<XServer> m_xServer;
  std::unique_ptr<QApplication> m_application;
};

// The environment is registered during static initialisation, before main runs the tests; the test
// framework owns and deletes it.
[[maybe_unused]] ::testing::Environment* const g_toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace

const XServer* TestXServer() { return g_xServer; }

Sandbox::Sandbox() {
  const std::string root = m_folder.Path();
  for (const char* sub : {"programdata", "config", "windows", "tmp"}) fs::create_directories(root + "/" + sub);
  const std::pair<const char*, std::string> variables[] = {
      {"QX_PROGRAMDATA", root + "/programdata"},
      {"XDG_CONFIG_HOME", root + "/config"},
      {"QX_WINDOWS_DIR", root + "/windows"},
      {"TMPDIR", root + "/tmp"},
  };
  // Kept in m_env so each variable stays set as long as the sandbox lives.
  for (const auto& [name, value] : variables)
    m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, value.c_str()));
  // Message boxes go to standard error: a real one would wait for a click.
  m_env.push_back(std::make_unique<testsupport::ScopedEnv>("DISPLAY", nullptr));
  m_env.push_back(std::make_unique<testsupport::ScopedEnv>("WAYLAND_DISPLAY", nullptr));
  // Made at once so that a file can be opened in it without any further step.
  fs::create_directories(DataFolder());
}

// The trailing slash lets a file name be appended directly, as SetUp does with the catalogue's
// name.
std::string Sandbox::DataFolder() const { return Root() + "/programdata/Korrin-Tal Software/QXWin3/"; }

// Repeated calls give the same path; Folder("documents") gives <root>/documents.
std::string Sandbox::Folder(const std::string& relative) const {
  const std::string path = Root() + "/" + relative;
  fs::create_directories(path);
  return path;
}

// The data folder is set before the catalogue is opened from it, and the parent handle before the
// frame is created; a failed creation ends the test here.
void AppFixture::SetUp() {
  m_app.m_strDataFolder = platform::DataFolder();
  m_app.m_hParentWnd = m_parent.Handle();
  m_app.m_Catalogue.OpenOrCreate(m_app.m_strDataFolder + u"QX3Base.sqlite");
  ASSERT_TRUE(m_app.CreateDocumentAndFrame());
}

// Runs before the members are destroyed, so the sandbox's folders and variables are still in
// place.
void AppFixture::TearDown() { m_app.ExitInstance(); }

void AnswerNextDialog(std::function<void(QWidget*)> answer) {
  // A zero timer fires only when an event loop runs, which is inside the dialog's own loop, since
  // the command that opens it does not return until it ends.
  QTimer::singleShot(0, [answer = std::move(answer)]() mutable {
    QWidget* dialog = QApplication::activeModalWidget();
    // A conversion (under the wait cursor) runs timers while it works, before its box comes up.
    const QCursor* cursor = QApplication::overrideCursor();
    // Each retry is another zero timer, with no limit on how many, until a modal widget runs or
    // the wait cursor is gone.
    if (dialog == nullptr && cursor != nullptr && cursor->shape() == Qt::WaitCursor) {
      AnswerNextDialog(std::move(answer));
      return;
    }
    // A failed assertion returns from this lambda only.
    ASSERT_NE(dialog, nullptr) << "no modal dialog runs";
    answer(dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the answer left the dialog \"" << dialog->windowTitle().toStdString() << "\" open";
      dialog->close();
    }
  });
}

PopupWatch::PopupWatch() { qApp->installEventFilter(this); }

PopupWatch::~PopupWatch() { qApp->removeEventFilter(this); }

bool PopupWatch::eventFilter(QObject* watched, QEvent* event) {
  // Always returns false, so every event still reaches its widget.
  if (event->type() != QEvent::Show) return false;
  QWidget* popup = nullptr;
  if (auto* dialog = qobject_cast<QDialog*>(watched)) {
    shown.push_back(dialog->windowTitle());
    popup = dialog;
  } else if (auto* menu = qobject_cast<QMenu*>(watched)) {
    shown.push_back(menu->title());
    popup = menu;
  }
  // Queued so that the widget finishes showing before it is closed.
  if (popup != nullptr)
    QMetaObject::invokeMethod(
        popup, [popup] { popup->close(); }, Qt::QueuedConnection);
  return false;
}

void Pick(QWidget* dialog, const std::string& path) {
  auto* files = qobject_cast<QFileDialog*>(dialog);
  ASSERT_NE(files, nullptr) << "not a file dialog";
  // The selected file is the one the dialog takes when it is accepted.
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
  // With QX_BINARY_DIR unset the images go to ./screenshots.
  const std::string folder = std::string(build != nullptr ? build : ".") + "/screenshots";
  fs::create_directories(folder);
  return folder + "/" + name;
}

QToolButton* CommandButton(const CMainFrameWindow& window, int id) {
  for (QToolButton* button : window.findChildren<QToolButton*>())
    if (button->defaultAction() != nullptr && button->defaultAction() == window.Command(id)) return button;
  return nullptr;
}

void SendClick(QWidget* widget) {
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(window, nullptr) << "the widget's window is not shown";
  const QPoint center = widget->rect().center();
  // The event takes a position in the top-level window's coordinates and one on the screen, both
  // from the widget's centre.
  const QPointF local = widget->mapTo(widget->window(), center);
  const QPointF global = widget->mapToGlobal(center);
  using Delivery = QWindowSystemInterface::AsynchronousDelivery;
  // The press names the left button as held; the release names no button held with the left as the
  // one that changed.
  QWindowSystemInterface::handleMouseEvent<Delivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<Delivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
}

void SendKey(QWidget* widget, Qt::Key key, const QString& text) {
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(window, nullptr) << "the widget's window is not shown";
  using Delivery = QWindowSystemInterface::AsynchronousDelivery;
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    QWindowSystemInterface::handleKeyEvent<Delivery>(window, type, key, Qt::NoModifier, text);
}

void TypeText(QWidget* widget, const QString& text) {
  // A printable ASCII character's key has the code of the character (of the capital for a letter).
  for (const QChar c : text) {
    // 'a' becomes 'A', 0x41, which is Qt::Key_A; a character outside printable ASCII goes as
    // Key_unknown carrying its text.
    const char16_t code = c.toUpper().unicode();
    SendKey(widget, code >= 0x20 && code < 0x7f ? Qt::Key(code) : Qt::Key_unknown, QString(c));
  }
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested first, so one that already holds returns true at once; each pass
  // handles events for at most 10 ms.
  while (!condition()) {
    if (timer.hasExpired(milliseconds)) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace windowtest
