/*
 * Reads a data source's cursor pair and each of its cursor lines from the old form, and moves both
 * through XML. CKTCurveCursor delegates to its two CKTCursor members and its two CKTLink members
 * in a fixed order. In XML each of them sits in its own named child element.
 */
#include "graphs/CKTCursor.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTCursor, CObject, VERSIONABLE_SCHEMA | 0)
QX_IMPLEMENT_SERIAL(CKTCurveCursor, CObject, VERSIONABLE_SCHEMA | 0)

void CKTCursor::Serialize(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 2, "CKTCursor");
  m_nInterpolation = ar.ReadLong();
  m_nScalar = ar.ReadLong();
  // Version 1 stores the real value as a float that is widened; version 2 stores it as a double.
  m_dReal = version == 1 ? ReadWidenedFloat(ar) : ar.ReadDouble();
  m_pen.Serialize(ar);
}

void CKTCursor::SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key) {
  CKTAXMLNodeScope node(ar, key);
  if (!node) return;
  ar.SerializeInt("interpolation", m_nInterpolation);
  ar.SerializeInt("scalar", m_nScalar);
  ar.SerializeDouble("real", m_dReal);
  m_pen.SerializeXML(ar, "pen", "color");
}

void CKTCurveCursor::Serialize(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 2, "CKTCurveCursor");
  // The stored switch is not kept: a loaded cursor never shows both lines.
  ar.ReadLong();
  m_bBoth = 0;
  m_nScroll = ar.ReadLong();
  m_cursor1.Serialize(ar);
  m_cursor2.Serialize(ar);
  m_link1.Serialize(ar);
  // A version 1 pair has no second link, so m_link2 keeps its current value.
  if (version == 2) m_link2.Serialize(ar);
}

void CKTCurveCursor::SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key) {
  CKTAXMLNodeScope node(ar, key);
  if (!node) return;
  // Unlike the old form, XML keeps the stored "both" switch.
  ar.SerializeInt("both", m_bBoth);
  ar.SerializeInt("scroll", m_nScroll);
  m_cursor1.SerializeXMLNode(ar, "cursor1");
  m_cursor2.SerializeXMLNode(ar, "cursor2");
  m_link1.SerializeXMLNode(ar, "curslink1");
  m_link2.SerializeXMLNode(ar, "curslink2");
}
