/*
 * Loads a set of reference curves from the old binary archive format and passes the result to an
 * XML archive. LoadFromStream runs ReadOldFormat through LoadArchive. ReadOldFormat checks the
 * magic and version, reads the header and flag word, and sizes every array from counts checked
 * against the stream. It then reads each curve's name, optional reference value and points.
 * Versions 1 to 3 store x per point: BandNumber turns it into a band number, only the first
 * curve's axis is kept, and FillGaps fills the gaps. Version 4 stores the axis once and a flag
 * byte per point.
 */
#include "document/CRefCurve.h"

#include <cmath>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/StreamArchive.h"

namespace {

// The low 29 bits of the flag word give the unit; 0x40000003 gives unit 3, interpolation on,
// octave on.
constexpr uint32_t kUnitMask = 0x1FFFFFFF;
constexpr uint32_t kInvertBit = 0x80000000u;
constexpr uint32_t kInterpolateBit = 0x40000000u;
constexpr uint32_t kNotOctaveBit = 0x20000000u;
// Frequency ratio of one band: a third of a decade.
constexpr double kBandRatio = 1.99526231497;

}  // namespace

bool CRefCurve::LoadFromStream(platform::ByteSource& source, std::u16string* failure) {
  CObjectStore store;
  return LoadArchive(
      source, store, [this](CArchive& ar) { ReadOldFormat(ar); }, failure);
}

// Rounds to eighths of a band, halves away from zero. 1000 gives 30; 2000 gives 33.0103, which
// rounds to 33. A frequency of zero or below gives -10.
double CRefCurve::BandNumber(double frequency) {
  const double band = frequency > 0 ? 3 * std::log(frequency / 1000) / std::log(kBandRatio) + 30 : -10;
  const double eighths = 8 * band;
  const double rounded = eighths >= 0 ? std::floor(eighths + 0.5) : std::ceil(eighths - 0.5);
  return rounded * 0.125;
}

void CRefCurve::ReadOldFormat(CArchive& ar) {
  if (ar.ReadLong() != kMagic) throw CArchiveException(CArchiveException::badIndex, "wrong magic number of CRefCurve");
  const int32_t version = ar.ReadLong();
  if (version < 1 || version > 4)
    throw CArchiveException::UnsupportedVersion(version, "CRefCurve", CArchiveException::badSchema);
  m_strName = ar.ReadString();
  m_strAbbrev = ar.ReadString();
  m_nCurveCount = ar.ReadLong();
  m_nPointCount = ar.ReadLong();
  const uint32_t flags = ar.ReadDWord();
  m_nUnit = static_cast<int32_t>(flags & kUnitMask);
  m_bInvertValue = (flags & kInvertBit) != 0 ? 1 : 0;
  m_bInterpolate = (flags & kInterpolateBit) != 0 ? 1 : 0;
  m_bOctave = (flags & kNotOctaveBit) != 0 ? 0 : 1;
  m_dResolution = ReadWidenedFloat(ar);
  // Only versions 2 and 3 store a gap value; version 1 treats 0.0 as a gap, and version 4 never
  // fills gaps.
  const double gapValue = version == 2 || version == 3 ? ReadWidenedFloat(ar) : 0.0;
  // The last curve; the least count wraps, but a negative count fails below.
  m_nLabelIndex = version >= 3 ? ar.ReadLong() : static_cast<int32_t>(static_cast<uint32_t>(m_nCurveCount) - 1u);

  // Each curve holds at least its name's length, its reference value and its points: pairs of
  // floats in versions 1 to 3, a float and a flag byte in version 4 after the common axis.
  const uint64_t refBytes = m_bInterpolate ? 4 : 0;
  // The second argument is the least number of stream bytes one element takes: two floats per
  // point in versions 1 to 3, one in version 4.
  const size_t points = ar.CheckedCount(m_nPointCount, version == 4 ? 4 : 8);
  // Example: version 4 with 10 points and interpolation takes at least 1 + 4 + 10 * 5 = 55 bytes
  // per curve.
  const size_t curves = ar.CheckedCount(m_nCurveCount, 1 + refBytes + uint64_t{points} * (version == 4 ? 5 : 8));
  m_arrValueNames.assign(curves, std::u16string());
  m_arrRefValues.assign(m_bInterpolate ? curves : 0, 0.0);
  m_arrXValues.assign(points, 0.0);
  // Curve-major layout: curve i's points start at i * points in both y and flags.
  m_arrYValues.assign(curves * points, 0.0);
  m_arrFlags.assign(curves * points, 0);

  if (version == 4) {
    for (double& x : m_arrXValues) x = ReadWidenedFloat(ar);
  }
  for (size_t i = 0; i < curves; ++i) {
    m_arrValueNames[i] = ar.ReadString();
    if (m_bInterpolate) m_arrRefValues[i] = ReadWidenedFloat(ar);
    double* y = m_arrYValues.data() + i * points;
    if (version == 4) {
      for (size_t j = 0; j < points; ++j) y[j] = ReadWidenedFloat(ar);
      // The byte is sign-extended through int8_t, so 0xFF is stored as -1.
      for (size_t j = 0; j < points; ++j) m_arrFlags[i * points + j] = static_cast<int8_t>(ar.ReadByte());
      continue;
    }
    for (size_t j = 0; j < points; ++j) {
      const double x = ReadWidenedFloat(ar);
      // Only the first curve's axis counts.
      if (i == 0) m_arrXValues[j] = BandNumber(x);
      y[j] = ReadWidenedFloat(ar);
    }
    // For curve 0 the axis has just been filled by the loop above, so interpolation sees this
    // curve's own x values.
    FillGaps(i, gapValue);
  }
}

// Example: x 0,1,2,3 and y 5,g,g,11 give 7 and 9 for the gaps. A leading run copies the next value
// and a trailing run copies the previous one. Every filled point gets flag 1.
void CRefCurve::FillGaps(size_t curve, double gapValue) {
  const size_t points = m_arrXValues.size();
  double* y = m_arrYValues.data() + curve * points;
  int32_t* flags = m_arrFlags.data() + curve * points;
  size_t j = 0;
  while (j < points) {
    if (y[j] != gapValue) {
      ++j;
      continue;
    }
    size_t end = j;
    while (end < points && y[end] == gapValue) ++end;
    if (j == 0 && end == points) throw CArchiveException(CArchiveException::badSchema, "a curve holds gaps only");
    for (size_t k = j; k < end; ++k) {
      if (j == 0) {
        y[k] = y[end];
      } else if (end == points) {
        y[k] = y[j - 1];
      } else {
        const double x0 = m_arrXValues[j - 1], y0 = y[j - 1];
        const double x1 = m_arrXValues[end], y1 = y[end];
        // Equal x at both ends takes the left value rather than dividing by zero.
        y[k] = x1 == x0 ? y0 : y0 + (y1 - y0) / (x1 - x0) * (m_arrXValues[k] - x0);
      }
      flags[k] = 1;
    }
    // A filled run is not looked at again, even where a filled value equals the gap value.
    j = end;
  }
}

// Each field goes under its own element name, and array items go under "n".
void CRefCurve::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("name", m_strName);
  ar.SerializeText("abbrev", m_strAbbrev);
  ar.SerializeInt("curvecount", m_nCurveCount);
  ar.SerializeInt("pointcount", m_nPointCount);
  ar.SerializeInt("unit", m_nUnit);
  ar.SerializeInt("invertvalue", m_bInvertValue);
  ar.SerializeInt("interpolate", m_bInterpolate);
  ar.SerializeInt("octave", m_bOctave);
  ar.SerializeDouble("resolution", m_dResolution);
  ar.SerializeInt("labelindex", m_nLabelIndex);
  ar.SerializeTextArray("valuename", m_arrValueNames, "n");
  ar.SerializeDoubleArray("refvalue", m_arrRefValues, "n");
  ar.SerializeDoubleArray("xvalue", m_arrXValues, "n");
  ar.SerializeDoubleArray("yvalue", m_arrYValues, "n");
  ar.SerializeIntArray("flag", m_arrFlags, "n");
}
