#pragma once
// The status of a file as the platform's file search reports it: times in seconds since 1970 and
// the size in bytes.

#include <cstdint>
#include <string_view>

namespace platform {

struct FileStatus {
  int64_t creation = 0;  // the birth time where the file system keeps one, else the last write
  int64_t modified = 0;
  int64_t size = 0;
};

// False when nothing of that name can be seen. Links are followed.
bool GetFileStatus(std::u16string_view path, FileStatus& status);

// True when both names lead to the same file (same device and inode).
bool IsSameFile(std::u16string_view a, std::u16string_view b);

}  // namespace platform
