#include "document/CDataSheetSetting.h"

CDataSheetSetting::CDataSheetSetting()
    : m_arrThird(8, 0), m_arrFourth{4, 1, 3, 1, 1, 1, 3, 1}, m_arrFifth{10, 14, 8, 12, 8, 8, 8, 12, 12} {
  m_Font.m_nPointSize = 80;
  for (int i = 0; i < 4; ++i) {
    m_nSettings[i] = 500;
    m_nSettings[4 + i] = 1;
  }
}
