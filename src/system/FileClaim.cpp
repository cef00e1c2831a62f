#include "system/FileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/DatabaseLocks.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A path as its folder and the name in it.
struct Place {
  std::string folder;  // "." for a bare name
  std::string name;    // empty when the path names no file
};

Place Split(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return {".", native};
  return {slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1)};
}

// The folder held open, so that every name in it is reached there whatever its path names later.
// One that cannot be read (write and search rights only) is held as a place alone, which cannot
// be synced: *syncable tells. -1 with errno set when it cannot be opened at all.
int OpenFolder(const std::string& folder, bool* syncable) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *syncable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// What stands at the name, from the name alone.
struct Standing {
  ClaimResult result = ClaimResult::Claimed;  // Claimed: nothing, a regular file or a link to one
  bool present = false;
  bool link = false;
  struct stat entry {};  // of the name itself (the link, not its target)
  int error = 0;
};

Standing Examine(int folder, const std::string& name) {
  Standing standing;
  if (::fstatat(folder, name.c_str(), &standing.entry, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return {ClaimResult::Failed, false, false, {}, errno};
    return standing;
  }
  standing.present = true;
  standing.link = S_ISLNK(standing.entry.st_mode);
  struct stat target = standing.entry;
  if (standing.link && ::fstatat(folder, name.c_str(), &target, 0) != 0)
    standing.result = ClaimResult::NotRegular;
  else if (S_ISDIR(target.st_mode))
    standing.result = ClaimResult::Folder;
  else if (!S_ISREG(target.st_mode))
    standing.result = ClaimResult::NotRegular;
  return standing;
}

// Opens the regular file that stands at the name (through the link when follow is set) without
// blocking; -1 with errno set otherwise.
int OpenRegular(int folder, const std::string& name, bool follow, struct stat& info) {
  const int fd =
      ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = ELOOP;  // something else took its place
    return -1;
  }
  return fd;
}

// Whether the name still leads to the file held: the same entry and, for a link, the same target.
bool StillStanding(int folder, const std::string& name, const Standing& standing, const struct stat& held) {
  struct stat now {};
  if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, standing.entry)) return false;
  if (standing.link && ::fstatat(folder, name.c_str(), &now, 0) != 0) return false;
  return SameFile(now, held);
}

// Whether the name leads to exactly the file open on fd (no link).
bool NamesOpenFile(int folder, const std::string& name, int fd) {
  struct stat held {};
  struct stat now {};
  return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(held, now);
}

std::string WorkName(std::string name) {
  // The longest names leave no room for the marks: cut, told apart by a hash of the whole name.
  constexpr size_t kLongestKept = 200;
  if (name.size() > kLongestKept) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char hex[24];
    std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
    name = name.substr(0, kLongestKept) + hex;
  }
  return "." + name + ".~partial";
}

std::string NativeWorkName(const std::string& native) {
  const size_t slash = native.rfind('/');
  return native.substr(0, slash == std::string::npos ? 0 : slash + 1) + WorkName(Split(native).name);
}

// A work file at the name: Claimed when there is none (any more), InUse while its maker holds it.
// One whose maker is gone is removed.
ClaimResult ClearLeftover(int folder, const std::string& work, int& error) {
  struct stat info {};
  const int fd = OpenRegular(folder, work, false, info);
  if (fd < 0) {
    if (errno == ENOENT) return ClaimResult::Claimed;
    error = errno;
    // A folder or anything else under that name is nobody's work file: it is not touched.
    return errno == ELOOP ? ClaimResult::WorkNameTaken : ClaimResult::Failed;
  }
  ClaimResult result = ClaimResult::Claimed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? ClaimResult::InUse : ClaimResult::Failed;
    error = errno;
  } else if (NamesOpenFile(folder, work, fd) && ::unlinkat(folder, work.c_str(), 0) != 0 && errno != ENOENT) {
    result = ClaimResult::Failed;
    error = errno;
  }
  ::close(fd);
  return result;
}

// Whether the regular file open on fd is locked by a claim (flock) or a database connection.
bool Held(int fd, bool byDatabase) {
  const bool claimed = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  return claimed || (byDatabase && HeldByDatabaseConnection(fd));
}

// Gives the file open on fd these permission bits, where it has others: a file system that keeps
// none of its own (and refuses to change them) takes a new file as it gives it.
bool SetPermissions(int fd, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return (info.st_mode & 0777) == mode || ::fchmod(fd, mode) == 0;
}

// A descriptor closed when it goes out of scope.
struct ClosedAtEnd {
  int fd = -1;
  ~ClosedAtEnd() {
    if (fd >= 0) ::close(fd);
  }
};

// Renames within the folder, never over an existing name: -1 with errno EEXIST when one stands
// there. A file system without that rename gets a look first.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat info {};
  if (::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(folder, from.c_str(), folder, to.c_str());
}

}  // namespace

std::u16string ClaimWorkName(std::u16string_view path) { return SystemToUtf16(NativeWorkName(NativePath(path))); }

std::u16string WorkNameHolder(std::u16string_view path) {
  const std::string native = NativePath(path);
  struct stat info {};
  if (native.empty() || ::lstat(NativeWorkName(native).c_str(), &info) != 0) return {};
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return u"a folder";
  if (S_ISLNK(info.st_mode)) return u"a symbolic link";
  if (S_ISFIFO(info.st_mode)) return u"a FIFO";
  if (S_ISSOCK(info.st_mode)) return u"a socket";
  return u"a device";
}

ClaimResult ProbeClaim(std::u16string_view path, int* error) {
  const Place place = Split(NativePath(path));
  if (error != nullptr) *error = 0;
  const auto failed = [error](int number) {
    if (error != nullptr) *error = number;
    return ClaimResult::Failed;
  };
  if (place.name.empty()) return failed(ENOENT);
  bool syncable = false;
  const int folder = OpenFolder(place.folder, &syncable);
  // A missing folder on the way is for the creation to report.
  if (folder < 0) return errno == ENOENT || errno == ENOTDIR ? ClaimResult::Claimed : failed(errno);
  const auto held = [folder](const std::string& name, bool follow, bool byDatabase) {
    struct stat info {};
    const int fd = OpenRegular(folder, name, follow, info);
    if (fd < 0) return false;
    const bool locked = Held(fd, byDatabase);
    ::close(fd);
    return locked;
  };
  const auto probe = [&] {
    const Standing standing = Examine(folder, place.name);
    if (standing.result == ClaimResult::Failed) return failed(standing.error);
    if (standing.result != ClaimResult::Claimed) return standing.result;
    // A link's target is not replaced: a connection to it is none of the claim's business.
    if (standing.present && held(place.name, standing.link, !standing.link)) return ClaimResult::InUse;
    const std::string work = WorkName(place.name);
    struct stat info {};
    if (::fstatat(folder, work.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
      return ClaimResult::WorkNameTaken;
    return held(work, false, false) ? ClaimResult::InUse : ClaimResult::Claimed;
  };
  const ClaimResult result = probe();
  ::close(folder);
  return result;
}

FileClaim::~FileClaim() { Release(); }

int FileClaim::Release() {
  int error = 0;
  if (m_fd >= 0 && !m_committed) {
    const std::string work = WorkName(m_name);
    // Only the file this claim made, in the folder it was made in: the name may meanwhile lead
    // elsewhere, and the folder's path too.
    if (NamesOpenFile(m_dir, work, m_fd) && ::unlinkat(m_dir, work.c_str(), 0) != 0 && errno != ENOENT) error = errno;
  }
  SignalWatcher::Forget(m_slot);
  m_slot = -1;
  for (int* fd : {&m_fd, &m_old, &m_dir}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  m_committed = false;
  m_replacesFile = false;
  m_inUse = false;
  m_leftover.clear();
  m_strayed.clear();
  m_path.clear();
  m_name.clear();
  m_work.clear();
  m_folderToOpen.clear();
  return error;
}

ClaimResult FileClaim::Claim(std::u16string_view path) {
  Release();
  const Place place = Split(NativePath(path));
  if (place.name.empty()) {
    m_error = ENOENT;
    return ClaimResult::Failed;
  }
  const auto give_up = [this](ClaimResult result, int error) {
    m_error = error;
    Release();
    return result;
  };
  m_dir = OpenFolder(place.folder, &m_syncable);
  if (m_dir < 0) return give_up(ClaimResult::Failed, errno);
  const Standing standing = Examine(m_dir, place.name);
  if (standing.result != ClaimResult::Claimed) return give_up(standing.result, standing.error);

  // The file at the destination is held first: it is what another claim meets after a commit.
  struct stat held {};
  if (standing.present) {
    m_old = OpenRegular(m_dir, place.name, standing.link, held);
    if (m_old < 0)
      return errno == ENOENT || errno == ELOOP ? give_up(ClaimResult::InUse, 0) : give_up(ClaimResult::Failed, errno);
    if (::flock(m_old, LOCK_EX | LOCK_NB) != 0) {
      return give_up(errno == EWOULDBLOCK ? ClaimResult::InUse : ClaimResult::Failed, errno);
    }
    // Another claim may have put its new file there before this lock was had.
    if (!StillStanding(m_dir, place.name, standing, held)) return give_up(ClaimResult::InUse, 0);
    // A database connection to the file would go on in a file that no longer has a name.
    m_replacesFile = !standing.link;
    if (m_replacesFile && HeldByDatabaseConnection(m_old)) return give_up(ClaimResult::InUse, 0);
  }

  const std::string work = WorkName(place.name);
  const auto make = [&] {
    return ::openat(m_dir, work.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  };
  int fd = -1;
  for (int round = 0; round < 3 && fd < 0; ++round) {
    // Watched from its making on: a signal at any moment after it removes it.
    fd = SignalWatcher::MakeWatched(m_dir, work, make, &m_slot);
    if (fd >= 0) break;
    if (errno != EEXIST) return give_up(ClaimResult::Failed, errno);
    int error = 0;
    if (const ClaimResult leftover = ClearLeftover(m_dir, work, error); leftover != ClaimResult::Claimed) {
      return give_up(leftover, error);
    }
  }
  if (fd < 0) return give_up(ClaimResult::InUse, 0);
  m_fd = fd;
  m_path = std::u16string(path);
  m_name = place.name;
  m_work = SystemToUtf16(NativeWorkName(NativePath(path)));
  // Until it was locked another claim could take the new file for a leftover and remove it; a
  // lock that fails otherwise (no locks on a network file system) leaves nothing: the new file
  // goes with the claim.
  const bool locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
  if (!locked && errno != EWOULDBLOCK) return give_up(ClaimResult::NotLocked, errno);
  if (!locked || !NamesOpenFile(m_dir, work, m_fd)) {
    ::close(m_fd);
    m_fd = -1;
    return give_up(ClaimResult::InUse, 0);
  }
  // The new file takes the place of the old one with its permissions, and its group where this
  // user may give it (a group the user is not in is refused: the file keeps the user's). Until
  // the commit its owner may write it whatever those bits say, and nobody else more than they let.
  struct stat made {};
  if (::fstat(m_fd, &made) != 0) return give_up(ClaimResult::Failed, errno);
  m_mode = (standing.present ? held.st_mode : made.st_mode) & 0777;
  if (standing.present && ::fchown(m_fd, static_cast<uid_t>(-1), held.st_gid) != 0 && errno != EPERM) {
    return give_up(ClaimResult::Failed, errno);
  }
  if (!SetPermissions(m_fd, m_mode | S_IRUSR | S_IWUSR)) return give_up(ClaimResult::Failed, errno);
  // Whoever opens the new file by name opens it in the folder held, whatever the folder's path
  // leads to by then: the folder's own path, without links, as the system gives it now.
  m_folderToOpen = place.folder == "/" ? "/" : place.folder + "/";
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", m_dir);
  std::string folder(PATH_MAX, '\0');
  if (const ssize_t length = ::readlink(link, folder.data(), folder.size());
      length > 0 && folder[0] == '/' && static_cast<size_t>(length) < folder.size()) {
    folder.resize(static_cast<size_t>(length));
    m_folderToOpen = folder == "/" ? folder : folder + "/";
  }
  return ClaimResult::Claimed;
}

std::u16string FileClaim::WorkPathToOpen() const { return SystemToUtf16(m_folderToOpen + WorkName(m_name)); }

std::u16string FileClaim::PathToOpen() const { return SystemToUtf16(m_folderToOpen + m_name); }

std::string FileClaim::AsideName(const std::string& suffix) const {
  // Under the work name, which this claim holds, and no name SQLite gives a file of its own.
  return WorkName(m_name) + "~" + suffix.substr(suffix.find_first_not_of('-'));
}

std::u16string FileClaim::PathBeside(const std::string& name) const {
  const std::string native = NativePath(m_path);
  const size_t slash = native.rfind('/');
  return SystemToUtf16(native.substr(0, slash == std::string::npos ? 0 : slash + 1) + name);
}

int FileClaim::MoveCompanionsAside() {
  m_movedAside.clear();
  const auto fail = [&](const std::string& suffix, int error) {
    PutCompanionsBack();
    m_leftover = PathBeside(m_name + suffix);
    return error;
  };
  for (const std::string& suffix : m_companions) {
    const std::string name = m_name + suffix;
    struct stat info {};
    if (::fstatat(m_dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // A name too long to be made has nothing under it.
      if (errno == ENOENT || errno == ENAMETOOLONG) continue;
      return fail(suffix, errno);
    }
    // A folder is nobody's leftover.
    if (S_ISDIR(info.st_mode)) return fail(suffix, EISDIR);
    // Only renamed, never opened: whatever it is (a FIFO, a link, another's hard link) stays as it is.
    if (RenameNoReplace(m_dir, name, AsideName(suffix)) != 0) return fail(suffix, errno);
    m_movedAside.push_back(suffix);
  }
  return 0;
}

void FileClaim::PutCompanionsBack() {
  for (const std::string& suffix : m_movedAside) {
    if (RenameNoReplace(m_dir, AsideName(suffix), m_name + suffix) != 0)
      m_strayed.push_back({PathBeside(AsideName(suffix)), PathBeside(m_name + suffix), errno});
  }
  m_movedAside.clear();
}

int FileClaim::Commit(const std::function<bool()>& stillWanted) {
  if (m_fd < 0 || m_committed) return EBADF;
  m_leftover.clear();
  m_strayed.clear();
  m_inUse = false;
  // The exact bits of the file it replaces, written with the file.
  if (!SetPermissions(m_fd, m_mode) || ::fsync(m_fd) != 0) return errno;
  // From the last look on, no database connection comes into the file replaced: one that has it
  // open now makes it in use, and one that comes later is refused until it is replaced.
  ClosedAtEnd keptOut;
  if (m_replacesFile) {
    keptOut.fd = KeepOutDatabaseConnections(m_old);
    if (keptOut.fd < 0 && errno == EAGAIN) {
      m_inUse = true;
      return EBUSY;
    }
  }
  // The last word before the new file takes the destination's place.
  if (stillWanted && !stillWanted()) return ECANCELED;
  const std::string& name = m_name;
  const std::string work = WorkName(name);
  const int error = SignalWatcher::RenameHeld(m_slot, [&] {
    // What was left beside the old file would be read with the new one.
    if (const int moving = MoveCompanionsAside(); moving != 0) return moving;
    if (::renameat(m_dir, work.c_str(), m_dir, name.c_str()) == 0) return 0;
    const int renaming = errno;
    PutCompanionsBack();
    return renaming;
  });
  if (error != 0) return error;
  m_committed = true;
  m_slot = -1;
  // They belonged to the file replaced, which is gone.
  for (const std::string& suffix : m_movedAside) {
    if (::unlinkat(m_dir, AsideName(suffix).c_str(), 0) != 0 && errno != ENOENT)
      m_strayed.push_back({PathBeside(AsideName(suffix)), {}, errno});
  }
  m_movedAside.clear();
  // The new name itself is made to last. A folder that cannot be read or synced (a file system
  // without it) is left to the system; a failing sync of one that can is an error.
  if (m_syncable && ::fsync(m_dir) != 0 && errno != EINVAL && errno != ENOTSUP) return errno;
  return 0;
}

}  // namespace platform
