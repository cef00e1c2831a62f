#pragma once
// A stream of a compound file as the byte source of a loading archive.

#include "classlib/ByteSource.h"
#include "compoundfile/CompoundFile.h"

namespace platform {

class StreamByteSource final : public ByteSource {
 public:
  // The stream must outlive the source; reading starts at its cursor.
  explicit StreamByteSource(Stream& stream) : m_stream(stream) {}

  size_t Read(void* buffer, size_t n) override { return m_stream.Read(buffer, n); }
  // The stream's length is already cut to the bytes its file holds.
  std::optional<uint64_t> Remaining() const override;
  void SeekBack(uint64_t n) override;

 private:
  Stream& m_stream;
};

}  // namespace platform
