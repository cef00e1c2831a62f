#include "drawing/CDrawObj.h"

#include <optional>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"

QX_IMPLEMENT_SERIAL(CDrawObj, CObject, VERSIONABLE_SCHEMA | 0)

int32_t g_nObjectIdCounter = 0;

CDrawObj::CDrawObj() {
  // The counter wraps like the int32 it is instead of overflowing.
  g_nObjectIdCounter = static_cast<int32_t>(static_cast<uint32_t>(g_nObjectIdCounter) + 1u);
  m_nObjectId = g_nObjectIdCounter;
}

void CDrawObj::Serialize(CArchive& ar) {
  // Nested reads may carry another context (a measurement); only a document is taken.
  m_pDocument = DynamicDowncast<CKTDoc>(ar.GetDocument());
  m_nVersion = ar.ReadLong();
  RECT position;
  position.left = ar.ReadLong();
  position.top = ar.ReadLong();
  position.right = ar.ReadLong();
  position.bottom = ar.ReadLong();
  m_bLocked = ar.ReadWord();
  m_position = RECT{DoubledLength(position.left), DoubledLength(position.top), DoubledLength(position.right),
                    DoubledLength(position.bottom)};
}

void CDrawObj::SerializeXML(CKTAXMLArchive& ar) { SerializeCommonXML(ar, m_position); }

void CDrawObj::SerializeCommonXML(CKTAXMLArchive& ar, RECT& position) {
  // The only context any caller gives is the document being converted.
  if (!ar.IsStoring()) m_pDocument = static_cast<CKTDoc*>(ar.GetContext());
  ar.SerializeStruct("position", position);
  ar.SerializeInt("locked", m_bLocked);
}

void CDrawObj::RemapImageIds(const DrawObjIdMap&) {}
void CDrawObj::RemapWeightingIds(const DrawObjIdMap&) {}
void CDrawObj::RemapRefCurveIds(const DrawObjIdMap&) {}

void SerializeDrawObjXML(CKTAXMLArchive& ar, CDrawObj& obj) { obj.SerializeXML(ar); }

void RemapId(int32_t& reference, const DrawObjIdMap& ids) {
  if (const std::optional<int32_t> newId = ids.First(reference)) reference = *newId;
}

void RemapId(uint32_t& reference, const DrawObjIdMap& ids) {
  int32_t value = static_cast<int32_t>(reference);
  RemapId(value, ids);
  reference = static_cast<uint32_t>(value);
}
