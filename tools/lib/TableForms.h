#pragma once
// The old forms of the report tables as a page list holds them: class tag, the common part of
// every drawing object, then the table's own fields for the form's version. Lengths at half
// resolution, as stored; fields a version lacks are not written.
//
//   ArchiveWriter w;
//   MaskTableForm mask;
//   mask.version = 1;
//   mask.widths = {100, 200, 300};
//   WriteMaskTable(w, mask);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/ArchiveWriter.h"
#include "lib/StyleForms.h"

namespace qxtools {

// The first 22 bytes of every drawing object: version, position, locked.
struct DrawObjForm {
  int32_t version = 1;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t locked = 0;
};
void WriteDrawObj(ArchiveWriter& w, const DrawObjForm& form);

// What the mask and UNI 9614 tables store from the row height on.
struct TableDisplayForm {
  int32_t rowheight = 0;
  int32_t maxdisplay = 0;  // table versions 3 and 4
  int32_t tablestart = 0;
  int32_t titlemode = 1;
  int32_t titleheight = 500;
  int32_t titlealign = 1;
  std::u16string titleuser;
  PenForm borderPen, gridPen;
  FillForm fill;
  FontForm mainFont, headerFont, titleFont;
};

// The column widths: a count, then the widths. A stored count, when given, replaces the list's
// size (for counts that do not match what follows).
struct WidthsForm {
  std::vector<int32_t> widths;
  std::optional<int32_t> storedCount;
};

struct MaskTableForm {
  DrawObjForm common;
  int32_t version = 4;
  int32_t tableType = 0;  // versions 2 to 4
  int32_t originX = 0, originY = 0;
  uint32_t graphid = 0, sourceid = 0, columnflags = 9;
  WidthsForm widths{{500, 400, 400, 400, 400, 400, 400, 400}, {}};
  TableDisplayForm display;
};
void WriteMaskTable(ArchiveWriter& w, const MaskTableForm& form);

struct UNI9614TableForm {
  DrawObjForm common;
  int32_t version = 4;
  int32_t measureid = -1, selectmode = -1, enablemask = 0, npeak = 5;
  double threshold = 0.0, timemask = 60.0;
  int32_t displayorder = 0, decimal = 3;
  int32_t displaymms2 = 0, excludemasked = 0;  // version 4
  int32_t originX = 0, originY = 0;
  uint32_t columnflags = 9;
  WidthsForm widths{{1000, 800, 800}, {}};
  TableDisplayForm display;
};
void WriteUNI9614Table(ArchiveWriter& w, const UNI9614TableForm& form);

}  // namespace qxtools
