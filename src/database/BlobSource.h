#pragma once
// The bytes of a blob that is streamed into its row in pieces rather than handed over whole, so
// that a large picture or a long audio track costs no more memory than a small one.

#include <cstddef>
#include <cstdint>

namespace platform {
class File;
}

// Why a file's blob fails its row: the file cannot be read, or its length changed meanwhile.
inline constexpr const char* kUnreadableBlobFile = "The file of a blob cannot be read.";

class BlobSource {
 public:
  virtual ~BlobSource() = default;

  // The blob's length in bytes. Asked again once the row is written: a length that changed
  // meanwhile fails the row.
  virtual uint64_t Size() = 0;
  // Exactly size bytes from offset; the pieces of one row are asked for in order. Raises
  // SqlException when they cannot be had.
  virtual void ReadAt(uint64_t offset, uint8_t* out, size_t size) = 0;
};

// A file's whole content; the file's position is left alone.
class FileBlobSource final : public BlobSource {
 public:
  explicit FileBlobSource(platform::File& file) : m_file(file) {}

  uint64_t Size() override;
  void ReadAt(uint64_t offset, uint8_t* out, size_t size) override;

 private:
  platform::File& m_file;
};
