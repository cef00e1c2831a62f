/*
 * Reads what the system reports about a file, by name or by descriptor: its times and size,
 * whether two names lead to one file, an identity precise to the nanosecond that tells one state
 * of a file from another, and whether a name is taken. Each name first goes through NativePath. An
 * empty result means the name names nothing, so the query answers false or nothing without a
 * system call.
 */
#include "system/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "system/Paths.h"

namespace platform {

bool GetFileStatus(std::u16string_view path, FileStatus& status) {
  const std::string native = NativePath(path);
  struct statx st {};
  // Flags 0 follow links. Where the file system keeps no birth time, statx leaves STATX_BTIME out
  // of stx_mask, so creation takes the last write time below.
  if (native.empty() || statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  status.modified = st.stx_mtime.tv_sec;
  status.creation = (st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime.tv_sec : status.modified;
  status.size = static_cast<int64_t>(st.stx_size);
  return true;
}

bool IsSameFile(std::u16string_view a, std::u16string_view b) {
  const std::string nativeA = NativePath(a);
  const std::string nativeB = NativePath(b);
  struct stat stA {};
  struct stat stB {};
  // Both names must be seen, so two names that both lead nowhere are not the same file.
  return !nativeA.empty() && !nativeB.empty() && stat(nativeA.c_str(), &stA) == 0 && stat(nativeB.c_str(), &stB) == 0 &&
         stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<int64_t>(st.st_size);
  identity.modifiedSeconds = st.st_mtim.tv_sec;
  identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
  identity.changedSeconds = st.st_ctim.tv_sec;
  identity.changedNanoseconds = st.st_ctim.tv_nsec;
  return identity;
}

}  // namespace

std::optional<FileIdentity> GetFileIdentity(std::u16string_view path) {
  const std::string native = NativePath(path);
  struct stat st {};
  if (native.empty() || ::stat(native.c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

std::optional<FileIdentity> GetFileIdentity(int descriptor) {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

bool NameTaken(std::u16string_view path) {
  const std::string native = NativePath(path);
  struct stat st {};
  return !native.empty() && ::lstat(native.c_str(), &st) == 0;
}

bool IsEmptyRegularFile(std::u16string_view path) {
  const std::string native = NativePath(path);
  struct stat st {};
  return !native.empty() && ::lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace platform
