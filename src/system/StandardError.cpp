/*
 * Serialises writes to standard error across threads with one mutex and retries interrupted or
 * partial writes until every byte is out. In non-waiting mode it gives up at once when another
 * thread holds the mutex or poll reports no room.
 */
#include "system/StandardError.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

std::mutex g_writing;

}  // namespace

bool WriteStandardError(std::string_view bytes, bool withoutWaiting) {
  std::unique_lock lock(g_writing, std::defer_lock);
  if (!withoutWaiting) {
    lock.lock();
  } else {
    pollfd entry{STDERR_FILENO, POLLOUT, 0};
    if (!lock.try_lock() || ::poll(&entry, 1, 0) != 1 || (entry.revents & POLLOUT) == 0) return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace platform
