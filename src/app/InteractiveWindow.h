#pragma once
// The window of an interactive run. The application layer carries no window toolkit: a program
// that has one installs its window here before the start-up runs; without one the interactive run
// says that this build has no window.

#include <memory>

class CConvertQxwToQZ3App;

class IInteractiveWindow {
 public:
  virtual ~IInteractiveWindow() = default;
  // Shows the main window with the application's log lines. False, with the reason on standard
  // error, when no window can be shown.
  virtual bool Show() = 0;
  // The message loop until the user closes the window; its quit code.
  virtual int Run() = 0;
};

using InteractiveWindowMaker = std::unique_ptr<IInteractiveWindow> (*)(CConvertQxwToQZ3App& app);
void SetInteractiveWindowMaker(InteractiveWindowMaker maker);

// The installed window, or a stand-in that says that the window is not available.
std::unique_ptr<IInteractiveWindow> MakeInteractiveWindow(CConvertQxwToQZ3App& app);
