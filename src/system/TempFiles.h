#pragma once
// Temporary files of the platform: "<folder><prefix>_<pid>_<tick as 8 hex digits><suffix>" in
// $TMPDIR (else /tmp). Names are chosen by counting the tick up past every name in use.

#include <cstdint>
#include <string>
#include <string_view>

#include "system/File.h"

namespace platform {

// $TMPDIR when set and not empty, else "/tmp"; without a trailing separator.
std::u16string TempFolder();

// The candidate name for one tick value; the folder is used as given (it ends with a separator).
std::u16string TempFileName(std::u16string_view folder, std::u16string_view prefix, uint32_t tick,
                            std::u16string_view suffix);

// The first candidate from firstTick on that names nothing (not even a dangling link). The name
// is not reserved: callers that create the file use CreateTempFile.
std::u16string FreeTempFileName(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix,
                                uint32_t firstTick);

// Creates the first free candidate from firstTick on as a new file (exclusive create, links not
// followed, mode 0600), moving on to the next name when another process took it first. Returns
// its path with the file open for reading and writing, or an empty text when the folder does
// not take new files.
std::u16string CreateTempFile(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix,
                              uint32_t firstTick, File& file);

}  // namespace platform
