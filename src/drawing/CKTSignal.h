#pragma once
// A signal: a callout attached to a point of a graph's data source, drawn as a framed text or
// picture with a connection line. Loading brings the old versions 1 to 4 up to version 5.
//
// Old form after the common part (object versions 1 to 5):
//   POINT offset (doubled); graph id, source id, axis position 1; axis position 2 (from version 2,
//   else equal to position 1); the delta (versions 3-4 one packed int32: select in the low word,
//   ln x 100 in the high word; version 5 double ln, then int32 select); handle (uint16, version 5
//   int32); uint16 free signal; connection; arrow length (doubled); fill white (uint16, version 5
//   int32); signal type; include axis (uint16, version 5 int32); align; text; picture id; SIZE
//   picture size; frame over (doubled); then font, border pen, connection pen and fill.
// XML keys after the common ones: see SerializeXML.

#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

class CKTSignal : public CDrawObj {
  QX_DECLARE_SERIAL(CKTSignal)

 public:
  static constexpr int32_t kCurrentVersion = 5;

  CKTSignal();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  void RemapImageIds(const DrawObjIdMap& ids) override;

  POINT m_offset{250, 250};
  uint32_t m_dwGraphId = 0;
  uint32_t m_dwSourceId = 0;
  int32_t m_nAxisPos1 = 0;
  int32_t m_nAxisPos2 = 0;
  int32_t m_nDeltaSelect = 0;
  double m_dDeltaLn = 0.0;
  int32_t m_nConnection = 2;
  int32_t m_nHandle = 1;
  uint16_t m_wFreeSignal = 1;
  CKTPen m_borderPen;
  CKTPen m_connectionPen;
  CKTFill m_fill;
  int32_t m_nSignalType = 0;
  uint32_t m_dwAlign = 0;
  std::u16string m_strText;
  CKTFont m_font;
  uint32_t m_dwPictureId = 0;
  SIZE m_pictureSize{500, 500};
  int32_t m_bIncludeAxis = 1;
  int32_t m_nArrowLength = 150;
  int32_t m_bFillWhite = 0;
  int32_t m_bFrameOver = 0;
};
