#pragma once
// The UNI 9614 table of a report page: the vibration evaluation of one measurement (peak count,
// threshold, time mask, display order and unit), with the display settings it shares with the
// mask table. Its three columns are written as eight width slots.
//
// Old form after the common part: int32 version 1 to 4; int32 measureid, selectmode, enablemask,
// npeak; double threshold, timemask; int32 displayorder, decimal; version 4 only int32
// displaymms2, excludemasked (else 0); table origin (8 bytes); DWORD columnflags; the column
// widths; the display from the row height on (maxdisplay from version 3). Nothing of its own is
// stored at half resolution.
// XML keys after the common ones: "measureid", "selectmode", "enablemask", "npeak" int;
// "threshold", "timemask" double; "displayorder", "decimal", "displaymms2", "excludemasked" int;
// "tableorigin" POINT; "columnflags" DWORD; "columnwidth0" to "columnwidth7" int; "rowheight",
// "maxdisplay" int; then the layout's keys from "tablestart" on.

#include <cstddef>
#include <cstdint>

#include "drawing/CDrawObj.h"
#include "drawing/CKTTableLayout.h"

class CKTUNI9614Table : public CDrawObj {
  QX_DECLARE_SERIAL(CKTUNI9614Table)

 public:
  // The width slots of the XML form; a slot beyond the width list holds 0.
  static constexpr size_t kWidthSlots = 8;

  CKTUNI9614Table();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  virtual void SetDefaults();
  virtual size_t GetColumnCount() const;

  // The measurement's number in the document.
  int32_t m_measureid = -1;
  int32_t m_selectmode = -1;
  int32_t m_enablemask = 0;
  int32_t m_npeak = 5;
  double m_threshold = 0.0;
  double m_timemask = 60.0;
  int32_t m_displayorder = 0;
  int32_t m_decimal = 3;
  int32_t m_excludemasked = 0;
  int32_t m_displaymms2 = 0;
  CKTTableLayout m_layout;
};
