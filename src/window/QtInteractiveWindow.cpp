/*
 * Provides the interactive window on Qt. Show checks for a display, creates the QApplication if
 * none exists yet (with a handler that turns a fatal toolkit failure into a plain exit), and shows
 * a CMainFrameWindow; Run then enters the event loop, so Show must come first.
 * InstallQtInteractiveWindow registers the maker with the application.
 */
#include "window/QtInteractiveWindow.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CConvertQxwToQZ3App.h"
#include "app/InteractiveWindow.h"
#include "window/CMainFrameWindow.h"

namespace {

// The exit status used when the toolkit cannot start.
constexpr int kToolkitFailure = 3;

// A variable set to the empty string counts as unset.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

QtMessageHandler g_toolkitMessages = nullptr;

// The toolkit ends the process when no platform of its can start (a display that cannot be
// reached): say so and exit instead of aborting.
void EndOnToolkitFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Non-fatal messages go on to the handler that was installed before, if there was one.
  if (type != QtFatalMsg) {
    if (g_toolkitMessages != nullptr) g_toolkitMessages(type, context, message);
    return;
  }
  const std::string text = message.toStdString();
  std::fprintf(stderr, "ConvertQxwToQZ3: the interactive window cannot be shown: %s\n", text.c_str());
  std::fflush(stderr);
  // _Exit ends the process at once, without atexit handlers or static destructors.
  std::_Exit(kToolkitFailure);
}

class CQtInteractiveWindow : public IInteractiveWindow {
 public:
  explicit CQtInteractiveWindow(CConvertQxwToQZ3App& app) : m_app(app) {}
  // The window is destroyed before the QApplication, which must outlive its widgets.
  ~CQtInteractiveWindow() override {
    m_pFrame.reset();
    m_pApplication.reset();
  }

  bool Show() override {
    if (!HasWindowPlatform()) {
      std::fputs(
          "ConvertQxwToQZ3: no display for the interactive window "
          "(DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set).\n",
          stderr);
      return false;
    }
    if (QApplication::instance() == nullptr) {
      // The failure handler is in place only while QApplication is constructed, which is when the
      // platform starts up; the previous handler is restored afterwards.
      g_toolkitMessages = qInstallMessageHandler(EndOnToolkitFailure);
      m_pApplication = std::make_unique<QApplication>(m_argc, m_argv);
      qInstallMessageHandler(g_toolkitMessages);
    }
    m_pFrame = std::make_unique<CMainFrameWindow>(m_app);
    m_pFrame->show();
    return true;
  }

  int Run() override { return QApplication::exec(); }

 private:
  CConvertQxwToQZ3App& m_app;
  // The toolkit reads no option of the converter's command line.
  char m_name[16] = "ConvertQxwToQZ3";
  char* m_argv[2] = {m_name, nullptr};
  int m_argc = 1;
  std::unique_ptr<QApplication> m_pApplication;
  std::unique_ptr<CMainFrameWindow> m_pFrame;
};

}  // namespace

bool HasWindowPlatform() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }

std::unique_ptr<IInteractiveWindow> MakeQtInteractiveWindow(CConvertQxwToQZ3App& app) {
  return std::make_unique<CQtInteractiveWindow>(app);
}

void InstallQtInteractiveWindow() { SetInteractiveWindowMaker(MakeQtInteractiveWindow); }
