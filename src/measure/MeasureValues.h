#pragma once
// Values the measurement readers share: the C runtime's conversion of a text to a real, and the
// current time, whose source tests replace.

#include <cstdint>
#include <functional>
#include <string_view>

namespace measure {

// The C runtime's atof of a wide text (in the "C" locale); 0 when it holds no number.
double TextToDouble(std::u16string_view text);

// The current time in seconds since 1970.
int64_t CurrentTime();

// Replaces the clock for the life of the object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(std::function<int64_t()> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::function<int64_t()> m_previous;
};

}  // namespace measure
