#pragma once
// An event marker: the name and colour of one bit of a measurement's event flags. Markers are made
// from the misc values with ids -32 to -1 when a measurement loads.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/WindowsRecords.h"
#include "classlib/CObject.h"

class CKTAXMLArchive;

class CKTMarker : public CObject {
  QX_DECLARE_DYNAMIC(CKTMarker)

 public:
  CKTMarker() = default;
  CKTMarker(int32_t bitNumber, std::u16string markerName, COLORREF markerColor)
      : bit(bitNumber), name(std::move(markerName)), color(markerColor) {}
  CKTMarker(const CKTMarker&) = default;
  CKTMarker& operator=(const CKTMarker&) = default;

  // Markers have no old form of their own.
  void Serialize(CArchive&) override {}
  virtual void SerializeXML(CKTAXMLArchive& ar);

  int32_t bit = 0;
  std::u16string name;
  COLORREF color{};
};

// "markerarray" with one "n" per marker.
class CKTMarkerArray : public std::vector<CKTMarker> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);
};
