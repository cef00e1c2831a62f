// Weighting curves: both old versions, damaged forms and the XML text.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "classlib/CArchive.h"
#include "document/CWeightCurve.h"
#include "lib/QxwSample.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::WeightCurveForm;

// Checks weighting curves read from old binary streams built by qxtools::WeightCurveStream, and
// their XML text. Read runs ReadOldFormat on the curve through doctest::ReadArchive with a fresh
// object store, and returns the cause of the archive error raised, or none when the read
// completes. Version 1 streams carry 51 values that become points with x from -1 to 49, while
// version 2 streams carry explicit points. Damaged streams are checked both for ReadOldFormat's
// exact cause and for LoadFromStream returning false. The XML case fixes the exact text, including
// escaping and the hexadecimal form of each float.
CArchiveException::Cause Read(CWeightCurve& curve, const std::string& bytes) {
  CObjectStore store;
  return doctest::ReadArchive(bytes, store, [&curve](CArchive& ar) { curve.ReadOldFormat(ar); });
}

TEST(CWeightCurve, Version1HasOneValuePerBand) {
  WeightCurveForm form;
  form.version = 1;
  form.name = u"A";
  form.abbrev = u"dB(A)";
  // Value i is 0.1f * i, computed in float exactly as the check below repeats it.
  for (int i = 0; i < 51; ++i) form.values.push_back(0.1f * static_cast<float>(i));
  CWeightCurve curve(u"A.qxg");
  ASSERT_EQ(Read(curve, qxtools::WeightCurveStream(form)), CArchiveException::none);
  EXPECT_EQ(curve.m_strName, u"A");
  EXPECT_EQ(curve.m_strAbbrev, u"dB(A)");
  EXPECT_EQ(curve.m_dwFlag, 1u);
  ASSERT_EQ(curve.m_arrPoints.size(), 51u);
  for (int i = 0; i < 51; ++i) {
    // A version 1 curve numbers its points by band from -1: value 0 lands at x = -1 and value 50
    // at x = 49.
    EXPECT_EQ(curve.m_arrPoints[i].x, static_cast<float>(i - 1));
    // Single precision as stored, not widened.
    EXPECT_EQ(curve.m_arrPoints[i].y, 0.1f * static_cast<float>(i));
  }
}

TEST(CWeightCurve, Version2KeepsItsPoints) {
  WeightCurveForm form;
  form.name = u"Hand-arm";
  form.flag = 0xFFFFFFFF;
  // Points keep their stream order and are not sorted by x, so 6.3 stays ahead of 2.0.
  form.points = {{6.3f, -30.1f}, {2.0f, 0.1f}, {1000.0f, 0.0f}};
  CWeightCurve curve;
  ASSERT_EQ(Read(curve, qxtools::WeightCurveStream(form)), CArchiveException::none);
  EXPECT_EQ(curve.m_dwFlag, 0xFFFFFFFFu);
  ASSERT_EQ(curve.m_arrPoints.size(), 3u);
  EXPECT_EQ(curve.m_arrPoints[0].x, 6.3f);
  EXPECT_EQ(curve.m_arrPoints[0].y, -30.1f);
  EXPECT_EQ(curve.m_arrPoints[1].x, 2.0f);
  EXPECT_EQ(curve.m_arrPoints[2].x, 1000.0f);

  // A version 2 stream with a point count of zero still reads fully and yields no points.
  form.points.clear();
  CWeightCurve empty;
  ASSERT_EQ(Read(empty, qxtools::WeightCurveStream(form)), CArchiveException::none);
  EXPECT_TRUE(empty.m_arrPoints.empty());
}

TEST(CWeightCurve, DamagedForms) {
  struct Case {
    const char* what;
    std::string bytes;
    CArchiveException::Cause cause;
  };
  WeightCurveForm wrongMagic;
  wrongMagic.magic = 0x54475852;
  WeightCurveForm version3;
  version3.version = 3;
  WeightCurveForm version0;
  version0.version = 0;
  WeightCurveForm shortVersion1;
  shortVersion1.version = 1;
  // Version 1 needs 51 values, so with 50 the reader runs out one value early and hits the end of
  // the stream.
  shortVersion1.values.assign(50, 1.0f);
  WeightCurveForm cut;
  cut.points = {{1, 2}, {3, 4}};
  const std::string cutBytes = qxtools::WeightCurveStream(cut);
  // A count of points the stream cannot hold.
  std::string huge = qxtools::WeightCurveStream(WeightCurveForm{});
  // Overwrites the last four bytes of a curve with no points, which are its point count; the read
  // then ends with endOfFile instead of reading that many points.
  huge.replace(huge.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  const Case cases[] = {
      {"wrong magic", qxtools::WeightCurveStream(wrongMagic), CArchiveException::badIndex},
      {"version 3", qxtools::WeightCurveStream(version3), CArchiveException::badSchema},
      {"version 0", qxtools::WeightCurveStream(version0), CArchiveException::badSchema},
      {"version 1 with 50 values", qxtools::WeightCurveStream(shortVersion1), CArchiveException::endOfFile},
      {"cut inside a point", cutBytes.substr(0, cutBytes.size() - 2), CArchiveException::endOfFile},
      {"count beyond the stream", huge, CArchiveException::endOfFile},
  };
  // Each damaged form is tried twice: through ReadOldFormat for the exact cause, and through
  // LoadFromStream, which reports only failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWeightCurve curve;
    EXPECT_EQ(Read(curve, c.bytes), c.cause);
    platform::MemoryByteSource source(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    EXPECT_FALSE(CWeightCurve().LoadFromStream(source));
  }

  // A count with every byte set is checked only through LoadFromStream, which must reject it as
  // well.
  std::string negative = qxtools::WeightCurveStream(WeightCurveForm{});
  negative.replace(negative.size() - 4, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  platform::MemoryByteSource source(std::vector<uint8_t>(negative.begin(), negative.end()));
  EXPECT_FALSE(CWeightCurve().LoadFromStream(source));
}

TEST(CWeightCurve, XMLText) {
  // The file name given to the constructor does not appear in the text.
  CWeightCurve curve(u"not written");
  curve.m_strName = u"A";
  curve.m_strAbbrev = u"<A>";
  curve.m_dwFlag = 1;
  curve.m_arrPoints = {{-1.0f, 0.1f}, {2.5f, -1.0f}};
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<name>A</name>\n"
      "\t<abbrev>&lt;A&gt;</abbrev>\n"
      "\t<flag>1</flag>\n"
      "\t<points>\n"
      "\t\t<p>\n"
      "\t\t\t<x>0x000080BF</x>\n"
      "\t\t\t<y>0xCDCCCC3D</y>\n"
      "\t\t</p>\n"
      "\t\t<p>\n"
      "\t\t\t<x>0x00002040</x>\n"
      "\t\t\t<y>0x000080BF</y>\n"
      "\t\t</p>\n"
      "\t</points>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(curve), expected);
  CWeightCurve loaded;
  // The five stale points in the target must not survive. The text read back lists only the two
  // written points, so reading replaces the points rather than appending to them.
  loaded.m_arrPoints.resize(5);
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(curve), loaded), expected);

  // A default curve writes its empty name and abbreviation as self-closing tags, a flag of 0 and
  // an empty points tag.
  CWeightCurve empty;
  EXPECT_EQ(testsupport::XMLText(empty),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n\t<name/>\n\t<abbrev/>\n\t<flag>0</flag>\n"
            "\t<points/>\n</qxwxml>\n\n");
}

}  // namespace
