/*
 * Records a log file's device, inode and size before the run, then reads back only the bytes
 * appended since, capped to the last 64 KiB.
 */
#include "host/FileMark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/UniqueFd.h"

namespace host {

FileMark MarkOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return {true, status.st_dev, status.st_ino, status.st_size};
}

std::string AddedSince(const std::string& path, const FileMark& mark) {
  constexpr off_t kMostShown = 64 * 1024;
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const int fd = file.Get();
  if (fd < 0) return {};
  std::string bytes;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // The mark applies only to the same file that has not shrunk; otherwise reading starts from
    // zero.
    const bool grown =
        mark.exists && mark.device == status.st_dev && mark.inode == status.st_ino && mark.size <= status.st_size;
    // E.g. mark 100, size 70000: from = max(100, 70000 − 65536 = 4464) = 4464.
    const off_t from = std::max(grown ? mark.size : 0, status.st_size - kMostShown);
    bytes.resize(static_cast<size_t>(status.st_size - from));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, from + static_cast<off_t>(got));
      // An error or end of file stops the loop, and the string is trimmed to what was read.
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  return bytes;
}

}  // namespace host
