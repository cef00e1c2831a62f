#pragma once
// A weighting curve: a list of points, read from a stream of the old document's "Weight" storage
// or from an old curve file ("qxg", "cwg"), written as XML (a QX_Weight row, or a "wgtx" curve
// file).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/KTRecords.h"
#include "classlib/ByteSource.h"
#include "classlib/CObject.h"
#include "document/CurveStorage.h"

class CKTAXMLArchive;

class CWeightCurve : public CObject {
 public:
  static constexpr std::u16string_view kStorageName = u"Weight";
  // What the conversion log calls one.
  static constexpr std::u16string_view kKindName = u"weighting curve";
  // The bytes of "QXGT", read little-endian.
  static constexpr int32_t kMagic = 0x54475851;
  // Version 1 holds one value per band from band -1 to band 49.
  static constexpr int kVersion1Points = 51;

  explicit CWeightCurve(std::u16string sourceName = {}) : m_strSourceName(std::move(sourceName)) {}

  // Reads the old form over the source; false, whatever the error, when it cannot be read, with
  // the error in *failure.
  bool LoadFromStream(platform::ByteSource& source, std::u16string* failure = nullptr);
  // The old form, versions 1 and 2: a wrong magic raises badIndex, another version badSchema.
  void ReadOldFormat(CArchive& ar);
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  std::u16string m_strSourceName;
  std::u16string m_strName;
  std::u16string m_strAbbrev;
  // 1 for a version-1 curve, as stored in version 2.
  uint32_t m_dwFlag = 0;
  std::vector<KT_FPOINT> m_arrPoints;
};

class CWeightArray : public CTypedCurveArray<CWeightCurve> {};
