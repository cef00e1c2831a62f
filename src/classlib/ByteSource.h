#pragma once
// Sequential byte input for the loading archive: a stream of a compound file, a plain file or a
// block of memory. The archive reads through its own buffer and only needs these three calls.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to n bytes at the current position and returns how many it read: fewer than n only at
  // the end of the data. A failure of the medium throws (std::system_error for files).
  virtual size_t Read(void* buffer, size_t n) = 0;

  // An upper bound of the bytes a read can still deliver from the current position, never larger
  // than what the medium can physically hold (for a stream inside a file: at most the file's
  // size). nullopt when the source cannot bound it; the archive then reads ahead in chunks.
  virtual std::optional<uint64_t> Remaining() const = 0;

  // Moves the position back by n bytes; n never exceeds the bytes read since the source was opened.
  virtual void SeekBack(uint64_t n) = 0;

 protected:
  ByteSource() = default;
  ByteSource(const ByteSource&) = default;
  ByteSource& operator=(const ByteSource&) = default;
};

// Bytes in memory: either a view of the caller's bytes (which must outlive the source) or a copy
// the source owns.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const uint8_t> view);
  explicit MemoryByteSource(std::vector<uint8_t> owned);

  size_t Read(void* buffer, size_t n) override;
  std::optional<uint64_t> Remaining() const override;
  void SeekBack(uint64_t n) override;

  uint64_t Position() const { return m_pos; }

 private:
  std::vector<uint8_t> m_owned;
  std::span<const uint8_t> m_data;
  size_t m_pos = 0;
};

// A plain file opened for reading with exclusive sharing (a non-blocking flock held while the
// source lives). Only a regular file opens: a symbolic link is not followed, and a FIFO, device
// or folder is refused without being read. Open failures and read errors throw std::system_error.
class FileByteSource final : public ByteSource {
 public:
  // The path as the file system spells it (see NativePath).
  explicit FileByteSource(const std::string& path);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  size_t Read(void* buffer, size_t n) override;
  std::optional<uint64_t> Remaining() const override;
  void SeekBack(uint64_t n) override;

 private:
  int m_fd = -1;
  std::string m_path;
};

}  // namespace platform
