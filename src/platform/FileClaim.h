#pragma once
// A destination file replaced by a new, empty one that is held exclusively while the claim lives.
//
// What may stand at the path: nothing, a regular file, or a symbolic link to a regular file (the
// link itself is replaced, its target is never touched). Anything else (a folder, a FIFO, a
// socket, a device, a link to any of them or to nothing) is refused and left alone.
//
// Claims exclude each other through an exclusive flock on the file at the path: an old file is
// unlinked only while its lock is held and only if it is still the file at the path, and the new
// file is made with exclusive create, so of two claims of one path one fails with InUse and
// nothing the other made is removed. Only holders of a claim take part; a program that opens the
// file by its name (the database layer) reaches the claimed file.

#include <string_view>

namespace platform {

enum class ClaimResult { Claimed, InUse, Folder, NotRegular, Failed };

// What a claim of the path would meet, with nothing changed: Claimed when it may go ahead, InUse
// when a claim holds the file now. *error gets errno for Failed.
ClaimResult ProbeClaim(std::u16string_view path, int* error = nullptr);

class FileClaim {
 public:
  FileClaim() = default;
  ~FileClaim();
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  // Replaces what stands at the path by a new empty file (mode 0644 less the umask) and holds it.
  // On any other result nothing was changed, except that an old file may already be gone when the
  // new one could not be made (Failed).
  ClaimResult Claim(std::u16string_view path);
  // Lets the file go; it stays as it is.
  void Release();
  bool Held() const { return fd_ >= 0; }
  // errno of a Failed claim.
  int Error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace platform
