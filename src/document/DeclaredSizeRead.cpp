#include "document/DeclaredSizeRead.h"

#include <algorithm>
#include <limits>

#include "archive/XMLValueText.h"
#include "compoundfile/CompoundFile.h"

DeclaredSizeRead::DeclaredSizeRead(platform::Stream& stream, uint64_t declared, uint64_t unitBytes,
                                   std::u16string_view units)
    : m_stream(stream), m_declared(declared), m_unitBytes(unitBytes), m_units(units) {}

uint64_t DeclaredSizeRead::Read(uint8_t* out, uint64_t count) {
  if (m_unitBytes == 0) return 0;
  count = std::min({count, m_declared - m_done, std::numeric_limits<size_t>::max() / m_unitBytes});
  const auto bytes = static_cast<size_t>(count * m_unitBytes);
  size_t got = 0;
  while (got < bytes) {
    const size_t n = m_stream.Read(out + got, bytes - got);
    if (n == 0) break;
    got += n;
  }
  // The bytes of a unit the stream ends inside are no unit.
  const uint64_t whole = got / m_unitBytes;
  m_done += whole;
  return whole;
}

namespace {

// Whole units of unitBytes the stream holds from its cursor on.
uint64_t HeldUnits(platform::Stream& stream, uint64_t unitBytes) {
  const uint64_t position = stream.Seek(0, platform::SeekOrigin::Current);
  const uint64_t size = stream.Stat();
  return size > position ? (size - position) / unitBytes : 0;
}

}  // namespace

uint64_t DeclaredSizeRead::Take() {
  if (m_unitBytes == 0) return 0;
  const uint64_t whole = std::min(HeldUnits(m_stream, m_unitBytes), m_declared - m_done);
  m_done += whole;
  return whole;
}

std::vector<uint8_t> DeclaredSizeRead::ReadHeld() {
  std::vector<uint8_t> bytes;
  if (m_unitBytes == 0) return bytes;
  const uint64_t units = std::min(HeldUnits(m_stream, m_unitBytes), m_declared - m_done);
  bytes.resize(static_cast<size_t>(units * m_unitBytes));
  bytes.resize(static_cast<size_t>(Read(bytes.data(), units) * m_unitBytes));
  return bytes;
}

std::u16string DeclaredSizeRead::Reason(uint64_t written, uint64_t declared, std::u16string_view units,
                                        std::u16string_view why) {
  return DecimalText(written) + u" of " + DecimalText(declared) + u" " + std::u16string(units) + u" written; " +
         std::u16string(why);
}

std::optional<std::u16string> DeclaredSizeRead::Shortfall(uint64_t written) const {
  if (m_unitBytes == 0 || m_done >= m_declared) return std::nullopt;
  return Reason(written, u"its stream ends early");
}
