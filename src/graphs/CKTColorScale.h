#pragma once
// The colour scale of the colour-mapped graphs (contour map, sonogram, OpenGL graph, waterfall):
// the items, each a level and its colour, in order, and where the scale is drawn. Each owner holds
// one by value and reads its members inside its own old form (ReadValues), in the number form of
// its version; the scale's own old form (Serialize) is read by no owner.
//
// Own old form: int32 version 1; float start, float stop (converted exactly); int32 count; count
// times float level (exactly) and DWORD colour.
// XML form: a child element named by the owner holding "scalestart", "scalestop" double,
// "scalelength", "scaleposition", "scalethickness", "scaleoffset", "scalesize" int, then one
// structure "scaleitem0", "scaleitem1", ... per item.

#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/CKTAXMLStructNode.h"
#include "classlib/CObject.h"
#include "classlib/ColorRef.h"

class CKTAXMLArchive;

struct CKTColorScaleItem {
  double level = 0.0;
  COLORREF color{};
};

// An item written in full: "level" as a double's bytes, "color" as "red,green,blue".
QX_XML_STRUCT_NODE(CKTAXMLStructNode_CKTColorScaleItem, CKTColorScaleItem);

class CKTColorScale : public CObject {
 public:
  // How an old form stores the scale's numbers.
  enum class Numbers {
    ExactFloats,    // 4-byte floats converted exactly
    WidenedFloats,  // 4-byte floats widened to 7 significant digits
    Doubles,
  };

  CKTColorScale();

  // The own old form.
  void Serialize(CArchive& ar) override;
  // What the owners store inline: start, stop, the item count and the items. A negative count is
  // an invalid argument.
  void ReadValues(CArchive& ar, Numbers numbers);
  // Nothing happens when the element cannot be opened.
  void SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key);

  std::vector<CKTColorScaleItem> m_items;
  double m_dStart = 0.0;
  double m_dStop = 100.0;
  int32_t m_nLength = 100;
  int32_t m_nPosition = 2;
  int32_t m_nThickness = 200;
  int32_t m_nOffset = 200;
};
