#include "system/FileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/Paths.h"
#include "system/Text.h"

namespace platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What stands at the path, from its name alone.
struct Standing {
  ClaimResult result = ClaimResult::Claimed;  // Claimed: nothing, a regular file or a link to one
  bool present = false;
  bool link = false;
  struct stat entry {};  // of the name itself (the link, not its target)
  int error = 0;
};

Standing Examine(const std::string& native) {
  Standing standing;
  if (native.empty() || native.back() == '/') return {ClaimResult::Failed, false, false, {}, ENOENT};
  if (::lstat(native.c_str(), &standing.entry) != 0) {
    // A missing folder on the way is for the creation to report.
    if (errno != ENOENT && errno != ENOTDIR) return {ClaimResult::Failed, false, false, {}, errno};
    return standing;
  }
  standing.present = true;
  standing.link = S_ISLNK(standing.entry.st_mode);
  struct stat target = standing.entry;
  if (standing.link && ::stat(native.c_str(), &target) != 0)
    standing.result = ClaimResult::NotRegular;
  else if (S_ISDIR(target.st_mode))
    standing.result = ClaimResult::Folder;
  else if (!S_ISREG(target.st_mode))
    standing.result = ClaimResult::NotRegular;
  return standing;
}

// Opens the regular file that stands at the path (through the link when follow is set) without
// blocking; -1 with errno set otherwise.
int OpenRegular(const std::string& native, bool follow, struct stat& info) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = ELOOP;  // something else took its place
    return -1;
  }
  return fd;
}

// Whether the name still leads to the file held: the same entry and, for a link, the same target.
bool StillStanding(const std::string& native, const Standing& standing, const struct stat& held) {
  struct stat now {};
  if (::lstat(native.c_str(), &now) != 0 || !SameFile(now, standing.entry)) return false;
  if (standing.link && ::stat(native.c_str(), &now) != 0) return false;
  return SameFile(now, held);
}

// Whether the name leads to exactly the file open on fd (no link).
bool NamesOpenFile(const std::string& native, int fd) {
  struct stat held {};
  struct stat now {};
  return ::fstat(fd, &held) == 0 && ::lstat(native.c_str(), &now) == 0 && SameFile(held, now);
}

std::string NativeWorkName(const std::string& native) {
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  // The longest names leave no room for the marks: cut, told apart by a hash of the whole name.
  constexpr size_t kLongestKept = 200;
  if (name.size() > kLongestKept) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char hex[24];
    std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
    name = name.substr(0, kLongestKept) + hex;
  }
  return folder + "." + name + ".~partial";
}

// A work file at the name: Claimed when there is none (any more), InUse while its maker holds it.
// One whose maker is gone is removed.
ClaimResult ClearLeftover(const std::string& work, int& error) {
  struct stat info {};
  const int fd = OpenRegular(work, false, info);
  if (fd < 0) {
    if (errno == ENOENT) return ClaimResult::Claimed;
    error = errno;
    // A folder or anything else under that name is nobody's work file: it is not touched.
    return errno == ELOOP ? ClaimResult::WorkNameTaken : ClaimResult::Failed;
  }
  ClaimResult result = ClaimResult::Claimed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? ClaimResult::InUse : ClaimResult::Failed;
    error = errno;
  } else if (NamesOpenFile(work, fd) && ::unlink(work.c_str()) != 0 && errno != ENOENT) {
    result = ClaimResult::Failed;
    error = errno;
  }
  ::close(fd);
  return result;
}

}  // namespace

std::u16string ClaimWorkName(std::u16string_view path) { return SystemToUtf16(NativeWorkName(NativePath(path))); }

std::u16string WorkNameHolder(std::u16string_view path) {
  const std::string native = NativePath(path);
  struct stat info {};
  if (native.empty() || ::lstat(NativeWorkName(native).c_str(), &info) != 0) return {};
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return u"a folder";
  if (S_ISLNK(info.st_mode)) return u"a symbolic link";
  if (S_ISFIFO(info.st_mode)) return u"a FIFO";
  if (S_ISSOCK(info.st_mode)) return u"a socket";
  return u"a device";
}

ClaimResult ProbeClaim(std::u16string_view path, int* error) {
  const std::string native = NativePath(path);
  const Standing standing = Examine(native);
  if (error != nullptr) *error = standing.error;
  if (standing.result != ClaimResult::Claimed) return standing.result;
  const auto held = [](const std::string& name, bool follow) {
    struct stat info {};
    const int fd = OpenRegular(name, follow, info);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
  };
  if (standing.present && held(native, standing.link)) return ClaimResult::InUse;
  const std::string work = NativeWorkName(native);
  struct stat info {};
  if (::lstat(work.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return ClaimResult::WorkNameTaken;
  return held(work, false) ? ClaimResult::InUse : ClaimResult::Claimed;
}

FileClaim::~FileClaim() { Release(); }

int FileClaim::Release() {
  int error = 0;
  if (m_fd >= 0 && !m_committed) {
    const std::string work = NativePath(m_work);
    // Only the file this claim made: the name may meanwhile lead elsewhere.
    if (NamesOpenFile(work, m_fd) && ::unlink(work.c_str()) != 0 && errno != ENOENT) error = errno;
  }
  SignalWatcher::Forget(m_slot);
  m_slot = -1;
  if (m_fd >= 0) ::close(m_fd);
  if (m_old >= 0) ::close(m_old);
  m_fd = -1;
  m_old = -1;
  m_committed = false;
  m_path.clear();
  m_work.clear();
  return error;
}

ClaimResult FileClaim::Claim(std::u16string_view path) {
  Release();
  const std::string native = NativePath(path);
  const Standing standing = Examine(native);
  m_error = standing.error;
  if (standing.result != ClaimResult::Claimed) return standing.result;

  const auto give_up = [this](ClaimResult result, int error) {
    m_error = error;
    Release();
    return result;
  };
  // The file at the destination is held first: it is what another claim meets after a commit.
  struct stat held {};
  if (standing.present) {
    m_old = OpenRegular(native, standing.link, held);
    if (m_old < 0) return errno == ENOENT || errno == ELOOP ? ClaimResult::InUse : give_up(ClaimResult::Failed, errno);
    if (::flock(m_old, LOCK_EX | LOCK_NB) != 0) {
      return give_up(errno == EWOULDBLOCK ? ClaimResult::InUse : ClaimResult::Failed, errno);
    }
    // Another claim may have put its new file there before this lock was had.
    if (!StillStanding(native, standing, held)) return give_up(ClaimResult::InUse, 0);
  }

  const std::string work = NativeWorkName(native);
  int fd = -1;
  for (int round = 0; round < 3 && fd < 0; ++round) {
    fd = ::open(work.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0) break;
    if (errno != EEXIST) return give_up(ClaimResult::Failed, errno);
    int error = 0;
    if (const ClaimResult leftover = ClearLeftover(work, error); leftover != ClaimResult::Claimed) {
      return give_up(leftover, error);
    }
  }
  if (fd < 0) return give_up(ClaimResult::InUse, 0);
  m_fd = fd;
  m_path = std::u16string(path);
  m_work = SystemToUtf16(work);
  // Until it was locked another claim could take the new file for a leftover and remove it; a
  // lock that fails otherwise (no locks on a network file system) leaves nothing: the new file
  // goes with the claim.
  const bool locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  if (!locked && errno != EWOULDBLOCK) return give_up(ClaimResult::NotLocked, errno);
  if (!locked || !NamesOpenFile(work, m_fd)) {
    ::close(m_fd);
    m_fd = -1;
    return give_up(ClaimResult::InUse, 0);
  }
  // The new file takes the place of the old one with its permissions, and its group where this
  // user may give it (a group the user is not in is refused: the file keeps the user's).
  if (standing.present) {
    if (::fchown(m_fd, static_cast<uid_t>(-1), held.st_gid) != 0 && errno != EPERM) {
      return give_up(ClaimResult::Failed, errno);
    }
    if (::fchmod(m_fd, held.st_mode & 0777) != 0) return give_up(ClaimResult::Failed, errno);
  }
  m_slot = SignalWatcher::Watch(work);
  return ClaimResult::Claimed;
}

int FileClaim::Commit(const std::function<bool()>& stillWanted) {
  if (m_fd < 0 || m_committed) return EBADF;
  if (::fsync(m_fd) != 0) return errno;
  // The last word before the new file takes the destination's place: nothing comes between it
  // and the rename but the lock.
  if (stillWanted && !stillWanted()) return ECANCELED;
  const std::string work = NativePath(m_work);
  const std::string native = NativePath(m_path);
  if (const int error =
          SignalWatcher::RenameHeld(m_slot, [&] { return ::rename(work.c_str(), native.c_str()) == 0 ? 0 : errno; });
      error != 0) {
    return error;
  }
  m_committed = true;
  m_slot = -1;
  // The new name itself is made to last.
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  // A folder that cannot be opened for reading (write and search rights only) or synced (a file
  // system without it) is left to the system; a failing sync of one that can is an error.
  int synced = 0;
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    if (::fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP) synced = errno;
    ::close(dir);
  }
  return synced;
}

}  // namespace platform
