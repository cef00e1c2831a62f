/*
 * Builds temporary names from the process id and a 32-bit tick. FreeTempFileName only probes names
 * with lstat, while CreateTempFile claims one by exclusive create and moves on only when the name
 * already exists.
 */
#include "system/TempFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "system/Paths.h"
#include "system/Text.h"

namespace platform {
namespace {

// Every 32-bit tick value once, then give up.
constexpr uint64_t kTickValues = uint64_t{1} << 32;

bool NameInUse(std::u16string_view path) {
  const std::string native = NativePath(path);
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as in use. A path that gives an empty
  // native form counts as free.
  return !native.empty() && ::lstat(native.c_str(), &info) == 0;
}

}  // namespace

std::u16string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder != nullptr && *folder != '\0') return SystemToUtf16(folder);
  return u"/tmp";
}

std::u16string TempFileName(std::u16string_view folder, std::u16string_view prefix, uint32_t tick,
                            std::u16string_view suffix) {
  char middle[32];
  // Process 4321 with tick 255 gives "_4321_000000FF".
  std::snprintf(middle, sizeof middle, "_%u_%08X", static_cast<unsigned>(::getpid()), static_cast<unsigned>(tick));
  std::u16string name(folder);
  name += prefix;
  name += Widen(middle);
  name += suffix;
  return name;
}

std::u16string FreeTempFileName(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix,
                                uint32_t firstTick) {
  uint32_t tick = firstTick;
  // The uint32_t tick wraps from 0xFFFFFFFF to 0, and the 64-bit counter ends the loop after all
  // 2^32 values.
  for (uint64_t tried = 0; tried < kTickValues; ++tried, ++tick) {
    std::u16string candidate = TempFileName(folder, prefix, tick, suffix);
    if (!NameInUse(candidate)) return candidate;
  }
  // When every name is taken, the firstTick name is returned anyway.
  return TempFileName(folder, prefix, firstTick, suffix);
}

std::u16string CreateTempFile(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix,
                              uint32_t firstTick, File& file) {
  uint32_t tick = firstTick;
  for (uint64_t tried = 0; tried < kTickValues; ++tried, ++tick) {
    std::u16string candidate = TempFileName(folder, prefix, tick, suffix);
    if (file.Open(candidate, OpenMode::CreateNew, Share::Exclusive)) return candidate;
    // Any error other than an existing name stops the search with an empty result.
    if (file.Error() != EEXIST) return {};
  }
  return {};
}

}  // namespace platform
