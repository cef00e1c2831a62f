#pragma once
// A group of drawing objects on a page. Its members are read in the list form, legacy pictures
// among them replaced; the page conversion numbers the group and writes its members as rows of
// their own. The members belong to the load's object store like every other object.
//
// Old form after the common part (any version): the member list.
// XML key after the common ones: "group" int, the group number.

#include <cstdint>

#include "drawing/CDrawObj.h"
#include "drawing/CDrawObjList.h"

class CKTGroup : public CDrawObj {
  QX_DECLARE_SERIAL(CKTGroup)

 public:
  CKTGroup() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  // Each passes on to every member in list order; an object reached twice through nested groups
  // is remapped once.
  void RemapImageIds(const DrawObjIdMap& ids) override;
  void RemapWeightingIds(const DrawObjIdMap& ids) override;
  void RemapRefCurveIds(const DrawObjIdMap& ids) override;

  CDrawObjList m_members;
  // Given by the page conversion before the group is written.
  int32_t m_nGroupNumber = 0;
};
