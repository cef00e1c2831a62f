#pragma once
// The mask table of a report page: the values of one data source of a graph (by the graph's id
// and the source's id), with the display settings it shares with the UNI 9614 table.
//
// Old form after the common part: int32 version 1 to 4; int32 table type (versions 2 to 4, else
// 0); table origin (8 bytes); DWORD graphid, sourceid, columnflags; the column widths; the display
// from the row height on (maxdisplay from version 3). The origin, row height, title height and the
// first GetColumnCount widths are stored at half resolution.
// XML keys after the common ones: "tableorigin" POINT; "graphid", "sourceid", "columnflags" DWORD;
// "columnwidth" int collection; "rowheight", "maxdisplay", "tablestype" int; then the layout's keys
// from "tablestart" on.

#include <cstddef>
#include <cstdint>

#include "drawing/CDrawObj.h"
#include "drawing/CKTTableLayout.h"

class CKTMaskTable : public CDrawObj {
  QX_DECLARE_SERIAL(CKTMaskTable)

 public:
  CKTMaskTable();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  virtual void SetDefaults();
  // 8 columns, 7 for a table type other than 0.
  virtual size_t GetColumnCount() const;

  int32_t m_tablestype = 0;
  uint32_t m_graphid = 0;
  uint32_t m_sourceid = 0;
  CKTTableLayout m_layout;
};
