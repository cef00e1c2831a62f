/*
 * Reports the bytes left from the stream's length and cursor, and steps the cursor back to reread.
 */
#include "classlib/StreamByteSource.h"

namespace platform {

std::optional<uint64_t> StreamByteSource::Remaining() const {
  const uint64_t size = m_stream.Stat();
  const uint64_t position = m_stream.Seek(0, SeekOrigin::Current);
  // A cursor at or past the end reports zero.
  return size > position ? size - position : 0;
}

void StreamByteSource::SeekBack(uint64_t n) { m_stream.Seek(-static_cast<int64_t>(n), SeekOrigin::Current); }

}  // namespace platform
