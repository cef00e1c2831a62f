#pragma once
// The old forms of drawing objects as the page lists of an old document hold them, field by field;
// lengths at half resolution, as stored. Each writer writes the object's class tag, the common
// part and the object's own data; a group's members follow its start, written by the caller.
//
//   ArchiveWriter w;
//   w.Count(2);                                  // a list of two objects
//   RectForm rect;
//   rect.common.position = {10, 10, 60, 40};
//   WriteRect(w, rect);
//   WriteGroupStart(w, DrawObjForm{}, 1);        // a group of one member
//   WriteText(w, TextForm{});

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/ArchiveWriter.h"
#include "lib/StyleForms.h"

namespace qxtools {

struct HalfRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The common part of every drawing object.
struct DrawObjForm {
  int32_t version = 1;
  HalfRect position;
  uint16_t locked = 0;
};
// The common part alone, without a class tag.
void WriteDrawObjCommon(ArchiveWriter& w, const DrawObjForm& form);

struct RectForm {
  DrawObjForm common;
  uint16_t shape = 0;
  int32_t roundnessX = 200, roundnessY = 200;
  PenForm pen;
  FillForm fill;
};
void WriteRect(ArchiveWriter& w, const RectForm& form);

struct LineForm {
  DrawObjForm common;  // version 1 or 2
  int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
  int32_t flags = 0;  // version 2: the terminator data follows as the flags ask
  int32_t fromLength = 50, fromSymbolIndex = 8;
  std::u16string fromSymbolSet;
  int32_t toLength = 50, toSymbolIndex = 8;
  std::u16string toSymbolSet;
  PenForm pen;
};
void WriteLine(ArchiveWriter& w, const LineForm& form);

struct ImageForm {
  DrawObjForm common;  // version 1, or 2 with flags
  int32_t flags = 0;
  int32_t imageId = 0;
};
void WriteImage(ArchiveWriter& w, const ImageForm& form);
// The legacy pictures that loading replaces by pictures.
void WriteMetaFile(ArchiveWriter& w, const DrawObjForm& common, int32_t imageId);
void WriteDib(ArchiveWriter& w, const DrawObjForm& common, int32_t imageId);

struct TextForm {
  DrawObjForm common;
  FontForm font;
  uint16_t align = 0;
  std::u16string text;
};
void WriteText(ArchiveWriter& w, const TextForm& form);

struct PolyForm {
  DrawObjForm common;
  std::vector<std::array<int32_t, 2>> points;
  uint16_t ignored = 0;
  PenForm pen;
  FillForm fill;
};
void WritePoly(ArchiveWriter& w, const PolyForm& form);

// An OLE object whose item is the null object (items are written by their own writer).
void WriteOleObjWithoutItem(ArchiveWriter& w, const DrawObjForm& common, int32_t cx, int32_t cy);

// The class tag and common part of a group and its member count; the members follow.
void WriteGroupStart(ArchiveWriter& w, const DrawObjForm& common, uint64_t memberCount);

struct HyperLinkForm {
  TextForm text;
  int32_t ignored = 0;
  int32_t linkMode = 0;
  std::u16string linkText, linkString;
  int32_t value = 0;
  uint32_t unvisited = 0xFF0000, visited = 0x800080;
  std::u16string linkPostfix;
};
void WriteHyperLink(ArchiveWriter& w, const HyperLinkForm& form);

// A value text: its text part, its own version (1 to 9) and the fields that version stores.
struct ValueForm {
  TextForm text{{}, {}, 0, u"$"};
  int32_t version = 9;
  int32_t group = 0, calcValue = 0, reference = 0, measureId = 0, graphId = 0, sourceId = 0;
  int32_t channel = 0, value = 0, spectrum = 1;  // from version 2
  std::u16string miscName;                       // from version 4
  int32_t miscId = 0;
  std::u16string postfix;  // from version 3
  int32_t numberFormat = 0, decimals = 1, layoutMode = 0;
  std::array<int32_t, 3> tabPositions{}, tabAligns{};
  int32_t sourceUnit = 8, destUnit = -1;                       // from version 6
  float refValue = 1.0f, multFactor = 1.0f, divFactor = 1.0f;  // doubles in version 9
  int32_t dropped = 0;                                         // version 7
  uint32_t flags = 0;                                          // versions 8 and 9
};
void WriteValue(ArchiveWriter& w, const ValueForm& form);

// A signal of object version 1 to 5.
struct SignalForm {
  DrawObjForm common{5, {}, 0};
  int32_t offsetX = 125, offsetY = 125;
  int32_t graphId = 0, sourceId = 0, axisPos1 = 0, axisPos2 = 0;  // axis position 2 from version 2
  uint32_t packedDelta = 0;                                       // versions 3 and 4
  double deltaLn = 0.0;                                           // version 5
  int32_t deltaSelect = 0;                                        // version 5
  int32_t handle = 1, freeSignal = 1, connection = 2, arrowLength = 75, fillWhite = 0, signalType = 0;
  int32_t includeAxis = 1, align = 0;
  std::u16string text;
  int32_t pictureId = 0, pictureCx = 500, pictureCy = 500, frameOver = 0;
  FontForm font;
  PenForm borderPen, connectionPen;
  FillForm fill;
};
void WriteSignal(ArchiveWriter& w, const SignalForm& form);

// Page lists of kSamplePageCount pages holding every kind of object of this library:
// page 0 (the global layer): a text, a group nested two deep, an OLE object;
// page 1, list A: value texts of group 1 with calculated values 8, 3 and 0, a group nested two
// deep holding an OLE object, a hyperlink, a signal and a legacy picture (image id 6); list B: an
// OLE object, a group and a rectangle;
// page 2, list A: a group nested two deep around a text; list B empty.
inline constexpr uint16_t kSamplePageCount = 2;
void WriteSamplePageLists(ArchiveWriter& w);

}  // namespace qxtools
