#pragma once
// A destination held for one conversion, with the new file written beside it under a work name
// and put in its place only when it is whole.
//
// What may stand at the path: nothing, a regular file, or a symbolic link to a regular file (the
// link itself is replaced, its target is never touched). Anything else (a folder, a FIFO, a
// socket, a device, a link to any of them or to nothing) is refused and left alone.
//
// The new file is made under the work name (ClaimWorkName) in the destination's folder, which is
// held open: the work file is made, renamed and removed there, whatever the folder's path leads
// to later. Until Commit renames it over the destination, the file at the destination is left as
// it is. Claims exclude each other through exclusive flocks: on the file at the destination and
// on the work file, so of two claims of one path one fails with InUse; a regular file that a
// database connection has locked is in use as well (a link's target is never replaced). A work
// file whose lock nobody holds was left by a process that is gone: the next claim removes it;
// anything but a regular file at the work name is nobody's work file and is left alone
// (WorkNameTaken). From its making on, while a claim holds a work file, SIGINT, SIGTERM and SIGHUP
// remove it before the process ends (WatchTerminationSignals).

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "system/SignalWatcher.h"

namespace platform {

// WorkNameTaken: something that is no regular file (a folder, a link) has the work name.
// NotLocked: the work file could not be locked for a reason other than another claim's lock.
enum class ClaimResult { Claimed, InUse, Folder, NotRegular, WorkNameTaken, NotLocked, Failed };

// What a claim of the path would meet, with nothing changed: Claimed when it may go ahead, InUse
// when a claim holds it now. *error gets errno for Failed.
ClaimResult ProbeClaim(std::u16string_view path, int* error = nullptr);

// The work name of a destination: ".<name>.~partial" in its folder (a long name is cut and
// carries a hash of itself instead).
std::u16string ClaimWorkName(std::u16string_view path);
// What has the work name of the destination when it is no regular file: "a folder", "a symbolic
// link", "a FIFO", "a socket", "a device"; empty when nothing or a regular file has it.
std::u16string WorkNameHolder(std::u16string_view path);

class FileClaim {
 public:
  FileClaim() = default;
  ~FileClaim();
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  // Holds the destination and makes a new empty work file beside it, which the commit gives the
  // permission bits of the file at the destination, else mode 0644 less the umask (until then
  // its owner may also read and write it), and its group where the user may give it.
  // On any other result nothing was changed, except that a work file left by a gone process may
  // have been removed; Error() gives errno for NotLocked and Failed.
  ClaimResult Claim(std::u16string_view path);
  // Where the new file is written while the claim is held and not committed, as the destination
  // was named.
  const std::u16string& WorkPath() const { return m_work; }
  // The same through the held folder's own path: what opens the new file by name opens it there.
  std::u16string WorkPathToOpen() const;
  // The destination through the held folder's own path.
  std::u16string PathToOpen() const;
  // Names beside the destination (its name with each suffix) that belong to the file standing
  // there and would be read with whatever stands there next. Commit moves them aside under names
  // of its own right before the rename, without opening or following them, puts them back when
  // the rename fails and removes them once the new file stands. A folder there, or one that
  // cannot be moved, fails it with nothing changed.
  void RemoveAtCommit(std::vector<std::string> suffixes) { m_companions = std::move(suffixes); }
  // The path Commit could not move aside (its errno came back), else empty.
  const std::u16string& Leftover() const { return m_leftover; }
  // Gives the work file its final permission bits, syncs it, takes the lock bytes of a database
  // file it replaces (EBUSY when a database connection holds them: InUse), asks stillWanted (when
  // given), moves aside what RemoveAtCommit names and renames the work file over the destination:
  // 0, or errno (the work file, the destination and what stands beside it are then as they were,
  // unless only the folder's sync after the rename failed: the new file then stands at the
  // destination: Committed); ECANCELED when stillWanted said no. The destination, now the new
  // file, stays held. After the rename the signals are held (EndSignalHold).
  int Commit(const std::function<bool()>& stillWanted = nullptr);
  // What the last Commit moved aside and could neither remove once the new file stood nor put back
  // when the rename failed: where it stands now, where it stood (empty when it was to be removed)
  // and the errno.
  struct Strayed {
    std::u16string path;
    std::u16string from;
    int error = 0;
  };
  const std::vector<Strayed>& StrayedAside() const { return m_strayed; }
  // Whether the last Commit found the file it replaces held by a database connection.
  bool InUse() const { return m_inUse; }
  bool Committed() const { return m_committed; }
  // Lets everything go; a work file not committed is removed: 0, or errno when it could not be
  // (it then stays where it is).
  int Release();
  bool Held() const { return m_fd >= 0; }
  // errno of a Failed claim.
  int Error() const { return m_error; }

 private:
  // Where a name beside the destination waits from just before the rename until it is removed.
  std::string AsideName(const std::string& suffix) const;
  // Moves aside what RemoveAtCommit names: 0, or the errno of the first that cannot be moved
  // (Leftover), with every other put back.
  int MoveCompanionsAside();
  void PutCompanionsBack();
  // The path of a name in the destination's folder, as the destination was named.
  std::u16string PathBeside(const std::string& name) const;

  int m_dir = -1;   // the destination's folder
  int m_fd = -1;    // the work file, locked; after Commit the destination
  int m_old = -1;   // the file that stood at the destination, locked
  int m_slot = -1;  // where the signal handlers find the work file's name
  bool m_syncable = false;
  bool m_replacesFile = false;
  bool m_committed = false;
  bool m_inUse = false;
  int m_error = 0;
  mode_t m_mode = 0;  // the new file's permission bits once committed
  std::u16string m_path;
  std::string m_name;  // the destination's name in its folder
  std::u16string m_work;
  std::string m_folderToOpen;  // the held folder's own path, ending with the separator
  std::vector<std::string> m_companions;
  std::vector<std::string> m_movedAside;  // of m_companions, until the rename
  std::vector<Strayed> m_strayed;
  std::u16string m_leftover;
};

}  // namespace platform
