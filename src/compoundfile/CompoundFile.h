#pragma once
// Compound files (OLE structured storage, format versions 3 and 4): storages and streams read on
// demand, and an empty stream or storage added to an existing file in place.
//
// Every Storage and Stream object shares the open file and keeps it open (and locked) while it
// lives, so releasing a parent before its children is safe. Destroying an object releases it.
// Nothing is transacted: a storage opened for writing changes the file at once.
// One file's objects are used from one thread at a time.
//
// Damaged files: the header and the whole directory tree are checked when the file is opened;
// a stream's sector chain is checked the first time its length or bytes are needed. A stream
// whose chain ends early, or whose last sector is cut by the end of the file, is as long as the
// bytes that exist; loops, sector numbers out of range and sectors past the end of the file
// raise CompoundFileError.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/FileStatus.h"

namespace platform {

namespace cfb {
class File;
struct StreamData;
}  // namespace cfb

// Damage found in a compound file, or a failed read or write on it.
class CompoundFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every open is share-exclusive: a non-blocking exclusive lock on the file. Elements open for
// reading unless ReadWrite is asked for explicitly.
enum class StorageAccess { Read, ReadWrite };

enum class ElementType : uint32_t { Storage = 1, Stream = 2 };

struct StorageElement {
  std::u16string name;
  ElementType type;
};

enum class SeekOrigin { Set, Current };

// A stream with its own cursor (starting at 0).
class Stream {
 public:
  Stream(std::shared_ptr<cfb::File> file, std::shared_ptr<cfb::StreamData> data);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  const std::u16string& Name() const;
  // Length in bytes: the declared size, cut to the bytes the file holds.
  uint64_t Stat();
  // The length the stream's directory entry declares, whether or not the file holds it.
  uint64_t DeclaredSize() const;
  // Reads up to count bytes at the cursor and advances it; fewer only at the end of the stream.
  size_t Read(void* buffer, size_t count);
  // Moves the cursor and returns its new absolute position. Past the end is allowed (reads then
  // give 0 bytes); a position before the start throws CompoundFileError and leaves the cursor.
  uint64_t Seek(int64_t offset, SeekOrigin origin);
  // A second cursor on the same bytes, at this cursor's position.
  std::unique_ptr<Stream> Clone() const;

 private:
  std::shared_ptr<cfb::File> m_file;
  std::shared_ptr<cfb::StreamData> m_data;
  uint64_t m_position = 0;
};

class Storage {
 public:
  Storage(std::shared_ptr<cfb::File> file, uint32_t entry, StorageAccess access);
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // The root storage's name is "Root Entry" as the file stores it.
  std::u16string Name() const;
  StorageAccess Access() const { return m_access; }
  // The identity of the open file (not of what its name leads to now); nothing when it cannot be
  // had.
  std::optional<FileIdentity> Identity() const;

  // Opens an element for reading, which is all that a reader of the old document needs: a
  // storage opened so refuses every change through it. Null when this storage holds no element
  // of that kind and name (names match without regard to case, as the format compares them).
  std::unique_ptr<Storage> OpenStorage(std::u16string_view name) const;
  std::unique_ptr<Stream> OpenStream(std::u16string_view name) const;
  // The same with the access asked for. ReadWrite is for the elements that something is added
  // to; it needs this storage opened ReadWrite (null otherwise) and a handle that may change it.
  std::unique_ptr<Storage> OpenStorage(std::u16string_view name, StorageAccess access);
  std::unique_ptr<Stream> OpenStream(std::u16string_view name, StorageAccess access);

  // Adds an empty element to the file at once and returns it (the new storage opened ReadWrite).
  // The only way this class changes a file.
  // Null when this storage is not open ReadWrite, the name is taken, or the name is not valid
  // (1 to 31 characters, none of / \ : !). Throws CompoundFileError when the file's structure
  // does not check out in full (a damage the reader tolerates; nothing is written then) or when
  // writing fails (the file then still reads as it did before the call).
  std::unique_ptr<Storage> CreateStorage(std::u16string_view name);
  std::unique_ptr<Stream> CreateStream(std::u16string_view name);

  // The elements in the storage's order: the in-order walk of its directory tree.
  std::vector<StorageElement> EnumElements() const;

  // Writes go to the file at once; this flushes them to the disk.
  void Commit();

 private:
  std::unique_ptr<Storage> OpenChildStorage(std::u16string_view name, StorageAccess access) const;
  std::unique_ptr<Stream> OpenChildStream(std::u16string_view name, StorageAccess access) const;

  std::shared_ptr<cfb::File> m_file;
  uint32_t m_entry;
  StorageAccess m_access;
};

// True when path is a regular file that starts with the compound-file signature.
bool StgIsStorageFile(const std::filesystem::path& path);

// Opens the root storage of a compound file, locked until every object of the file is gone.
// ReadWrite needs a file this process may write and whose mode grants a write permission (root
// included); callers that can do without writing try again with Read.
// Null on failure (no such file, in use, not a compound file, damaged header or directory), with
// the reason in *error when error is given.
std::unique_ptr<Storage> StgOpenStorageEx(const std::filesystem::path& path, StorageAccess access,
                                          std::string* error = nullptr);

}  // namespace platform
