/*
 * Starts Xvfb as a child process, learns the number of the display it took through a pipe, and
 * stops it when the object ends; the input methods run xdotool against that display. The
 * constructor forks, the child execs Xvfb with its standard streams on /dev/null, and the parent
 * reads the display number up to a newline. On any failure the test is marked failed, the display
 * stays empty and the child is killed and reaped.
 */
#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QPoint>

#include <csignal>
#include <cstdlib>

#include "support/Process.h"

namespace windowtest {
namespace {

constexpr int kStartMilliseconds = 20000;
constexpr int kStopSeconds = 10;

}  // namespace

XServer::XServer() {
  int ready[2];
  // Close-on-exec keeps the pipe out of Xvfb except for the copy placed on descriptor 3, which
  // dup2 leaves open across exec.
  if (pipe2(ready, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for the X server";
    return;
  }
  const pid_t parent = getpid();
  m_server = fork();
  if (m_server == 0) {
    // A test program that dies takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect would leave no one to send the signal, so the
    // child gives up.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // The server writes the number of the display it took on descriptor 3.
    dup2(ready[1], 3);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr);
    _exit(127);
  }
  close(ready[1]);
  if (m_server < 0) {
    close(ready[0]);
    ADD_FAILURE() << "cannot start the X server";
    return;
  }
  std::string number;
  pollfd wait = {ready[0], POLLIN, 0};
  char c = 0;
  while (poll(&wait, 1, kStartMilliseconds) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (c != '\n' || number.empty()) {
    ADD_FAILURE() << "Xvfb did not come up (scripts/setup installs it)";
    kill(m_server, SIGKILL);
    testsupport::WaitForChild(m_server, kStopSeconds);
    m_server = -1;
    return;
  }
  m_display = ":" + number;
}

XServer::~XServer() {
  // m_server stays -1 after any failure, so nothing is signalled.
  if (m_server <= 0) return;
  // SIGTERM first, then up to 10 s for the child to be reaped.
  kill(m_server, SIGTERM);
  testsupport::WaitForChild(m_server, kStopSeconds);
}

void XServer::MovePointer(const QPoint& to) const {
  XdoTool({"mousemove", std::to_string(to.x()), std::to_string(to.y())});
}

void XServer::PressButton() const { XdoTool({"mousedown", "1"}); }

void XServer::ReleaseButton() const { XdoTool({"mouseup", "1"}); }

void XServer::PressKey(const std::string& name) const { XdoTool({"keydown", name}); }

void XServer::ReleaseKey(const std::string& name) const { XdoTool({"keyup", name}); }

void XServer::XdoTool(const std::vector<std::string>& arguments) const {
  // env sets DISPLAY for xdotool only, leaving this process's environment unchanged.
  std::vector<std::string> command = {"env", "DISPLAY=" + m_display, "xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const testsupport::RunResult result = testsupport::RunProgram(command, std::chrono::seconds(20));
  EXPECT_EQ(result.exitCode, 0) << "xdotool failed: " << result.err;
}

}  // namespace windowtest
