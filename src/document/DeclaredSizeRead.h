#pragma once
// Stored data whose own fields declare its size (a picture's stored size, an audio header's frames,
// a block's records), read from its stream. Only whole units are handed out, never one the stream
// ends inside, and a stream that ends before the declared units gives the reason its note names:
// "<written> of <declared> <units> written; its stream ends early".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Stream;
}

class DeclaredSizeRead {
 public:
  // `declared` units of `unitBytes` bytes each from the stream's cursor on, called `units` in the
  // note ("records", "frames", "bytes"). A unit of no bytes declares nothing to read.
  DeclaredSizeRead(platform::Stream& stream, uint64_t declared, uint64_t unitBytes, std::u16string_view units);

  // Reads up to `count` whole units (count × unit bytes) into out; fewer once the declared units
  // are read or where the stream ends. Raises CompoundFileError when the stream is damaged.
  uint64_t Read(uint8_t* out, uint64_t count);
  // Counts as read, without reading them, the whole units the stream holds from its cursor on, up
  // to those still declared: for bytes that are copied later as they are stored.
  uint64_t Take();
  // Reads at once the whole units still declared that the stream holds from its cursor on: for data
  // kept whole in memory (a picture, reverberation data).
  std::vector<uint8_t> ReadHeld();

  uint64_t Done() const { return m_done; }

  // "<written> of <declared> <units> written; <why>": how many of the declared units reached their
  // rows, and why no more did.
  std::u16string Reason(uint64_t written, std::u16string_view why) const {
    return Reason(written, m_declared, m_units, why);
  }
  static std::u16string Reason(uint64_t written, uint64_t declared, std::u16string_view units, std::u16string_view why);
  // Reason(written, "its stream ends early") when fewer units were read than declared.
  std::optional<std::u16string> Shortfall(uint64_t written) const;

 private:
  platform::Stream& m_stream;
  uint64_t m_declared;
  uint64_t m_unitBytes;
  std::u16string m_units;
  uint64_t m_done = 0;
};
