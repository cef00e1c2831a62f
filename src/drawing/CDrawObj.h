#pragma once
// Base of every object that lies on a page of an old document: its rectangle, its version, its
// sequential object id, its lock and its page. Old files hold the rectangle at half resolution;
// it is doubled on loading. Each object is written to the new document as one object row whose
// type column is GetObjectType and whose blob is its XML text (SerializeDrawObjXML).
//
// Old form of the common part, the first 22 bytes of every drawing object's data:
//   int32 version, 4 x int32 position (left, top, right, bottom), uint16 locked.
// XML form: "position" (RECT) and "locked" (int) lead every object's keys.

#include <cstdint>

#include "archive/WindowsRecords.h"
#include "classlib/CObject.h"
#include "drawing/DrawObjIdMap.h"

class CArchive;
class CKTAXMLArchive;
class CKTDoc;

// Numbers every drawing object in construction order; the document's reset sets it back to 0, so
// the objects of one document are numbered 1, 2, 3, ...
extern int32_t g_nObjectIdCounter;

class CDrawObj : public CObject {
  QX_DECLARE_SERIAL(CDrawObj)

 public:
  CDrawObj();

  // Loads the common part; subclasses read theirs after it.
  void Serialize(CArchive& ar) override;
  virtual int32_t GetObjectType() const { return -1; }
  virtual void SetObjectPage(int32_t page) { m_nPage = page; }
  // Exchanges the common keys in the element the caller has opened.
  virtual void SerializeXML(CKTAXMLArchive& ar);
  virtual void RemapImageIds(const DrawObjIdMap& ids);
  virtual void RemapWeightingIds(const DrawObjIdMap& ids);
  virtual void RemapRefCurveIds(const DrawObjIdMap& ids);

  // The rectangle on the page, at the new format's resolution.
  RECT m_position{};
  // The document that loaded the object; not owned.
  CKTDoc* m_pDocument = nullptr;
  int32_t m_nVersion = 1;
  int32_t m_nObjectId = 0;
  int32_t m_bLocked = 0;
  // 0 the global layer, n the n-th page.
  int32_t m_nPage = 0;

 protected:
  CDrawObj(const CDrawObj&) = default;
  CDrawObj& operator=(const CDrawObj&) = default;

  // The common keys with the given rectangle in place of the object's own.
  void SerializeCommonXML(CKTAXMLArchive& ar, RECT& position);
};

// The exchange handed to ObjectToXMLText for one object row.
void SerializeDrawObjXML(CKTAXMLArchive& ar, CDrawObj& obj);

// Replaces the reference by the new id beside the first old id equal to it; a reference equal to
// no old id stays. CInvalidArgException when the new ids have no entry at that position.
void RemapId(int32_t& reference, const DrawObjIdMap& ids);
// The same for a reference kept as a DWORD: it is compared as the int32 of its bits.
void RemapId(uint32_t& reference, const DrawObjIdMap& ids);
