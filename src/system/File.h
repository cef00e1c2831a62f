#pragma once
// An open file of the platform. Sharing is a non-blocking flock held while the file is open:
// exclusive opening fails while anyone else has the file open through this class, and shared
// opening fails while someone holds it exclusively.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class OpenMode {
  Read,          // an existing file, read only
  ReadWrite,     // an existing file
  OpenAlways,    // read and write, created when missing, never truncated
  CreateAlways,  // read and write, created or truncated
  CreateNew,     // a new file only: fails when anything of that name exists (links are not
                 // followed) and gets mode 0600
};

enum class Share { Shared, Exclusive };

// How long a log waits for another writer, who holds it only for the moment of one write.
inline constexpr unsigned kLogLockWaitMs = 3000;

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // False with Error() set when the file cannot be opened or locked (EWOULDBLOCK: someone else
  // has it open in a way that excludes this opening).
  bool Open(std::u16string_view path, OpenMode mode, Share share);
  // A log to append to: created when missing, never through a symbolic link and only a regular
  // file, held exclusively; the lock is waited for up to lockWaitMs. Positioned at the end.
  bool OpenLog(std::u16string_view path, unsigned lockWaitMs = kLogLockWaitMs);
  // Takes a pipe or socket open for writing that the process was started with (none of the three
  // standard ones): it closes with this file and goes to no program started later. False, the
  // descriptor left as it is, for anything else (a regular file is never appended to this way).
  bool AdoptPipe(int fd);
  // Appends to a log opened with OpenLog, all or nothing: what a failed write put in is cut off
  // again, and a log that this opening made is removed when it is left empty (a full disk leaves
  // no empty log behind).
  bool AppendToLog(const void* data, size_t size);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // errno of the last failed call.
  int Error() const { return m_error; }

  // Sequential access from the current position; they return the bytes moved, or -1.
  int64_t Read(void* buffer, size_t size);
  bool Write(const void* data, size_t size);
  // A pipe or socket that takes a short write now, without waiting for its reader.
  bool HasRoomNow() const;
  bool SeekToEnd();
  bool Seek(uint64_t position);

  // Positional access that leaves the current position alone. ReadAt returns the bytes read
  // (fewer at the end of the file), or -1.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t size);
  bool WriteAt(uint64_t offset, const void* data, size_t size);

  // -1 when the size cannot be had.
  int64_t Size();
  bool Truncate(uint64_t size);
  bool Sync();

 private:
  bool Fail();
  bool FailAndClose();
  // Opens with the flags and keeps the file only when it is a regular one.
  bool OpenRegular(std::u16string_view path, int flags, unsigned permissions);

  int m_fd = -1;
  int m_error = 0;
  // The log OpenLog opened, and whether that opening made it.
  std::string m_logPath;
  bool m_logCreated = false;
};

}  // namespace platform
