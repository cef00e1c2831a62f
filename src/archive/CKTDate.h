#pragma once
// A calendar date of the old document format.

#include <cstdint>
#include <string>

#include "classlib/CObject.h"

class CKTDate : public CObject {
  QX_DECLARE_SERIAL(CKTDate)

 public:
  CKTDate() = default;
  CKTDate(uint16_t year, uint8_t month, uint8_t day) : m_nYear(year), m_nMonth(month), m_nDay(day) {}

  // The date in the user's short-date picture without era and day names; empty when the date
  // cannot be formatted.
  std::u16string Format() const;

  // Old form, no version: day (1 byte), month (1 byte), year (2 bytes).
  void Serialize(CArchive& ar) override;

  uint16_t m_nYear = 1900;
  uint8_t m_nMonth = 1;  // 1..12
  uint8_t m_nDay = 1;    // 1..31
};
