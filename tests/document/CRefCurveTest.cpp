// Reference curve sets: the four old versions, the band numbers of the old axes, the filling of
// gaps, damaged forms, and the XML text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "classlib/CArchive.h"
#include "document/CRefCurve.h"
#include "lib/QxwSample.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::RefCurveForm;

// Bit 30 of the stored flags word; the cases in FlagsAndReferenceValues show that it alone sets
// m_bInterpolate and brings in the reference values.
constexpr uint32_t kInterpolate = 0x40000000u;
// The frequencies of bands 0 to 3: a tenth of a decade apart from 1 Hz.
const std::vector<float> kBands0To3{1.0f, 1.2589254f, 1.5848932f, 1.9952623f};

// Reads the old form; the cause of the archive error, or none.
CArchiveException::Cause Read(CRefCurve& curve, const std::string& bytes) {
  CObjectStore store;
  // Each read gets a fresh object store, so no object from an earlier read is reused.
  // ReadOldFormat runs inside ReadArchive, and a failed read comes back as its cause.
  return doctest::ReadArchive(bytes, store, [&curve](CArchive& ar) { curve.ReadOldFormat(ar); });
}

// A one-curve set of the given version over bands 0 to 3.
RefCurveForm OneCurve(int32_t version, std::vector<float> y, float gap = 0.0f) {
  RefCurveForm form;
  form.version = version;
  form.gap = gap;
  form.x = kBands0To3;
  // The fields of a curve entry are, in order, its name, reference value, Y values, per-point
  // flags and its own axis; the last two are left empty here.
  form.curves = {{u"L", 0.0f, std::move(y), {}, {}}};
  return form;
}

// The expected values are ten times the decimal logarithm of the frequency, rounded to the nearest
// eighth. For example, 2000 Hz gives 33.01, so 33, and 20000 Hz gives 43.01, so 43. A frequency of
// zero or below, which has no logarithm, yields -10.
TEST(CRefCurve, BandNumbers) {
  EXPECT_EQ(CRefCurve::BandNumber(1000), 30);
  EXPECT_EQ(CRefCurve::BandNumber(2000), 33);
  EXPECT_EQ(CRefCurve::BandNumber(0), -10);
  EXPECT_EQ(CRefCurve::BandNumber(-5), -10);
  EXPECT_EQ(CRefCurve::BandNumber(1), 0);
  EXPECT_EQ(CRefCurve::BandNumber(20000), 43);
  // In eighths of a band: 1090 Hz is 30.37 bands, rounded to 30.375.
  EXPECT_EQ(CRefCurve::BandNumber(1090), 30.375);
  // To the nearest eighth on either side of zero: 0.13 bands below band 0 and above it.
  EXPECT_EQ(CRefCurve::BandNumber(0.9705), -0.125);
  EXPECT_EQ(CRefCurve::BandNumber(1.0304), 0.125);
}

// In version 1 the shared axis is stored as frequencies and comes back as band numbers: 1000 Hz
// and 2000 Hz give 30 and 33, and 0 Hz gives -10 as in BandNumbers.
TEST(CRefCurve, Version1AxisBecomesBandNumbers) {
  RefCurveForm form;
  form.version = 1;
  form.x = {1000.0f, 2000.0f, 0.0f};
  // The second curve's own axis is skipped.
  form.curves = {{u"L", 0, {1, 2, 3}, {}, {}}, {u"R", 0, {4, 5, 6}, {}, {50.0f, 60.0f, 70.0f}}};
  CRefCurve curve(u"Stream");
  ASSERT_EQ(Read(curve, qxtools::RefCurveStream(form)), CArchiveException::none);
  EXPECT_EQ(curve.m_arrXValues, (std::vector<double>{30, 33, -10}));
  // The Y values of all curves lie end to end, one curve after another, so point p of curve c sits
  // at c × m_nPointCount + p.
  EXPECT_EQ(curve.m_arrYValues, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(curve.m_arrValueNames, (std::vector<std::u16string>{u"L", u"R"}));
  // There is one flag per stored value, and no value here is filled, so every flag stays 0.
  EXPECT_EQ(curve.m_arrFlags, (std::vector<int32_t>(6, 0)));
  EXPECT_EQ(curve.m_nCurveCount, 2);
  EXPECT_EQ(curve.m_nPointCount, 3);
  // Versions 1 and 2 store no label index: the last curve.
  EXPECT_EQ(curve.m_nLabelIndex, 1);
  // The name given to the constructor stays after the read.
  EXPECT_EQ(curve.m_strSourceName, u"Stream");
}

// Values equal to the gap value are replaced by linear interpolation over band numbers between the
// nearest kept values of the same curve. At either end they are copied from the one kept
// neighbour. Every filled value gets flag 1. For example, 5 and 11 three bands apart give 7 and 9
// in the bands between.
TEST(CRefCurve, GapsAreFilled) {
  struct Case {
    const char* what;
    RefCurveForm form;
    std::vector<double> y;
    std::vector<int32_t> flags;
  };
  // The middle value is a gap with no band distance on either side to interpolate over, so it
  // takes the value before it, 2.
  RefCurveForm equalBands = OneCurve(1, {2, 0, 8});
  // 1000 Hz and 1005 Hz fall into one band.
  equalBands.x = {1000.0f, 1005.0f, 1010.0f};
  // Version 3 with gap 9: L holds no 9 and stays as stored. R's two 9s lie between 7 and 10 and
  // become 8 and 9; the refilled 9 is kept even though it equals the gap, and neither curve
  // borrows values from the other.
  RefCurveForm twoCurves = OneCurve(3, {0, 1, 2, 3});
  twoCurves.curves.push_back({u"R", 0, {7, 9, 9, 10}, {}, {}});
  twoCurves.gap = 9.0f;
  // In version 2 the stored gap value decides what is filled. With 99 the zeros stay, and only the
  // 99 is replaced, by 2, halfway between 0 and 4.
  const Case cases[] = {
      {"inside", OneCurve(1, {5, 0, 0, 11}), {5, 7, 9, 11}, {0, 1, 1, 0}},
      {"at the start", OneCurve(1, {0, 0, 4, 7}), {4, 4, 4, 7}, {1, 1, 0, 0}},
      {"at the end", OneCurve(1, {3, 6, 0, 0}), {3, 6, 6, 6}, {0, 0, 1, 1}},
      {"two runs", OneCurve(1, {0, 2, 0, 6}), {2, 2, 4, 6}, {1, 0, 1, 0}},
      {"gap value 99 keeps zeros", OneCurve(2, {0, 99, 4, 0}, 99.0f), {0, 2, 4, 0}, {0, 1, 0, 0}},
      {"a filled value equal to the gap value stays", OneCurve(1, {-1, 0, 1, 3}), {-1, 0, 1, 3}, {0, 1, 0, 0}},
      {"equal band numbers take the value before", equalBands, {2, 2, 8}, {0, 1, 0}},
      {"each curve apart", twoCurves, {0, 1, 2, 3, 7, 8, 9, 10}, {0, 0, 0, 0, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRefCurve curve;
    ASSERT_EQ(Read(curve, qxtools::RefCurveStream(c.form)), CArchiveException::none);
    // Values of 10 and more widen to a neighbour of the whole number.
    EXPECT_THAT(curve.m_arrYValues, testing::Pointwise(testing::DoubleEq(), c.y));
    EXPECT_EQ(curve.m_arrFlags, c.flags);
  }
}

// Version 4 keeps what it stores. The frequency axis is not turned into band numbers, the zeros
// are not filled, a flag of -1 survives, and the stored label index 7 replaces the last-curve
// default.
TEST(CRefCurve, Version4KeepsWhatIsStored) {
  RefCurveForm form;
  form.version = 4;
  form.labelIndex = 7;
  form.x = {1000.0f, 0.0f, 2.5f};
  form.curves = {{u"L", 0, {0, 0, 5}, {1, -1, 0}, {}}};
  CRefCurve curve;
  ASSERT_EQ(Read(curve, qxtools::RefCurveStream(form)), CArchiveException::none);
  EXPECT_EQ(curve.m_arrXValues, (std::vector<double>{1000, 0, 2.5}));
  EXPECT_EQ(curve.m_arrYValues, (std::vector<double>{0, 0, 5}));
  EXPECT_EQ(curve.m_arrFlags, (std::vector<int32_t>{1, -1, 0}));
  EXPECT_EQ(curve.m_nLabelIndex, 7);
}

// The stored flags word splits into the unit in its low 29 bits and three switches above it. The
// resolution and the label index come in as stored, a negative index included.
TEST(CRefCurve, FlagsAndReferenceValues) {
  RefCurveForm form = OneCurve(3, {1, 2, 3, 4}, 99.0f);
  form.flags = 0x80000000u | kInterpolate | 0x20000000u | 0x1ABCDEF0u;
  form.resolution = 0.1f;
  form.curves[0].refValue = 2.5f;
  form.labelIndex = -3;
  CRefCurve curve;
  ASSERT_EQ(Read(curve, qxtools::RefCurveStream(form)), CArchiveException::none);
  EXPECT_EQ(curve.m_nUnit, 0x1ABCDEF0);
  // Widened to seven significant digits.
  EXPECT_EQ(curve.m_dResolution, 0.09999999999999999);
  EXPECT_EQ(curve.m_nLabelIndex, -3);

  // Each of the three top bits alone: a reference value follows each curve's name only with the
  // interpolate bit.
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t unit, invert, interpolate, octave;
    std::vector<double> refValues;
  };
  // Bit 31 sets m_bInvertValue and bit 30 sets m_bInterpolate. Bit 29 clears m_bOctave, which is 1
  // whenever that bit is absent. With all three bits clear, the whole word, here 29, is the unit.
  const Case cases[] = {
      {"all bits", 0x80000000u | kInterpolate | 0x20000000u | 0x1ABCDEF0u, 0x1ABCDEF0, 1, 1, 0, {2.5, -1.5}},
      {"none", 29, 29, 0, 0, 1, {}},
      {"invert only", 0x80000000u, 0, 1, 0, 1, {}},
      {"interpolate only", kInterpolate, 0, 0, 1, 1, {2.5, -1.5}},
      {"not octave only", 0x20000000u, 0, 0, 0, 0, {}},
  };
  // Versions 3 and 4 decode the flags word alike.
  for (const int32_t version : {3, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", version " << version);
      RefCurveForm two = OneCurve(version, {1, 2, 3, 4}, 99.0f);
      two.curves[0].refValue = 2.5f;
      // R's reference value -1.5 is written like L's 2.5, but it reaches m_arrRefValues only when
      // the interpolate bit is set.
      two.curves.push_back({u"R", -1.5f, {5, 6, 7, 8}, {0, 0, 0, 0}, {}});
      // L now carries four flags too, so both curves hold one flag per point.
      two.curves[0].flags = {0, 0, 0, 0};
      two.flags = c.flags;
      CRefCurve read;
      ASSERT_EQ(Read(read, qxtools::RefCurveStream(two)), CArchiveException::none);
      EXPECT_EQ(read.m_nUnit, c.unit);
      EXPECT_EQ(read.m_bInvertValue, c.invert);
      EXPECT_EQ(read.m_bInterpolate, c.interpolate);
      EXPECT_EQ(read.m_bOctave, c.octave);
      EXPECT_EQ(read.m_arrRefValues, c.refValues);
      EXPECT_EQ(read.m_arrValueNames, (std::vector<std::u16string>{u"L", u"R"}));
      // The Y values come out the same with or without reference values between the curves, so the
      // reader keeps its place in the stream either way.
      EXPECT_EQ(read.m_arrYValues, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
  }
}

// Each damaged stream gives a specific cause from ReadOldFormat. LoadFromStream on the same bytes
// returns false rather than throwing.
TEST(CRefCurve, DamagedForms) {
  struct Case {
    const char* what;
    std::string bytes;
    CArchiveException::Cause cause;
  };
  RefCurveForm wrongMagic = OneCurve(4, {1, 2, 3, 4});
  // A magic number other than the expected one is reported as badIndex, not badSchema.
  wrongMagic.magic = 0x43524353;
  RefCurveForm hugeCounts = OneCurve(4, {});
  hugeCounts.curveCount = std::numeric_limits<int32_t>::max();
  // Counts of 2147483647 must end in endOfFile once the stored values run out.
  hugeCounts.pointCount = std::numeric_limits<int32_t>::max();
  // No curve carries the points: their count is still bounded by the stream.
  RefCurveForm pointsWithoutCurves = OneCurve(1, {});
  pointsWithoutCurves.curves.clear();
  pointsWithoutCurves.pointCount = 100000000;
  // A complete version 4 stream, which the case list cuts one byte short to reach endOfFile.
  const std::string whole = qxtools::RefCurveStream(OneCurve(4, {1, 2, 3, 4}));
  // Versions outside 1 to 4 give badSchema. So does a set whose every value is a gap, because no
  // value is left to fill from; this holds for version 2's stored gap value 4 as well.
  std::vector<Case> cases = {
      {"wrong magic", qxtools::RefCurveStream(wrongMagic), CArchiveException::badIndex},
      {"version 0", qxtools::RefCurveStream(OneCurve(0, {1, 2, 3, 4})), CArchiveException::badSchema},
      {"version 5", qxtools::RefCurveStream(OneCurve(5, {1, 2, 3, 4})), CArchiveException::badSchema},
      {"gaps only", qxtools::RefCurveStream(OneCurve(1, {0, 0, 0, 0})), CArchiveException::badSchema},
      {"gaps only, version 2", qxtools::RefCurveStream(OneCurve(2, {4, 4, 4, 4}, 4.0f)), CArchiveException::badSchema},
      {"cut", whole.substr(0, whole.size() - 1), CArchiveException::endOfFile},
      {"counts beyond the stream", qxtools::RefCurveStream(hugeCounts), CArchiveException::endOfFile},
      {"points without curves", qxtools::RefCurveStream(pointsWithoutCurves), CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRefCurve curve;
    EXPECT_EQ(Read(curve, c.bytes), c.cause);
    // The same bytes go through LoadFromStream, which reports failure as false rather than as a
    // cause.
    platform::MemoryByteSource source(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_FALSE(CRefCurve().LoadFromStream(source));
  }

  // A negative count is no archive error, but the load fails all the same.
  RefCurveForm negative = OneCurve(4, {});
  negative.curveCount = -1;
  const std::string bytes = qxtools::RefCurveStream(negative);
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_FALSE(CRefCurve().LoadFromStream(source));
}

// A set with no curves and no points is valid, unlike a set of only gaps. Nothing needs filling,
// so the load succeeds with zero curves.
TEST(CRefCurve, EmptySetLoads) {
  RefCurveForm form = OneCurve(3, {});
  form.curves.clear();
  form.x.clear();
  const std::string bytes = qxtools::RefCurveStream(form);
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CRefCurve curve;
  EXPECT_TRUE(curve.LoadFromStream(source));
  EXPECT_EQ(curve.m_nCurveCount, 0);
  EXPECT_TRUE(curve.m_arrYValues.empty());
}

// The XML text holds the set's fields in a fixed order. The source name given to the constructor
// is not among them, and an empty abbreviation is written as an empty element.
TEST(CRefCurve, XMLText) {
  CRefCurve curve(u"not written");
  curve.m_strName = u"Ref A&B";
  curve.m_nCurveCount = 2;
  curve.m_nPointCount = 2;
  curve.m_nUnit = 29;
  curve.m_bInvertValue = 1;
  curve.m_bInterpolate = 1;
  curve.m_bOctave = 0;
  curve.m_dResolution = 0.5;
  curve.m_nLabelIndex = 1;
  // The trailing space of "R " is written followed by the marker seen in the expected text, while
  // the '&' in the set's name is escaped.
  curve.m_arrValueNames = {u"L", u"R "};
  curve.m_arrRefValues = {1.0, -2.0};
  curve.m_arrXValues = {30, 33};
  curve.m_arrYValues = {5, 7, 9, 11};
  curve.m_arrFlags = {0, 1, 1, -1};
  // Doubles are written as 16 hexadecimal digits, while integers and flags are written as signed
  // decimal.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<name>Ref A&amp;B</name>\n"
      "\t<abbrev/>\n"
      "\t<curvecount>2</curvecount>\n"
      "\t<pointcount>2</pointcount>\n"
      "\t<unit>29</unit>\n"
      "\t<invertvalue>1</invertvalue>\n"
      "\t<interpolate>1</interpolate>\n"
      "\t<octave>0</octave>\n"
      "\t<resolution>0x000000000000E03F</resolution>\n"
      "\t<labelindex>1</labelindex>\n"
      "\t<valuename>\n"
      "\t\t<n>L</n>\n"
      "\t\t<n>R _TRSP#@</n>\n"
      "\t</valuename>\n"
      "\t<refvalue>\n"
      "\t\t<n>0x000000000000F03F</n>\n"
      "\t\t<n>0x00000000000000C0</n>\n"
      "\t</refvalue>\n"
      "\t<xvalue>\n"
      "\t\t<n>0x0000000000003E40</n>\n"
      "\t\t<n>0x0000000000804040</n>\n"
      "\t</xvalue>\n"
      "\t<yvalue>\n"
      "\t\t<n>0x0000000000001440</n>\n"
      "\t\t<n>0x0000000000001C40</n>\n"
      "\t\t<n>0x0000000000002240</n>\n"
      "\t\t<n>0x0000000000002640</n>\n"
      "\t</yvalue>\n"
      "\t<flag>\n"
      "\t\t<n>0</n>\n"
      "\t\t<n>1</n>\n"
      "\t\t<n>1</n>\n"
      "\t\t<n>-1</n>\n"
      "\t</flag>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(curve), expected);
  CRefCurve loaded;
  // Reading the text into a fresh curve and writing it again gives the same text, so each written
  // field is read back.
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(curve), loaded), expected);

  // Empty collections are written too.
  CRefCurve empty;
  const std::string text = testsupport::XMLText(empty);
  // A default curve has empty collections, and each is written as a self-closed element rather
  // than left out.
  for (const char* tag : {"<valuename/>", "<refvalue/>", "<xvalue/>", "<yvalue/>", "<flag/>"}) {
    EXPECT_NE(text.find(tag), std::string::npos) << tag;
  }
}

}  // namespace
