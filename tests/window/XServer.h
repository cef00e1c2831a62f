#pragma once
// A private X server for the window's tests that need the window system's own input: on an X11
// display a toolkit may hold input back in its own queue, which the offscreen platform has not.

#include <sys/types.h>

#include <string>
#include <vector>

class QPoint;

namespace windowtest {

class XServer {
 public:
  // Starts Xvfb on a free display; the test program fails when it does not come up. It ends with
  // the object, or with the test program should that end first.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":<number>"; empty when the server did not start.
  const std::string& Display() const { return m_display; }

  // Input as a user's, through the server (xdotool on the XTEST extension): moves the pointer to a
  // point of the screen, presses or releases the left button, presses or releases a key (by its
  // X name, "space").
  void MovePointer(const QPoint& to) const;
  void PressButton() const;
  void ReleaseButton() const;
  void PressKey(const std::string& name) const;
  void ReleaseKey(const std::string& name) const;

 private:
  void XdoTool(const std::vector<std::string>& arguments) const;

  pid_t m_server = -1;
  std::string m_display;
};

}  // namespace windowtest
