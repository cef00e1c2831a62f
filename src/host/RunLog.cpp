#include "host/RunLog.h"

#include <unistd.h>

#include <cerrno>

namespace host {

bool RunLog::Take() {
  if (lines.Get() < 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(lines.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    got = true;
  }
  // A flood of lines keeps the last ones, as the tail of a log would.
  constexpr size_t kMostKept = 64 * 1024;
  if (bytes.size() > 2 * kMostKept) {
    const size_t lineEnd = bytes.find('\n', bytes.size() - kMostKept);
    bytes.erase(0, lineEnd == std::string::npos ? bytes.size() - kMostKept : lineEnd + 1);
    cut = true;
  }
  return got;
}

}  // namespace host
