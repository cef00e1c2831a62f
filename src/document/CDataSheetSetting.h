#pragma once
// The data-sheet settings of a document: column lists, a font and a few numbers. The document
// keeps them at their construction values; no old file is read into them.

#include <cstdint>
#include <vector>

#include "classlib/CObject.h"
#include "styles/CKTFont.h"

class CDataSheetSetting : public CObject {
 public:
  static constexpr int kSettings = 12;

  CDataSheetSetting();

  std::vector<uint32_t> m_arrFirst;
  std::vector<uint32_t> m_arrSecond;
  std::vector<uint32_t> m_arrThird;
  std::vector<uint32_t> m_arrFourth;
  std::vector<uint32_t> m_arrFifth;
  CKTFont m_Font;
  // The first four hold 500, the next four 1, the rest 0.
  int32_t m_nSettings[kSettings] = {};
};
