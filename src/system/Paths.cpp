/*
 * Turns model paths into system bytes and runs the plain file operations on them. NativePath is
 * the single gate: every function here hands the system only its result and treats an empty one as
 * a name that names nothing. A path with a NUL or a lone surrogate therefore fails at once.
 * ListFolder reads a whole folder first and hands entries back only when the read was complete.
 */
#include "system/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "system/Text.h"

namespace platform {
namespace {

bool StatPath(std::u16string_view path, struct stat& info) {
  const std::string native = NativePath(path);
  return !native.empty() && ::stat(native.c_str(), &info) == 0;
}

EntryType TypeOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return EntryType::File;
  if (S_ISDIR(info.st_mode)) return EntryType::Folder;
  return EntryType::Other;
}

struct NativeEntry {
  std::string name;
  FolderEntry entry;
};

}  // namespace

std::string NativePath(std::u16string_view path) {
  // A NUL would cut the name short once it is handed to the system as a C string.
  if (path.find(u'\0') != std::u16string_view::npos) return {};
  return Utf16ToSystem(path).value_or(std::string());
}

void AppendPathSeparator(std::u16string& path) {
  if (path.empty() || path.back() != kPathSeparator) path.push_back(kPathSeparator);
}

bool PathExists(std::u16string_view path) {
  struct stat info {};
  return StatPath(path, info);
}

bool IsFolder(std::u16string_view path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool CreateFolders(std::u16string_view path, unsigned mode) {
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  // The search starts at 1 so that the leading '/' of an absolute path gives no empty prefix: /a/b
  // makes /a, then /a/b.
  for (size_t end = native.find('/', 1);; end = native.find('/', end + 1)) {
    const std::string part = native.substr(0, end);
    // EEXIST is let through even when a file has the name; the IsFolder check at the end catches
    // that.
    if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  return IsFolder(path);
}

bool RemoveFile(std::u16string_view path) {
  const std::string native = NativePath(path);
  return !native.empty() && ::unlink(native.c_str()) == 0;
}

bool RenameFile(std::u16string_view from, std::u16string_view to) {
  const std::string source = NativePath(from);
  const std::string target = NativePath(to);
  return !source.empty() && !target.empty() && ::rename(source.c_str(), target.c_str()) == 0;
}

bool ListFolder(std::u16string_view path, std::vector<FolderEntry>& entries) {
  entries.clear();
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return false;
  const int dirFd = ::dirfd(dir);
  std::vector<NativeEntry> found;
  // readdir returns null both at the end and on an error; only errno, cleared before each call,
  // tells them apart.
  errno = 0;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    NativeEntry next;
    next.name = name;
    next.entry.name = SystemToUtf16(name);
    struct stat info {};
    // An entry whose status cannot be read stays Other and is not marked as a link.
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      next.entry.isLink = S_ISLNK(info.st_mode);
      if (!next.entry.isLink)
        next.entry.type = TypeOf(info);
      else if (::fstatat(dirFd, name.c_str(), &info, 0) == 0)
        next.entry.type = TypeOf(info);
    }
    found.push_back(std::move(next));
    errno = 0;
  }
  const bool complete = errno == 0;
  ::closedir(dir);
  if (!complete) return false;
  // Sorted on the system bytes rather than the UTF-16 names, whose order can differ from them.
  std::sort(found.begin(), found.end(), [](const NativeEntry& a, const NativeEntry& b) { return a.name < b.name; });
  entries.reserve(found.size());
  for (auto& item : found) entries.push_back(std::move(item.entry));
  return true;
}

}  // namespace platform
