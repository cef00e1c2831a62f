#pragma once
// Values the measurement readers share: floats of the old forms, the C runtime's conversions of
// texts to numbers, and the sources of new GUIDs and of the current time, which tests replace.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/Guid.h"

class CArchive;

namespace measure {

// A 4-byte float of an old form, widened.
double ReadWidenedFloat(CArchive& ar);

// The C runtime's atoi of a wide text: leading blanks, a sign, decimal digits up to the first
// other character; 0 without digits; values past the int32 range are held at its ends.
int32_t TextToInt(std::u16string_view text);
// The C runtime's atof of a wide text (in the "C" locale); 0 when it holds no number.
double TextToDouble(std::u16string_view text);

// A new GUID, and the current time in seconds since 1970.
platform::Guid NewGuid();
int64_t CurrentTime();

// Replaces the sources for the life of the object (tests); null keeps a source as it is.
class ScopedSources {
 public:
  ScopedSources(std::function<platform::Guid()> guids, std::function<int64_t()> clock);
  ~ScopedSources();
  ScopedSources(const ScopedSources&) = delete;
  ScopedSources& operator=(const ScopedSources&) = delete;

 private:
  std::function<platform::Guid()> m_guids;
  std::function<int64_t()> m_clock;
};

}  // namespace measure
