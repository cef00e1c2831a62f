#include "document/StreamByteSource.h"

StreamByteSource::StreamByteSource(platform::Stream& stream)
    : m_stream(stream), m_size(stream.Stat()), m_position(stream.Seek(0, platform::SeekOrigin::Current)) {}

size_t StreamByteSource::Read(void* buffer, size_t n) {
  const size_t got = m_stream.Read(buffer, n);
  m_position += got;
  return got;
}

std::optional<uint64_t> StreamByteSource::Remaining() const {
  return m_position < m_size ? m_size - m_position : 0;
}

void StreamByteSource::SeekBack(uint64_t n) {
  m_position = m_stream.Seek(-static_cast<int64_t>(n), platform::SeekOrigin::Current);
}
