#pragma once
// The pen and fill of a time mask: their old forms read inline and their XML records.
// (Stand-ins that keep the fields a mask compares and writes, until the shared style records
// join the masks.)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/KTRecords.h"

class CArchive;
class CKTAXMLArchive;

struct MaskPen {
  std::u16string name;
  std::array<int32_t, 10> dashes{};
  int32_t width = 1;
  COLORREF color{};

  // Version 1 only; dash lengths and width are stored at half resolution.
  void Serialize(CArchive& ar);
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key);
};

struct MaskFill {
  std::u16string name;
  std::array<int16_t, 8> rows{};
  int16_t patternType = 0;
  COLORREF foreColor{};
  COLORREF backColor{0xFFFFFF};
  int16_t backMode = 0;

  // Version 1 only.
  void Serialize(CArchive& ar);
  void SerializeXML(CKTAXMLArchive& ar, std::string_view key);
};
