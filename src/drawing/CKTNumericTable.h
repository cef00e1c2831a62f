#pragma once
// The numeric table of a report page: the values of one data source of a graph (by the graph's id
// and the source's id) with sorting, filtering, widths, headers, number formats and extra value
// columns. The extra columns' ids are kept in the old documents' encoding and written in the new
// one.
//
// Old form: the common part with the version, 1 to 6 (afterwards 6); table origin (8 bytes);
// int32 graphid, sourceid, tablestart, columncount, rowcount, rowcolorder, sorttype, filtertype,
// filtercount; filterthreshold (version 6 a double, 2 to 5 a float, version 1 none: 70); text
// lnlist (versions 4 to 6); int32 mainwidth, subwidth; flags (versions 3 to 6 a DWORD, 1 and 2 a
// WORD); texts userxheader, useryheader (versions 3 to 6); int32 titlemode, titleheight,
// titlealign; texts mainformat, subformat, titleuser; border pen, grid pen, fill, x, y, header and
// title fonts; versions 5 and 6: int32 n, n DWORD extra ids, n texts extra names. The origin,
// mainwidth, subwidth and titleheight are stored at half resolution.
// XML keys after the common ones, in the order of SerializeXML; the last two are "extraid" (DWORD
// collection, the ids re-encoded) and "extraname" (text collection, items "int").

#include <cstdint>
#include <string>
#include <vector>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

// The new encoding of an old extra column id: the six high bits above the ten middle ones, or
// above the low sixteen when the middle ones are all set; ids whose six high bits are all set
// keep their low sixteen bits under sixteen set bits. 0xFFFFFFFF is invalid and stays.
inline constexpr uint32_t kInvalidExtraColumnId = 0xFFFFFFFF;
uint32_t ReencodeExtraColumnId(uint32_t id);

class CKTNumericTable : public CDrawObj {
  QX_DECLARE_SERIAL(CKTNumericTable)

 public:
  CKTNumericTable();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  // Storing tells the user "Invalid data." once for every invalid extra column id and writes it
  // as it is. The table keeps its ids in the old encoding.
  void SerializeXML(CKTAXMLArchive& ar) override;

  POINT m_tableorigin{};
  int32_t m_graphid = 0;
  int32_t m_sourceid = 0;
  int32_t m_tablestart = 0;
  int32_t m_columncount = 3;
  int32_t m_rowcount = 5;
  int32_t m_rowcolorder = 0;
  CKTPen m_borderPen;
  CKTPen m_gridPen;
  CKTFill m_fill;
  int32_t m_sorttype = 0;
  int32_t m_filtertype = 0;
  int32_t m_filtercount = 20;
  double m_filterthreshold = 70.0;
  std::u16string m_lnlist;
  int32_t m_mainwidth = 1000;
  int32_t m_subwidth = 1000;
  uint32_t m_flags = 1;
  int32_t m_titlemode = 1;
  int32_t m_titleheight = 500;
  int32_t m_titlealign = 1;
  std::u16string m_mainformat;
  std::u16string m_subformat;
  std::u16string m_titleuser;
  std::u16string m_userxheader;
  std::u16string m_useryheader;
  CKTFont m_xFont;
  CKTFont m_yFont;
  CKTFont m_headerFont;
  CKTFont m_titleFont;
  // One id and one name per extra column; the ids in the old encoding.
  std::vector<uint32_t> m_extraIds;
  std::vector<std::u16string> m_extraNames;
};
