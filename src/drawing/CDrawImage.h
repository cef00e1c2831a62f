#pragma once
// Pictures on a page: CDrawImage refers to one of the document's pictures by its id (the old
// picture id, which the picture step replaces by the new row id). CDrawMetaFile and CDrawDIB are
// the legacy picture objects of older files: they are only read, and loading a list replaces each
// of them by a CDrawImage.
//
// Old forms after the common part:
//   CDrawImage     versions 1, 2: version 2 only int32 flags; int32 image id
//   CDrawMetaFile  version 1: uint16 (ignored); int32 image id
//   CDrawDIB       version 1: int32 image id
// XML keys after the common ones: CDrawImage "flags" DWORD, "id" DWORD; the legacy classes none.

#include <cstdint>

#include "drawing/CDrawObj.h"

class CObjectStore;

class CDrawImage : public CDrawObj {
  QX_DECLARE_SERIAL(CDrawImage)

 public:
  CDrawImage() = default;

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  void RemapImageIds(const DrawObjIdMap& ids) override;
  // Nothing to release: the picture's bytes stay with the document.
  virtual void ReleasePicture() {}

  int32_t m_nImageId = 0;
  int32_t m_nFlags = 0;
};

// What the legacy picture classes share; the list loading replaces every object of this kind.
class CDrawLegacyPicture : public CDrawObj {
  QX_DECLARE_DYNAMIC(CDrawLegacyPicture)

 public:
  void RemapImageIds(const DrawObjIdMap& ids) override;
  virtual void ReleasePicture() {}
  // The picture that replaces this one in a list: made in the store, with a new object id, this
  // object's document and image id, and its position with left/right and top/bottom in order.
  CDrawImage* MakeReplacement(CObjectStore& store) const;

  int32_t m_nImageId = 0;

 protected:
  CDrawLegacyPicture() = default;
  // The common part, which must be of version 1.
  void SerializeVersion1(CArchive& ar);
};

class CDrawMetaFile : public CDrawLegacyPicture {
  QX_DECLARE_SERIAL(CDrawMetaFile)

 public:
  CDrawMetaFile() = default;
  void Serialize(CArchive& ar) override;
};

class CDrawDIB : public CDrawLegacyPicture {
  QX_DECLARE_SERIAL(CDrawDIB)

 public:
  CDrawDIB() = default;
  void Serialize(CArchive& ar) override;
};
