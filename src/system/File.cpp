/*
 * Wraps a POSIX descriptor for regular files, logs and inherited pipes, and records the errno of
 * each failure in m_error. OpenRegular rejects anything but a regular file. Open then takes a
 * non-blocking flock, while OpenLog races safely to create the log, waits for its lock and
 * remembers the path so that AppendToLog can undo a failed write. The read and write loops retry
 * on EINTR and on short transfers.
 */
#include "system/File.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "system/Paths.h"

namespace platform {
namespace {

int OpenFlags(OpenMode mode) {
  // Non-blocking so that opening a FIFO or device never hangs; only regular files are kept.
  const int common = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::Read: return common | O_RDONLY;
    case OpenMode::ReadWrite: return common | O_RDWR;
    case OpenMode::OpenAlways:
    case OpenMode::CreateAlways: return common | O_RDWR | O_CREAT;
    case OpenMode::CreateNew: return common | O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  // Reached only for a value outside the enumeration, which falls back to read only.
  return common | O_RDONLY;
}

}  // namespace

File::~File() { Close(); }

// The moved-from file is left with fd -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_error(std::exchange(other.m_error, 0)),
      m_logPath(std::exchange(other.m_logPath, {})),
      m_logCreated(std::exchange(other.m_logCreated, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    m_error = std::exchange(other.m_error, 0);
    m_logPath = std::exchange(other.m_logPath, {});
    m_logCreated = std::exchange(other.m_logCreated, false);
  }
  return *this;
}

// Returns false so that callers can write return Fail(). It must run before any other call can
// change errno, which is why FailAndClose calls it before Close.
bool File::Fail() {
  m_error = errno;
  return false;
}

bool File::OpenRegular(std::u16string_view path, int flags, unsigned permissions) {
  Close();
  m_error = 0;
  const std::string native = NativePath(path);
  if (native.empty()) {
    m_error = ENOENT;
    return false;
  }
  const int fd = ::open(native.c_str(), flags, static_cast<mode_t>(permissions));
  if (fd < 0) return Fail();
  m_fd = fd;
  struct stat info {};
  if (::fstat(m_fd, &info) != 0) return FailAndClose();
  // A FIFO or device opened non-blocking is closed here. A folder reports EISDIR and anything else
  // reports EINVAL.
  if (!S_ISREG(info.st_mode)) {
    Close();
    m_error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  return true;
}

bool File::FailAndClose() {
  Fail();
  Close();
  return false;
}

bool File::Open(std::u16string_view path, OpenMode mode, Share share) {
  // CreateNew files get 0600 and the others 0666, both narrowed by the umask.
  if (!OpenRegular(path, OpenFlags(mode), mode == OpenMode::CreateNew ? 0600 : 0666)) return false;
  // Once the lock is held, O_NONBLOCK is cleared so that later reads and writes block normally.
  const int lock = share == Share::Exclusive ? LOCK_EX : LOCK_SH;
  // The lock comes before truncation so that a file someone else holds is never emptied.
  if (::flock(m_fd, lock | LOCK_NB) != 0 || ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (mode == OpenMode::CreateAlways && ::ftruncate(m_fd, 0) != 0))
    return FailAndClose();
  return true;
}

bool File::OpenLog(std::u16string_view path, unsigned lockWaitMs) {
  // An existing log, else a new one: only a log this opening made may be removed again.
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  bool created = false;
  // Three rounds cover a log that is removed between the open and the exclusive create (ENOENT
  // again), or made by another process in between (EEXIST). In that second case the next round
  // opens the existing log, and created ends false.
  for (int round = 0; round < 3 && !IsOpen(); ++round) {
    if (OpenRegular(path, kFlags, 0)) break;
    if (m_error != ENOENT) return false;
    created = OpenRegular(path, kFlags | O_CREAT | O_EXCL, 0666);
    if (!created && m_error != EEXIST) return false;
  }
  if (!IsOpen()) return false;
  m_logPath = NativePath(path);
  m_logCreated = created;
  // The lock is retried every 10 ms: the default of 3000 ms allows about 300 tries before the
  // EWOULDBLOCK failure closes the file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
  while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return FailAndClose();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Seeking after the lock makes writing start after anything another writer added while this one
  // waited.
  if (::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0 || !SeekToEnd()) return FailAndClose();
  return true;
}

bool File::AdoptPipe(int fd) {
  Close();
  m_error = 0;
  // Descriptors 0 to 2 are refused by forcing flags to -1, like any descriptor that fcntl cannot
  // query.
  const int flags = fd > STDERR_FILENO ? ::fcntl(fd, F_GETFL) : -1;
  struct stat info {};
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || ::fstat(fd, &info) != 0 ||
      !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    m_error = EBADF;
    return false;
  }
  m_fd = fd;
  return true;
}

bool File::AppendToLog(const void* data, size_t size) {
  // The end is taken just before writing, so a failed write can be cut back to exactly this
  // length.
  const off_t start = ::lseek(m_fd, 0, SEEK_END);
  if (start < 0) return Fail();
  if (Write(data, size)) return true;
  const int error = m_error;
  struct stat held {};
  struct stat named {};
  // The log is unlinked only if it was empty before this write, this opening created it, and its
  // name still leads to the same device and inode. A file put in its place is therefore never
  // removed.
  if (::ftruncate(m_fd, start) == 0 && start == 0 && m_logCreated && ::fstat(m_fd, &held) == 0 &&
      ::lstat(m_logPath.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    ::unlink(m_logPath.c_str());
  }
  m_error = error;
  return false;
}

void File::Close() {
  m_logPath.clear();
  m_logCreated = false;
  if (m_fd >= 0) {
    ::close(m_fd);  // also drops the lock
    m_fd = -1;
  }
}

int64_t File::Read(void* buffer, size_t size) {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  // Stops at end of file, so a count below size means the file ended; EINTR only retries.
  while (done < size) {
    const ssize_t n = ::read(m_fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool File::Write(const void* data, size_t size) {
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(m_fd, in + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write is treated as failure, so the loop cannot spin.
    if (n <= 0) return Fail();
    done += static_cast<size_t>(n);
  }
  return true;
}

bool File::HasRoomNow() const {
  pollfd entry{m_fd, POLLOUT, 0};
  // A zero timeout makes poll return at once.
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0;
}

bool File::SeekToEnd() { return ::lseek(m_fd, 0, SEEK_END) >= 0 || Fail(); }

bool File::Seek(uint64_t position) {
  if (position > static_cast<uint64_t>(INT64_MAX)) {
    m_error = EINVAL;
    return false;
  }
  return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) >= 0 || Fail();
}

int64_t File::ReadAt(uint64_t offset, void* buffer, size_t size) {
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // Stops short, without an error, once the offset would pass INT64_MAX.
    if (offset + done > static_cast<uint64_t>(INT64_MAX)) break;
    const ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size) {
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    // Unlike ReadAt, passing INT64_MAX here is a failure, reported as EFBIG.
    if (offset + done > static_cast<uint64_t>(INT64_MAX)) {
      m_error = EFBIG;
      return false;
    }
    const ssize_t n = ::pwrite(m_fd, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail();
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t File::Size() {
  struct stat info {};
  if (::fstat(m_fd, &info) != 0) {
    Fail();
    return -1;
  }
  return static_cast<int64_t>(info.st_size);
}

bool File::Truncate(uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) {
    m_error = EFBIG;
    return false;
  }
  return ::ftruncate(m_fd, static_cast<off_t>(size)) == 0 || Fail();
}

bool File::Sync() { return ::fsync(m_fd) == 0 || Fail(); }

}  // namespace platform
