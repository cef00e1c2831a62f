/*
 * Reads and writes a hyperlink as a text followed by its link fields, in both the binary and the
 * XML form.
 */
#include "drawing/CKTHyperLink.h"

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "drawing/DrawObjTypes.h"

QX_IMPLEMENT_SERIAL(CKTHyperLink, CDrawText, VERSIONABLE_SCHEMA | 0)

void CKTHyperLink::Serialize(CArchive& ar) {
  CDrawText::Serialize(ar);
  // A stored int32 that is read only to keep the stream in step.
  ar.ReadLong();
  m_nLinkMode = ar.ReadLong();
  m_strLinkText = ar.ReadString();
  m_strLinkString = ar.ReadString();
  m_nValue = ar.ReadLong();
  // The colours are stored as DWORDs and cast unchanged to COLORREF.
  m_crUnvisited = static_cast<COLORREF>(ar.ReadDWord());
  m_crVisited = static_cast<COLORREF>(ar.ReadDWord());
  m_strLinkPostfix = ar.ReadString();
}

int32_t CKTHyperLink::GetObjectType() const { return DrawObjType::kHyperLink; }

void CKTHyperLink::SerializeXML(CKTAXMLArchive& ar) {
  // The text's keys, including its halved angle, come first, and the link keys follow them.
  CDrawText::SerializeXML(ar);
  ar.SerializeInt("linkmode", m_nLinkMode);
  ar.SerializeText("linktext", m_strLinkText);
  ar.SerializeText("linkstring", m_strLinkString);
  ar.SerializeInt("value", m_nValue);
  ar.SerializeColor("unvisited", m_crUnvisited);
  ar.SerializeColor("visited", m_crVisited);
  ar.SerializeText("linkpostfix", m_strLinkPostfix);
}
