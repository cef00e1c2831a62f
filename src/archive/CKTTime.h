#pragma once
// A time of day of the old document format, to the millisecond.

#include <cstdint>
#include <string>

#include "classlib/CObject.h"

class CKTTime : public CObject {
  QX_DECLARE_SERIAL(CKTTime)

 public:
  CKTTime() = default;
  CKTTime(uint16_t minutes, uint16_t milliseconds) : m_nMinutes(minutes), m_nMilliseconds(milliseconds) {}

  // The time in the user's time picture, cut after its last hour, minute, second or marker
  // letter; empty when the time cannot be formatted.
  std::u16string Format() const;

  // Old form, no version: milliseconds of the minute (2 bytes), then minutes of the day (2 bytes).
  void Serialize(CArchive& ar) override;

  uint16_t m_nMinutes = 0;       // of the day: hour * 60 + minute
  uint16_t m_nMilliseconds = 0;  // of the minute: second * 1000 + millisecond
};
