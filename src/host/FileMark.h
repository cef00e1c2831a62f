#pragma once
// Where a log file ended before the run, so that only what the run added is shown.

#include <sys/types.h>

#include <string>

namespace host {

struct FileMark {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};

// The mark of the regular file at the path; a symbolic link or anything else there marks nothing.
FileMark MarkOf(const std::string& path);

// The bytes the regular file at the path gained since the mark (all of it when it is another file
// or shorter now), never read through a symbolic link; at most the last 64 KiB of them.
std::string AddedSince(const std::string& path, const FileMark& mark);

}  // namespace host
