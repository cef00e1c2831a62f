#pragma once
// A reference curve set: one or more named curves over a common axis, read from a stream of the
// old document's "RefCurve" storage or from an old curve file ("crw"), written as XML (a
// QX_RefCurve row, or a "refx" curve file).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/ByteSource.h"
#include "classlib/CObject.h"
#include "document/CurveStorage.h"

class CKTAXMLArchive;

class CRefCurve : public CObject {
 public:
  static constexpr std::u16string_view kStorageName = u"RefCurve";
  // What the conversion log calls one.
  static constexpr std::u16string_view kKindName = u"reference curve";
  // The bytes of "RCRC", read little-endian.
  static constexpr int32_t kMagic = 0x43524352;

  explicit CRefCurve(std::u16string sourceName = {}) : m_strSourceName(std::move(sourceName)) {}

  // Reads the old form over the source; false, whatever the error, when it cannot be read, with
  // the error in *failure.
  bool LoadFromStream(platform::ByteSource& source, std::u16string* failure = nullptr);
  // The old form, versions 1 to 4: a wrong magic raises badIndex, another version or a curve of
  // gaps only badSchema. Versions 1 to 3 turn the axis into band numbers and fill the gaps.
  void ReadOldFormat(CArchive& ar);
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // The band number of a frequency in steps of 1/8: 30 at 1 kHz, three per doubling; -10 for a
  // frequency that is not positive.
  static double BandNumber(double frequency);

  std::u16string m_strSourceName;
  std::u16string m_strName;
  std::u16string m_strAbbrev;
  int32_t m_nCurveCount = 0;
  int32_t m_nPointCount = 0;
  int32_t m_nUnit = 0;
  int32_t m_bInvertValue = 0;
  int32_t m_bInterpolate = 0;
  int32_t m_bOctave = 1;
  double m_dResolution = 1.0;
  int32_t m_nLabelIndex = 0;
  std::vector<std::u16string> m_arrValueNames;
  // One per curve when interpolating, else empty.
  std::vector<double> m_arrRefValues;
  std::vector<double> m_arrXValues;
  // Curve i, point j at i × point count + j; so are the flags.
  std::vector<double> m_arrYValues;
  // 1 for a value the reader filled in (versions 1 to 3), as stored in version 4.
  std::vector<int32_t> m_arrFlags;

 private:
  // Fills each run of gaps of curve i; a curve of gaps only raises badSchema.
  void FillGaps(size_t curve, double gapValue);
};

class CRefCurveArray : public CTypedCurveArray<CRefCurve> {};
