/*
 * Holds a colour scale's items and placement and moves them along three paths: the owner's inline
 * old form through ReadValues, the scale's own old form through Serialize, and a named XML child
 * element through SerializeXMLNode. ReadNumber chooses how each old form's numbers are read. Each
 * item's XML structure goes through the struct-node class, which maps field 0 to the level and
 * field 1 to the colour.
 */
#include "graphs/CKTColorScale.h"

#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/CKTAXMLDataNode.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "classlib/CException.h"
#include "graphs/GraphValues.h"

namespace {

// The Doubles case falls out of the switch into the final ReadDouble.
double ReadNumber(CArchive& ar, CKTColorScale::Numbers numbers) {
  switch (numbers) {
    case CKTColorScale::Numbers::ExactFloats: return static_cast<double>(ar.ReadFloat());
    case CKTColorScale::Numbers::WidenedFloats: return ReadWidenedFloat(ar);
    case CKTColorScale::Numbers::Doubles: break;
  }
  return ar.ReadDouble();
}

// Child elements of the element: what a scale size read from XML can at most stand for.
size_t ChildCount(const XMLNode* element) {
  size_t count = 0;
  // A null element yields zero children, so any positive size read from it is refused.
  for (const XMLNode* child = element ? element->first_node() : nullptr; child; child = child->next_sibling()) {
    ++count;
  }
  return count;
}

}  // namespace

int CKTAXMLStructNode_CKTColorScaleItem::GetFieldCount() const { return 2; }

std::string_view CKTAXMLStructNode_CKTColorScaleItem::GetFieldName(int field) const {
  // Any field other than 0 or 1 throws, in keeping with the field count of two.
  if (field < 0 || field > 1) throw CInvalidArgException();
  return field == 0 ? "level" : "color";
}

// Any field other than 0 is taken as the colour.
std::u16string CKTAXMLStructNode_CKTColorScaleItem::FieldToText(int field) const {
  if (field == 0) return CKTAXMLDataNode_double({}, m_record.level).ToText();
  return CKTAXMLDataNode_COLORREF({}, m_record.color).ToText();
}

void CKTAXMLStructNode_CKTColorScaleItem::FieldFromText(int field, std::u16string_view text) const {
  if (field == 0) {
    CKTAXMLDataNode_double({}, m_record.level).FromText(text);
  } else {
    CKTAXMLDataNode_COLORREF({}, m_record.color).FromText(text);
  }
}

// A new scale runs from black at level 0 to white at level 1.
CKTColorScale::CKTColorScale() : m_items{{0.0, RGB(0, 0, 0)}, {1.0, RGB(255, 255, 255)}} {}

void CKTColorScale::Serialize(CArchive& ar) {
  // Only version 1 is accepted, and its numbers are floats converted exactly.
  ReadVersion(ar, 1, 1, "CKTColorScale");
  ReadValues(ar, Numbers::ExactFloats);
}

void CKTColorScale::ReadValues(CArchive& ar, Numbers numbers) {
  m_dStart = ReadNumber(ar, numbers);
  m_dStop = ReadNumber(ar, numbers);
  // Each item is a level of 8 bytes for doubles or 4 for floats, plus 4 for the colour. That makes
  // 12 or 8 bytes, and the count read next is checked against this size.
  const uint64_t itemBytes = (numbers == Numbers::Doubles ? 8 : 4) + 4;
  m_items.resize(ar.CheckedCount(ar.ReadLong(), itemBytes));
  for (CKTColorScaleItem& item : m_items) {
    item.level = ReadNumber(ar, numbers);
    ar >> item.color;
  }
}

void CKTColorScale::SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key) {
  CKTAXMLNodeScope node(ar, key);
  if (!node || !node->GetElement()) return;
  ar.SerializeDouble("scalestart", m_dStart);
  ar.SerializeDouble("scalestop", m_dStop);
  ar.SerializeInt("scalelength", m_nLength);
  ar.SerializeInt("scaleposition", m_nPosition);
  ar.SerializeInt("scalethickness", m_nThickness);
  ar.SerializeInt("scaleoffset", m_nOffset);
  int32_t size = static_cast<int32_t>(m_items.size());
  ar.SerializeInt("scalesize", size);
  // On load the stored size decides how many items follow, and it replaces the current list.
  if (!ar.IsStoring()) {
    // Each item is an element of the scale's own, so the size can stand for no more than those.
    if (size < 0 || static_cast<size_t>(size) > ChildCount(node->GetElement())) throw CInvalidArgException();
    m_items.resize(static_cast<size_t>(size));
  }
  for (size_t i = 0; i < m_items.size(); ++i) {
    const std::string name = "scaleitem" + std::to_string(i);
    ar.SerializeStruct(CKTAXMLStructNode_CKTColorScaleItem(name, m_items[i]));
  }
}
