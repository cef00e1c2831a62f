#pragma once
// The status of a file as the platform's file search reports it: times in seconds since 1970 and
// the size in bytes.

#include <cstdint>
#include <optional>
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

// What tells one state of a file from another: which file it is and its size and times, to the
// nanosecond. Any write, truncation, change of its status or a file put in its place changes it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Nothing when nothing of that name can be seen. Links are followed.
std::optional<FileIdentity> GetFileIdentity(std::u16string_view path);
// The same of the file open on the descriptor, whatever its name leads to now.
std::optional<FileIdentity> GetFileIdentity(int descriptor);

// Whether anything stands at the name itself, a link that leads nowhere included.
bool NameTaken(std::u16string_view path);
// Whether a regular file of no bytes stands at the name itself (a link is not followed).
bool IsEmptyRegularFile(std::u16string_view path);

}  // namespace platform
