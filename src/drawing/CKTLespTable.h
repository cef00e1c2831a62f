#pragma once
// The exposure table of a report page: the nine columns of the worker-exposure data, with an id,
// flags, column widths and a job description of its own.
//
// Old form after the common part: int32 version 1 to 3; table origin (8 bytes); int32 id, flags,
// column flags; int32 n, then n widths, of which the first nine are kept; int32 row height;
// border pen, grid pen, fill, main font, header font; versions 2 and 3: text job description.
// The origin, the row height and the nine widths are stored at half resolution.
// XML keys after the common ones: "tableorigin" POINT; "id", "flags", "columnflags" DWORD;
// "columnwidth0" to "columnwidth8", "rowheight" int; "borderpen" + "bordercolor", "gridpen" +
// "gridcolor", "fill" + "fillforecolor" + "fillbackcolor"; "mainfont", "headerfont";
// "jobdescription" text.

#include <array>
#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTLespTable : public CDrawObj {
  QX_DECLARE_SERIAL(CKTLespTable)

 public:
  static constexpr size_t kColumns = 9;

  CKTLespTable();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  POINT m_tableorigin{};
  uint32_t m_id = 0;
  uint32_t m_flags = 0;
  uint32_t m_columnflags = 0xFF;
  std::array<int32_t, kColumns> m_columnwidths{2500, 700, 700, 700, 700, 700, 700, 700, 1400};
  int32_t m_rowheight = 0;
  CKTPen m_borderPen;
  CKTPen m_gridPen;
  CKTFill m_fill;
  CKTFont m_mainFont;
  CKTFont m_headerFont;
  std::u16string m_jobdescription;
};
