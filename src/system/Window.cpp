#include "system/Window.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "system/KnownFolders.h"

namespace platform {
namespace {

[[noreturn]] void ThrowSystemError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// A writer must never be killed because the reader went away between the open and the write.
void IgnoreBrokenPipes() {
  static const bool ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// A folder of this user's that nobody else may write into: nobody else can have made a FIFO in it,
// nor put one in place of ours.
bool IsPrivateFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

// "hwnd-XXXXXXXX"
std::string WindowName(WindowHandle window) {
  char name[16];
  std::snprintf(name, sizeof name, "hwnd-%08X", window);
  return name;
}

// Opens the window's FIFO for writing without blocking; -1 when there is no such window. The
// folder is held while the FIFO is opened in it, so that the folder checked is the one used.
int OpenWindowForWriting(WindowHandle window) {
  if (window == 0) return -1;
  const int folder = open(WindowsFolder().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return -1;
  struct stat st {};
  int fd = -1;
  if (fstat(folder, &st) == 0 && IsPrivateFolder(st))
    fd = openat(folder, WindowName(window).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  close(folder);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// $QX_WINDOWS_DIR, else $XDG_RUNTIME_DIR/qxwin3; empty when neither names a place.
std::string NamedWindowsFolder() {
  if (const char* folder = std::getenv("QX_WINDOWS_DIR"); folder != nullptr && *folder != '\0') return folder;
  // A runtime folder that is not there (its session has ended) is passed over.
  struct stat st {};
  if (const std::string runtime = XdgBaseFolder("XDG_RUNTIME_DIR");
      !runtime.empty() && stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return runtime + "/qxwin3";
  return {};
}

// A window's lock file. A pid file would name a process whose number may have been reused; a
// lock the kernel drops when its holder ends cannot lie.
std::string LockPath(const std::string& fifoPath) { return fifoPath + ".lock"; }

// The descriptor still names the file at the path: nobody removed or replaced it meanwhile.
bool NamesFileAt(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// "hwnd-XXXXXXXX.lock"
bool IsLockName(const std::string& name) {
  constexpr std::string_view kPrefix = "hwnd-";
  constexpr std::string_view kSuffix = ".lock";
  if (name.size() != kPrefix.size() + 8 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return false;
  return std::all_of(name.begin() + kPrefix.size(), name.begin() + kPrefix.size() + 8,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Removes the windows whose lock is free: their process ended without removing them. The lock is
// held while both files go, so a window being made under the same name meanwhile is not touched;
// a FIFO without a lock file (made by something else) is left alone.
void RemoveStaleWindows(const std::string& folder) {
  std::vector<std::string> locks;
  if (DIR* dir = opendir(folder.c_str()); dir != nullptr) {
    while (const dirent* entry = readdir(dir))
      if (IsLockName(entry->d_name)) locks.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  for (const std::string& lock : locks) {
    const int fd = open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFileAt(fd, lock)) {
      const std::string fifo = lock.substr(0, lock.size() - 5);
      struct stat st {};
      if (lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) unlink(fifo.c_str());
      unlink(lock.c_str());
    }
    close(fd);
  }
}

// Whole records up to PIPE_BUF: such a write goes into the pipe whole or not at all.
constexpr size_t kMostWritten = PIPE_BUF / kPostedMessageSize * kPostedMessageSize;
// How long a close waits for a reader before it looks whether the window is still there.
constexpr int kWindowCheckMs = 100;

uint32_t RandomHandle() {
  uint32_t value = 0;
  while (value == 0) {
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
      ThrowSystemError(errno, "no random numbers");
  }
  return value;
}

}  // namespace

std::string WindowsFolder() {
  std::string folder = NamedWindowsFolder();
  return folder.empty() ? "/tmp/qxwin3-" + std::to_string(getuid()) : folder;
}

bool WindowsGoToTheFallbackFolder() { return NamedWindowsFolder().empty(); }

std::string WindowFifoPath(WindowHandle window) { return WindowsFolder() + "/" + WindowName(window); }

bool MakePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ThrowSystemError(errno, "cannot create " + folder);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) ThrowSystemError(errno, "cannot inspect " + folder);
  return IsPrivateFolder(st);
}

bool IsWindow(WindowHandle window) {
  const int fd = OpenWindowForWriting(window);
  if (fd < 0) return false;
  close(fd);
  return true;
}

uint32_t RegisterWindowMessage(std::u16string_view name) {
  uint32_t hash = 2166136261u;
  for (const char16_t unit : name) {
    for (const unsigned byte : {unit & 0xFFu, (unit >> 8) & 0xFFu}) {
      hash ^= byte;
      hash *= 16777619u;
    }
  }
  return 0xC000u | (hash & 0x3FFFu);
}

void EncodePostedMessage(const PostedMessage& message, unsigned char (&record)[kPostedMessageSize]) {
  const auto put = [&record](size_t offset, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      record[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
  };
  put(0, message.message, 4);
  put(4, 0, 4);
  put(8, message.wParam, 8);
  put(16, static_cast<uint64_t>(message.lParam), 8);
}

PostedMessage DecodePostedMessage(const unsigned char (&record)[kPostedMessageSize]) {
  const auto get = [&record](size_t offset, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(record[offset + static_cast<size_t>(i)]) << (8 * i);
    return value;
  };
  PostedMessage message;
  message.message = static_cast<uint32_t>(get(0, 4));
  message.wParam = get(8, 8);
  message.lParam = static_cast<int64_t>(get(16, 8));
  return message;
}

bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  IgnoreBrokenPipes();
  const int fd = OpenWindowForWriting(window);
  if (fd < 0) return false;
  unsigned char record[kPostedMessageSize];
  EncodePostedMessage({message, wParam, lParam}, record);
  // Records are shorter than PIPE_BUF, so the write is all or nothing.
  const ssize_t written = write(fd, record, sizeof record);
  close(fd);
  return written == static_cast<ssize_t>(sizeof record);
}

bool MessagePoster::Open(WindowHandle window) {
  Close();
  IgnoreBrokenPipes();
  m_window = window;
  m_fd = OpenWindowForWriting(window);
  if (m_fd < 0) return false;
  struct stat st {};
  fstat(m_fd, &st);
  m_device = st.st_dev;
  m_inode = st.st_ino;
  m_lastWrite = {};
  return true;
}

void MessagePoster::Post(uint32_t message, uint64_t wParam, int64_t lParam, bool now) {
  if (m_fd < 0) return;
  unsigned char record[kPostedMessageSize];
  EncodePostedMessage({message, wParam, lParam}, record);
  m_queue.insert(m_queue.end(), record, record + kPostedMessageSize);
  // Each write wakes the reader: a steady run of messages goes out in batches.
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - m_lastWrite < kSendInterval) return;
  m_lastWrite = time;
  if (!WriteQueued()) Abandon();
}

void MessagePoster::Flush() {
  for (;;) {
    if (m_fd < 0) return;
    if (!WriteQueued()) break;
    if (m_sent == m_queue.size()) return;
    pollfd pfd{m_fd, POLLOUT, 0};
    const int ready = poll(&pfd, 1, kWindowCheckMs);
    if (ready < 0 && errno != EINTR) break;
    // No reader is left (POLLERR), or nobody reads and the window is gone.
    if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    if (ready == 0 && !StillTheWindow()) break;
  }
  Abandon();
}

void MessagePoster::Close() {
  Flush();
  Abandon();
}

bool MessagePoster::WriteQueued() {
  while (m_sent < m_queue.size()) {
    const size_t n = std::min(m_queue.size() - m_sent, kMostWritten);
    const ssize_t written = write(m_fd, m_queue.data() + m_sent, n);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (written != static_cast<ssize_t>(n)) return false;
    m_sent += n;
  }
  if (m_sent == m_queue.size()) {
    m_queue.clear();
    m_sent = 0;
  } else if (m_sent >= m_queue.size() / 2) {
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(m_sent));
    m_sent = 0;
  }
  return true;
}

bool MessagePoster::StillTheWindow() const {
  struct stat st {};
  return lstat(WindowFifoPath(m_window).c_str(), &st) == 0 && S_ISFIFO(st.st_mode) &&
         static_cast<uint64_t>(st.st_dev) == m_device && static_cast<uint64_t>(st.st_ino) == m_inode;
}

void MessagePoster::Abandon() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_queue.clear();
  m_queue.shrink_to_fit();
  m_sent = 0;
}

MessageWindow::MessageWindow() {
  const std::string folder = WindowsFolder();
  if (!MakePrivateFolder(folder)) ThrowSystemError(EPERM, folder + " is not a private folder of this user");
  RemoveStaleWindows(folder);
  // The lock comes first, so that the FIFO never stands without a held lock beside it.
  for (int attempt = 0; m_path.empty(); ++attempt) {
    const WindowHandle candidate = RandomHandle();
    const std::string path = WindowFifoPath(candidate);
    const std::string lock = LockPath(path);
    const int lockFd = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) {
      if (errno != EEXIST || attempt >= 100) ThrowSystemError(errno, "cannot create a window in " + folder);
      continue;
    }
    // Another run's clean-up may have taken the new file for a stale one; it removes it.
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0 || !NamesFileAt(lockFd, lock)) {
      close(lockFd);
      if (attempt >= 100) ThrowSystemError(EAGAIN, "cannot create a window in " + folder);
      continue;
    }
    if (mkfifo(path.c_str(), 0600) == 0) {
      m_handle = candidate;
      m_path = path;
      m_lockFd = lockFd;
    } else {
      const int error = errno;
      unlink(lock.c_str());
      close(lockFd);
      if (error != EEXIST || attempt >= 100) ThrowSystemError(error, "cannot create a window in " + folder);
    }
  }
  m_readFd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (m_readFd >= 0) m_keepOpenFd = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (m_readFd < 0 || m_keepOpenFd < 0) {
    const int error = errno;
    if (m_readFd >= 0) close(m_readFd);
    unlink(m_path.c_str());
    unlink(LockPath(m_path).c_str());
    close(m_lockFd);
    ThrowSystemError(error, "cannot open " + m_path);
  }
}

MessageWindow::~MessageWindow() {
  unlink(m_path.c_str());
  close(m_keepOpenFd);
  close(m_readFd);
  // The lock goes last: until then no clean-up takes the name.
  unlink(LockPath(m_path).c_str());
  close(m_lockFd);
}

bool MessageWindow::Receive(std::vector<PostedMessage>& out, int timeoutMs) {
  pollfd pfd{m_readFd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&pfd, 1, timeoutMs < 0 ? -1 : timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;

  unsigned char buffer[kPostedMessageSize * 128];
  for (;;) {
    const ssize_t n = read(m_readFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    m_pending.insert(m_pending.end(), buffer, buffer + n);
  }
  const size_t before = out.size();
  size_t offset = 0;
  for (; m_pending.size() - offset >= kPostedMessageSize; offset += kPostedMessageSize) {
    unsigned char record[kPostedMessageSize];
    std::copy_n(m_pending.begin() + static_cast<std::ptrdiff_t>(offset), kPostedMessageSize, record);
    out.push_back(DecodePostedMessage(record));
  }
  m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(offset));
  return out.size() > before;
}

}  // namespace platform
