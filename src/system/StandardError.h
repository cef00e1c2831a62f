#pragma once
// The process's standard error, which the thread that watches the signals writes to as well as
// the main thread.

#include <string_view>

namespace platform {

// Writes the bytes whole; false when they could not be. With `withoutWaiting` they are left out
// (false) unless they go at once: no other thread is writing, and a pipe or socket there has room.
// A process about to end then waits neither for a stuck write nor for a reader that takes nothing.
bool WriteStandardError(std::string_view bytes, bool withoutWaiting = false);

}  // namespace platform
