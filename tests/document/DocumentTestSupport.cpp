/*
 * Implements the document test helpers: shell commands run through popen, compound documents
 * written with CfbWriter, and forked child processes that either run code without the super-user's
 * file-permission override or hold a file lock. Each child reports back through a pipe, and the
 * parent waits for it with testsupport::WaitForChild.
 */
#include "DocumentTestSupport.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/Process.h"

namespace doctest {

std::string SourceDir() {
  const char* dir = std::getenv("QX_SOURCE_DIR");
  // Falls back to the current directory when QX_SOURCE_DIR is unset.
  return dir ? dir : ".";
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run: " << command;
    return output;
  }
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // pclose returns the command's wait status. A non-zero status fails the test, yet the output
  // read so far is still returned.
  const int status = ::pclose(pipe);
  if (status != 0) ADD_FAILURE() << "command failed (" << status << "): " << command;
  return output;
}

void WriteDocument(const std::string& path, const Elements& elements) {
  CfbWriter cfb;
  for (const auto& [name, bytes] : elements) {
    // A name ending in a slash makes an empty storage under the name without the slash; its bytes
    // are ignored.
    if (!name.empty() && name.back() == u'/') {
      cfb.AddStorage(name.substr(0, name.size() - 1));
    } else {
      cfb.AddStream(name, bytes);
    }
  }
  cfb.Write(path);
}

namespace {

bool DropWriteOverride() {
  // Version 3 capability sets span two data structs, and CAP_DAC_OVERRIDE is below 32, so only
  // data[0] holds it. Returns false if either the get or the set call fails.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
  data[0].permitted &= ~(1u << CAP_DAC_OVERRIDE);
  return ::syscall(SYS_capset, &header, data) == 0;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A failed or empty write ends the loop, so the reader may get a shorter result.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string RunWithoutWriteOverride(const std::function<std::string()>& function) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(fds[0]);
    // The child sends the function's result, or a marker text when the capabilities could not be
    // dropped. It then ends with _exit, so the exit handlers and buffers it inherited from the
    // test process do not run.
    std::string result = DropWriteOverride() ? function() : std::string("capabilities not dropped");
    WriteAll(fds[1], result);
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its write end, so the read loop sees end of file once the child exits.
  std::string result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  const int status = testsupport::WaitForChild(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ADD_FAILURE() << "child process failed";
  return result;
}

LockedByOtherProcess::LockedByOtherProcess(const std::string& path) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
  m_child = ::fork();
  if (m_child < 0) throw std::runtime_error("fork failed");
  // The child holds the lock for as long as its descriptor stays open. It reports through ready
  // whether the non-blocking exclusive lock succeeded, then blocks reading release until the
  // parent closes the write end.
  if (m_child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
    WriteAll(ready[1], std::string(1, locked));
    char byte = 0;
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  m_release = release[1];
  char locked = '0';
  if (::read(ready[0], &locked, 1) != 1 || locked != '1') ADD_FAILURE() << "the other process could not lock " << path;
  ::close(ready[0]);
}

// Closing release first lets the child's read return so the child exits and drops the lock;
// waiting first would never return.
LockedByOtherProcess::~LockedByOtherProcess() {
  ::close(m_release);
  testsupport::WaitForChild(m_child);
}

}  // namespace doctest
