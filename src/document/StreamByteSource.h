#pragma once
// A compound-file stream as the byte source of a loading archive.

#include <cstdint>
#include <optional>

#include "platform/ByteSource.h"
#include "platform/CompoundFile.h"

class StreamByteSource final : public platform::ByteSource {
 public:
  // The stream must outlive the source; reading starts at the stream's cursor.
  explicit StreamByteSource(platform::Stream& stream);

  size_t Read(void* buffer, size_t n) override;
  std::optional<uint64_t> Remaining() const override;
  void SeekBack(uint64_t n) override;

 private:
  platform::Stream& m_stream;
  uint64_t m_size;
  uint64_t m_position;
};
