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
#include "lib/DrawingForms.h"
#include "lib/StyleForms.h"

namespace qxtools {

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

struct LespTableForm {
  DrawObjForm common;
  int32_t version = 3;
  int32_t originX = 0, originY = 0;
  uint32_t id = 0, flags = 0, columnflags = 0xFF;
  WidthsForm widths{{1250, 350, 350, 350, 350, 350, 350, 350, 700}, {}};
  int32_t rowheight = 0;
  PenForm borderPen, gridPen;
  FillForm fill;
  FontForm mainFont, headerFont;
  std::u16string jobdescription;  // versions 2 and 3
};
void WriteLespTable(ArchiveWriter& w, const LespTableForm& form);

// One chosen result item of a compare table, inline.
struct CompareItemForm {
  int32_t version = 1;
  int32_t section = 0, channel = 0, item = 0;
  std::u16string username, name;
  uint32_t id = 0, flags = 0;
  int32_t spareA = -1, spareB = -1;  // version 1
  double factor = 1.0;               // version 1
};
void WriteCompareItem(ArchiveWriter& w, const CompareItemForm& form);

// Versions 1 and 2 store the same fields. One count stands for the items and the widths: the
// number of items unless a stored count is given; the widths must match it.
struct CompareTableForm {
  DrawObjForm common;
  int32_t version = 2;
  int32_t originX = 0, originY = 0;
  uint32_t measureid = 0;
  int32_t allother = 1;
  std::vector<CompareItemForm> items;
  std::optional<int32_t> storedCount;
  std::vector<int32_t> widths;
  std::vector<uint32_t> othermis;  // only when allother is 0, with its own count
  int32_t numformat = 0, decimals = 1, rowheight = 0, tablestart = 0, titlemode = 0;
  int32_t titleheight = 250, titlealign = 1;
  std::u16string titleuser;
  PenForm borderPen, gridPen;
  FillForm fill;
  FontForm mainFont, headerFont, titleFont;
};
void WriteCompareTable(ArchiveWriter& w, const CompareTableForm& form);

// The numeric table's version is that of its common part.
struct NumericTableForm {
  DrawObjForm common{6, {}, 0};
  int32_t originX = 0, originY = 0;
  int32_t graphid = 0, sourceid = 0, tablestart = 0, columncount = 3, rowcount = 5, rowcolorder = 0;
  int32_t sorttype = 0, filtertype = 0, filtercount = 20;
  double filterthreshold = 70.0;  // version 6 a double, 2 to 5 a float, version 1 none
  std::u16string lnlist;          // versions 4 to 6
  int32_t mainwidth = 500, subwidth = 500;
  uint32_t flags = 1;                       // versions 3 to 6 a DWORD, 1 and 2 a WORD
  std::u16string userxheader, useryheader;  // versions 3 to 6
  int32_t titlemode = 1, titleheight = 250, titlealign = 1;
  std::u16string mainformat, subformat, titleuser;
  PenForm borderPen, gridPen;
  FillForm fill;
  FontForm xFont, yFont, headerFont, titleFont;
  // Versions 5 and 6: one count, the ids, then the names. A stored count, when given, replaces
  // the number of ids.
  std::vector<uint32_t> extraIds;
  std::vector<std::u16string> extraNames;
  std::optional<int32_t> storedExtraCount;
};
void WriteNumericTable(ArchiveWriter& w, const NumericTableForm& form);

// The spectrum table's version is that of its common part.
struct SpectrumTableForm {
  DrawObjForm common{3, {}, 0};
  int32_t id = 0, channel = 0, value = 0, spectrum = 0;
  // Versions 2 and 3, each list with its own count.
  std::vector<uint32_t> extraIds;
  std::vector<std::u16string> extraNames;
  int32_t headerwidth = 500, cellwidth = 200, rowheight1 = 250, rowheight2 = 250;
  int32_t headerheight = 300, cellheight = 200, colwidth1 = 500, colwidth2 = 500;
  uint32_t flags = 1;
  std::u16string userxheader, useryheader;
  int32_t titlemode = 0, titleheight = 250, titlealign = 1;
  std::u16string mainformat = u"%g", subformat = u"%.1f", titleuser;
  PenForm borderPen, gridPen;
  FillForm fill;
  FontForm mainFont, headerFont, titleFont;
};
void WriteSpectrumTable(ArchiveWriter& w, const SpectrumTableForm& form);

// The report tables of the sample document, one after another as a page list holds them: every
// kind in its oldest stored version, then in its newest. The list's count is the caller's.
inline constexpr uint32_t kSampleTableCount = 12;
void WriteSampleTables(ArchiveWriter& w);

}  // namespace qxtools
