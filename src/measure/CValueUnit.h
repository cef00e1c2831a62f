#pragma once
// A value unit: one scalar item of a measure block's records, or the unit of a channel's spectrum
// items. Its storage kind decides the item's size in a record, its valueid the kind of value,
// weighting, detector and item count.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/CObject.h"

class CKTAXMLArchive;

class CValueUnit : public CObject {
  QX_DECLARE_SERIAL(CValueUnit)

 public:
  // Storage kinds given meaning by the layout.
  enum Storage : int32_t { kInteger = 2, kFloat = 3, kPackedFloat = 9, kTime32 = 10, kBytes = 11, kWords = 12 };
  // Value kinds (valueid byte 0).
  enum ValueKind : uint8_t { kBandValue = 7, kStatusValue = 8, kRecordTime = 9, kRecordTime2 = 20 };
  // Where an item lies: a block's own value unit, or a channel's spectrum bin or value unit.
  enum class Place { Block, Channel };

  CValueUnit() = default;
  CValueUnit(const CValueUnit&) = default;
  CValueUnit& operator=(const CValueUnit&) = default;

  // Old form, versions 0 to 2; a later version raises badIndex. Version 1 marks the measurement
  // being read as one of old units.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Whether the unit text names the same unit as the given one, without regard to case and with
  // the equivalent spellings of one unit.
  bool IsSameUnit(std::u16string_view text) const;
  // Bytes of one item in a record; kind 10 takes 8 bytes among a block's units in the new layout.
  int64_t ItemSize(Place place, bool oldLayout) const;

  uint8_t GetKind() const { return valueid[0]; }
  void SetKind(uint8_t kind) { valueid[0] = kind; }

  std::u16string valuename;
  std::u16string unitname;
  int32_t storage = kFloat;
  int32_t offset = 0;
  uint32_t flags = 0;
  double realvalue = 0.0;
  int32_t intvalue = 0;
  // Value kind, weighting code, detector code, item count.
  std::array<uint8_t, 4> valueid{};
};

// "valuearray" with one "valuenode" per unit.
class CValueArray : public std::vector<CValueUnit*> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);
};
