#pragma once
// The wait cursor of a long operation that runs on the window's one thread. The interactive
// window installs what shows it; without one (a run without a window) it shows nothing.

namespace platform {

// Called with true when a wait cursor starts and with false when it ends; they nest.
using WaitCursorHandler = void (*)(bool show);
void SetWaitCursorHandler(WaitCursorHandler handler);

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  // The handler that showed it hides it, even when another was installed meanwhile.
  WaitCursorHandler m_handler;
};

}  // namespace platform
