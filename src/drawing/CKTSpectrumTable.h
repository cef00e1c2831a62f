#pragma once
// The spectrum table of a report page: a spectrum of a measurement's channel with its own cell
// sizes, headers, number formats and extra columns (whose ids it writes as stored).
//
// Old form: the common part with the version, up to 3 (afterwards 3); int32 id, channel, value,
// spectrum; versions 2 and 3: the extra ids (DWORD array form) and names (string array form);
// int32 headerwidth, cellwidth, rowheight1, rowheight2, headerheight, cellheight, colwidth1,
// colwidth2; DWORD flags; texts userxheader, useryheader; int32 titlemode, titleheight,
// titlealign; texts mainformat, subformat, titleuser; border pen, grid pen, fill; main, header and
// title fonts. The eight sizes and titleheight are stored at half resolution.
// XML keys after the common ones, in the order of SerializeXML.

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTSpectrumTable : public CDrawObj {
  QX_DECLARE_SERIAL(CKTSpectrumTable)

 public:
  CKTSpectrumTable();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  int32_t m_id = 0;
  int32_t m_channel = 0;
  int32_t m_value = 0;
  int32_t m_spectrum = 0;
  std::vector<uint32_t> m_extraIds;
  std::vector<std::u16string> m_extraNames;
  int32_t m_headerwidth = 1000;
  int32_t m_cellwidth = 400;
  int32_t m_rowheight1 = 500;
  int32_t m_rowheight2 = 500;
  int32_t m_headerheight = 600;
  int32_t m_cellheight = 400;
  int32_t m_colwidth1 = 1000;
  int32_t m_colwidth2 = 1000;
  CKTPen m_borderPen;
  CKTPen m_gridPen;
  CKTFill m_fill;
  uint32_t m_flags = 1;
  int32_t m_titlemode = 0;
  int32_t m_titleheight = 500;
  int32_t m_titlealign = 1;
  std::u16string m_mainformat = u"%g";
  std::u16string m_subformat = u"%.1f";
  std::u16string m_titleuser;
  std::u16string m_userxheader;
  std::u16string m_useryheader;
  CKTFont m_mainFont;
  CKTFont m_headerFont;
  CKTFont m_titleFont;
};
