#pragma once
// The document's view settings: grid, snapping, selection handles, measuring unit and scale, the
// last page and view rectangle, the first page number. Old documents keep them in the stream
// "ViewOption" as an archive of their own; the new document gets their XML text.

#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"
#include "classlib/CObject.h"

class CKTAXMLArchive;

class CViewOption : public CObject {
  QX_DECLARE_SERIAL(CViewOption)

 public:
  CViewOption() = default;

  // Old form, versions 0 to 3; a later version raises badIndex, a short view rectangle
  // endOfFile. Nothing changes unless the whole form was read.
  void Serialize(CArchive& ar) override;
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  int32_t m_bGrid = 0;
  COLORREF m_crGridColor{};
  int32_t m_nHandleSize = 3;
  int32_t m_bSnapToGrid = 0;
  int32_t m_nSpareA = 0;
  SIZE m_szGridSize{100, 100};
  int32_t m_nSelMove = 50;
  int32_t m_nSpareB = 100;
  int32_t m_nSpareC = 50;
  int32_t m_nUnit = 0;
  std::u16string m_strName;
  std::u16string m_strUserAbbrev;
  double m_dUserFactor = 50000.0;
  int32_t m_nLastPage = 1;
  // The old form has no first page number; the conversion sets it from the document's.
  int32_t m_nFirstPageNumber = 1;
  int32_t m_nSpareD = 0;
  int32_t m_nSpareE = 0;
  RECT m_rcLastViewRect{};
};
