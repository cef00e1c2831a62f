#include "system/DatabaseLocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace platform {
namespace {

constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kLockRange = kSharedFirst + kSharedSize - kPendingByte;

// 0, or the errno; a range another description holds gives EAGAIN.
int Lock(int fd, short type, off_t start, off_t length) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = start;
  region.l_len = length;
  if (::fcntl(fd, F_OFD_SETLK, &region) == 0) return 0;
  return errno == EACCES ? EAGAIN : errno;
}

}  // namespace

bool HeldByDatabaseConnection(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kPendingByte;
  probe.l_len = kLockRange;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

int KeepOutDatabaseConnections(int fd) {
  // Reopened through the descriptor, never by name: the file held, whatever its name leads to.
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  for (const int access : {O_RDWR, O_RDONLY}) {
    const int own = ::open(link, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (own < 0) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) continue;
      return -1;
    }
    const int error = Lock(own, access == O_RDWR ? F_WRLCK : F_RDLCK, kPendingByte, kLockRange);
    if (error == 0) return own;
    ::close(own);
    errno = error;
    return -1;
  }
  return -1;
}

int LockAsDatabaseReader(int fd) {
  // As SQLite's reader: the pending byte shared, then the shared range, and the pending byte let go.
  if (const int error = Lock(fd, F_RDLCK, kPendingByte, 1); error != 0) return error;
  const int error = Lock(fd, F_RDLCK, kSharedFirst, kSharedSize);
  Lock(fd, F_UNLCK, kPendingByte, 1);
  return error;
}

}  // namespace platform
