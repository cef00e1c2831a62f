#include "platform/FileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Paths.h"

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
  if (native.empty()) return {ClaimResult::Failed, false, false, {}, ENOENT};
  if (::lstat(native.c_str(), &standing.entry) != 0) {
    // A missing folder on the way is for the creation to report.
    if (errno != ENOENT && errno != ENOTDIR) return {ClaimResult::Failed, false, false, {}, errno};
    return standing;
  }
  standing.present = true;
  standing.link = S_ISLNK(standing.entry.st_mode);
  struct stat target = standing.entry;
  if (standing.link && ::stat(native.c_str(), &target) != 0) standing.result = ClaimResult::NotRegular;
  else if (S_ISDIR(target.st_mode)) standing.result = ClaimResult::Folder;
  else if (!S_ISREG(target.st_mode)) standing.result = ClaimResult::NotRegular;
  return standing;
}

// Opens the regular file that stands at the path (through the link for a link) without
// blocking; -1 with errno set otherwise.
int OpenStanding(const std::string& native, const Standing& standing, struct stat& info) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (standing.link ? 0 : O_NOFOLLOW));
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

}  // namespace

ClaimResult ProbeClaim(std::u16string_view path, int* error) {
  const std::string native = NativePath(path);
  const Standing standing = Examine(native);
  if (error != nullptr) *error = standing.error;
  if (standing.result != ClaimResult::Claimed || !standing.present) return standing.result;
  struct stat info {};
  const int fd = OpenStanding(native, standing, info);
  // A file that changed meanwhile is for the claim itself to sort out.
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return ClaimResult::Claimed;
    if (error != nullptr) *error = errno;
    return ClaimResult::Failed;
  }
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held ? ClaimResult::InUse : ClaimResult::Claimed;
}

FileClaim::~FileClaim() { Release(); }

void FileClaim::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ClaimResult FileClaim::Claim(std::u16string_view path) {
  Release();
  const std::string native = NativePath(path);
  const Standing standing = Examine(native);
  error_ = standing.error;
  if (standing.result != ClaimResult::Claimed) return standing.result;

  const auto failed = [this](int error) {
    error_ = error;
    return ClaimResult::Failed;
  };
  int old = -1;
  if (standing.present) {
    struct stat held {};
    old = OpenStanding(native, standing, held);
    if (old < 0) return errno == ENOENT || errno == ELOOP ? ClaimResult::InUse : failed(errno);
    if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(old);
      return error == EWOULDBLOCK ? ClaimResult::InUse : failed(error);
    }
    // Another claim may have replaced the file before this lock was had.
    if (!StillStanding(native, standing, held)) {
      ::close(old);
      return ClaimResult::InUse;
    }
    if (::unlink(native.c_str()) != 0) {
      const int error = errno;
      ::close(old);
      return failed(error);
    }
  }
  // The old file stays locked until the new one is: a claim that opened it meanwhile fails.
  const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  const int error = errno;
  bool mine = false;
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Until it was locked another claim could take the new file for an old one and replace it.
    struct stat made {};
    struct stat now {};
    mine = ::fstat(fd, &made) == 0 && ::lstat(native.c_str(), &now) == 0 && SameFile(made, now);
  }
  if (old >= 0) ::close(old);
  if (fd < 0) return error == EEXIST ? ClaimResult::InUse : failed(error);
  if (!mine) {
    ::close(fd);
    return ClaimResult::InUse;
  }
  fd_ = fd;
  return ClaimResult::Claimed;
}

}  // namespace platform
