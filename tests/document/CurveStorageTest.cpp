// Curves of an old document: the curve storages with and without their index, curves that fail
// or repeat a name, and the empty storages an open adds to the source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CKTDoc.h"
#include "lib/ArchiveWriter.h"
#include "lib/CfbDamage.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace {

using doctest::Elements;
using qxtools::RefCurveForm;
using qxtools::WeightCurveForm;

// Checks how CKTDoc opens the Weight and RefCurve storages of an old compound document. The cases
// cover the TABLE000 index that orders the streams, the enumeration order used without it, curves
// dropped as damaged or because their name is already taken, and storages added when missing.
// Weight and Ref each build one valid curve stream. Open writes the given elements beside a
// version 8 record and an empty Contents archive, then opens the file. Names and Dropped turn the
// loaded curves and the open's dropped list into text that can be compared. The cases share one
// document, so each loop resets it with OnNewDocument before the next open.
std::string Weight(const std::u16string& name, float y = 1.0f) {
  WeightCurveForm form;
  form.name = name;
  form.points = {{1.0f, y}};
  return qxtools::WeightCurveStream(form);
}

// A reference curve set with one x value of 1000 and a single curve named L.
std::string Ref(const std::u16string& name) {
  RefCurveForm form;
  form.name = name;
  form.x = {1000.0f};
  form.curves = {{u"L", 0, {1}, {0}, {}}};
  return qxtools::RefCurveStream(form);
}

// What the open left out, one line each.
std::vector<std::string> Dropped(const CKTDoc& doc) {
  std::vector<std::string> lines;
  for (const CKTDoc::Dropped& dropped : doc.GetDropped())
    lines.push_back(platform::Utf16ToUtf8(dropped.what + u": " + dropped.reason));
  return lines;
}

template <class Array>
std::vector<std::u16string> Names(const Array& curves) {
  std::vector<std::u16string> names;
  // Each entry is the curve name, then the stream it came from; for example, "Third@zeta" is the
  // curve named Third read from stream zeta.
  for (const auto* curve : curves) names.push_back(curve->m_strName + u"@" + curve->m_strSourceName);
  return names;
}

class CurveStorageTest : public ::testing::Test {
 protected:
  // The version and Contents entries are set on the copy last, so they replace any entries the
  // caller passed under those names.
  bool Open(Elements elements) {
    elements[u"Version"] = qxtools::VersionRecord(8);
    elements[u"Contents"] = qxtools::ContentsArchive(qxtools::ContentsForm{});
    doctest::WriteDocument(m_folder.Join("curves.qxw"), elements);
    return m_doc.OnOpenDocument(m_folder.Join16("curves.qxw"));
  }

  testsupport::TempFolder m_folder;
  CKTDoc m_doc;
};

TEST_F(CurveStorageTest, IndexListsTheStreamsInItsOrder) {
  // Traced: zeta, then missing (absent), alpha, ZETA (the same stream as zeta), sub (a sub-storage
  // whose stream x is never read as a curve, so it also counts as missing), then mid. The unlisted
  // stream comes after all the listed ones.
  ASSERT_TRUE(Open({
      {u"Weight/TABLE000", qxtools::StringArray({u"zeta", u"missing", u"alpha", u"ZETA", u"sub", u"mid"})},
      {u"Weight/alpha", Weight(u"First")},
      {u"Weight/mid", Weight(u"Second")},
      {u"Weight/zeta", Weight(u"Third")},
      {u"Weight/unlisted", Weight(u"Fourth")},
      {u"Weight/sub/x", Weight(u"Fifth")},
  }));
  // "ZETA" names the same stream as "zeta" and is not read again. An index that names streams the
  // storage lacks hides nothing: the streams it does not list follow.
  EXPECT_EQ(Names(m_doc.m_arrWeightCurves),
            (std::vector<std::u16string>{u"Third@zeta", u"First@alpha", u"Second@mid", u"Fourth@unlisted"}));
  EXPECT_EQ(m_doc.m_arrRefCurves.GetSize(), 0u);
  // The one unlisted stream kept may be the first missing one renamed: only the second is named.
  EXPECT_EQ(Dropped(m_doc),
            (std::vector<std::string>{"weighting curve \"sub\": the curve index names a stream that is missing"}));
}

TEST_F(CurveStorageTest, WithoutIndexEveryElementInEnumerationOrder) {
  // Enumeration puts e first, then a1, b2 and dd, then ccc. The dropped lines keep that order, so
  // dd comes before ccc. The empty sub-storage f is neither read nor named.
  ASSERT_TRUE(Open({
      {u"RefCurve/b2", Ref(u"Octave")},
      {u"RefCurve/a1", Ref(u"Limits")},
      {u"RefCurve/ccc", "not a curve"},
      {u"RefCurve/dd", Ref(u"LIMITS")},
      {u"RefCurve/e", Ref(u"Third")},
      {u"RefCurve/f/", ""},
  }));
  // Shorter names first; the set named like the one before it, in another case, is dropped.
  EXPECT_EQ(Names(m_doc.m_arrRefCurves), (std::vector<std::u16string>{u"Third@e", u"Limits@a1", u"Octave@b2"}));
  EXPECT_EQ(Dropped(m_doc), (std::vector<std::string>{
                                "reference curve \"dd\": its name \"LIMITS\" is taken by an earlier curve",
                                "reference curve \"ccc\": its stream is damaged: wrong magic number of CRefCurve"}));
}

TEST_F(CurveStorageTest, DamagedIndexTriesEveryElement) {
  // The index is cut to its first five bytes, so it cannot be read, and the two streams are read
  // in enumeration order, a before b.
  ASSERT_TRUE(Open({
      {u"Weight/TABLE000", qxtools::StringArray({u"b", u"a"}).substr(0, 5)},
      {u"Weight/b", Weight(u"B")},
      {u"Weight/a", Weight(u"A")},
  }));
  EXPECT_EQ(Names(m_doc.m_arrWeightCurves), (std::vector<std::u16string>{u"A@a", u"B@b"}));
  // The index itself is no curve.
  EXPECT_EQ(Dropped(m_doc), std::vector<std::string>{});
}

// Every curve the index lists or the storage holds is converted or named, whatever is damaged;
// only what is left out is named.
TEST_F(CurveStorageTest, CurvesLeftOutAreNamed) {
  const std::string weight = Weight(u"Cut");
  const std::string ref = Ref(u"Cut");
  // Copies the writer's bytes into a string, so an index can be built field by field with a count
  // that does not match the names that follow.
  const auto bytes = [](const qxtools::ArchiveWriter& w) { return std::string(w.Data().begin(), w.Data().end()); };
  // A weighting curve whose point count went from 3 to 0: its 24 bytes of points stay unread.
  WeightCurveForm pointless;
  pointless.name = u"Flat";
  const std::string pointsCut = qxtools::WeightCurveStream(pointless) + std::string(24, '\x01');
  // A reference curve set whose curve count went from 2 to 0: two curves of 11 bytes each (a name
  // of one character in 6 bytes, one value, one flag) stay unread.
  RefCurveForm curveless;
  curveless.name = u"Day and night";
  curveless.x = {1000.0f};
  curveless.curves = {{u"D", 0, {55}, {0}, {}}, {u"N", 0, {45}, {0}, {}}};
  // The two curves are still written and only the count before them says zero, so the 22 bytes in
  // the expected line are the two 11-byte curves.
  curveless.curveCount = 0;
  struct Case {
    std::string name;
    Elements elements;
    std::vector<std::u16string> weights, refs;
    std::vector<std::string> lines;
  };
  // Traces: with count 0 the index lists nothing, so Curve1 is read as an unlisted stream. With
  // count 1 only b is listed, so a follows it. A stream cut to 9 bytes is dropped and cannot stand
  // in for gone, so gone is named too. With x and z missing and only w unlisted, w stands in for x
  // and z alone is named. Cutting one byte from the single 8-byte point leaves the 7 bytes in the
  // message.
  const Case cases[] = {
      {"an unlisted stream in place of a missing one",
       {{u"Weight/TABLE000", qxtools::StringArray({u"gone", u"a"})},
        {u"Weight/a", Weight(u"A")},
        {u"Weight/b", Weight(u"B")}},
       {u"A@a", u"B@b"},
       {},
       {}},
      {"the only listed stream missing, an unlisted one kept",
       {{u"RefCurve/TABLE000", qxtools::StringArray({u"x"})}, {u"RefCurve/y", Ref(u"Y")}},
       {},
       {u"Y@y"},
       {}},
      {"more missing names than unlisted streams",
       {{u"RefCurve/TABLE000", qxtools::StringArray({u"x", u"y", u"z"})},
        {u"RefCurve/y", Ref(u"Y")},
        {u"RefCurve/w", Ref(u"W")}},
       {},
       {u"Y@y", u"W@w"},
       {"reference curve \"z\": the curve index names a stream that is missing"}},
      {"an unlisted stream that is left out stands in for nothing",
       {{u"Weight/TABLE000", qxtools::StringArray({u"gone"})}, {u"Weight/b", weight.substr(0, 9)}},
       {},
       {},
       {"weighting curve \"b\": its stream is damaged: archive: unexpected end of file",
        "weighting curve \"gone\": the curve index names a stream that is missing"}},
      {"an index count lowered from 1 to 0",
       {{u"Weight/TABLE000", bytes(qxtools::ArchiveWriter().Count(0).String(u"Curve1"))},
        {u"Weight/Curve1", Weight(u"A")}},
       {u"A@Curve1"},
       {},
       {}},
      {"an index count lowered from 2 to 1",
       {{u"Weight/TABLE000", bytes(qxtools::ArchiveWriter().Count(1).String(u"b").String(u"a"))},
        {u"Weight/a", Weight(u"A")},
        {u"Weight/b", Weight(u"B")}},
       {u"B@b", u"A@a"},
       {},
       {}},
      {"a stream cut short",
       {{u"Weight/a", weight.substr(0, weight.size() - 1)}, {u"Weight/b", Weight(u"B")}},
       {u"B@b"},
       {},
       {"weighting curve \"a\": its stream is damaged: count 1 of at least 8 bytes each exceeds the 7 bytes left"}},
      {"a listed stream cut short",
       {{u"RefCurve/TABLE000", qxtools::StringArray({u"r"})}, {u"RefCurve/r", ref.substr(0, 12)}},
       {},
       {},
       {"reference curve \"r\": its stream is damaged: string length 3 of 2 bytes each exceeds the 0 bytes left"}},
      {"a point count lowered",
       {{u"Weight/p", pointsCut}, {u"Weight/q", Weight(u"Q")}},
       {u"Q@q"},
       {},
       {"weighting curve \"p\": its stream is damaged: its reading ended 24 bytes before the stream's end"}},
      {"a curve count lowered",
       {{u"RefCurve/dn", qxtools::RefCurveStream(curveless)}},
       {},
       {},
       {"reference curve \"dn\": its stream is damaged: its reading ended 22 bytes before the stream's end"}},
      {"a version the reader does not know",
       {{u"Weight/v",
         [] {
           // Built in place by a lambda so that the case list can hold a version the reader
           // rejects.
           WeightCurveForm form;
           form.version = 3;
           return qxtools::WeightCurveStream(form);
         }()}},
       {},
       {},
       {"weighting curve \"v\": its stream is damaged: unsupported version 3 of CWeightCurve"}},
      {"a name taken",
       {{u"Weight/a", Weight(u"Same")}, {u"Weight/b", Weight(u"SAME", 2.0f)}},
       {u"Same@a"},
       {},
       {"weighting curve \"b\": its name \"SAME\" is taken by an earlier curve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Open(c.elements));
    EXPECT_EQ(Names(m_doc.m_arrWeightCurves), c.weights);
    EXPECT_EQ(Names(m_doc.m_arrRefCurves), c.refs);
    EXPECT_EQ(Dropped(m_doc), c.lines);
    // Resets the document so that the curves and dropped lines of this case do not carry over into
    // the next open.
    ASSERT_TRUE(m_doc.OnNewDocument());
  }
}

TEST_F(CurveStorageTest, MissingStoragesAreCreatedEmpty) {
  // An empty element map still gets the version and Contents streams from Open, but neither curve
  // storage.
  ASSERT_TRUE(Open({}));
  EXPECT_EQ(m_doc.m_arrWeightCurves.GetSize(), 0u);
  // The open has added the missing Weight storage, so it can be opened and holds no elements.
  const auto weight = m_doc.m_arrWeightCurves.OpenCurveStorage();
  ASSERT_NE(weight, nullptr);
  EXPECT_TRUE(weight->EnumElements().empty());
  ASSERT_TRUE(m_doc.OnNewDocument());

  // Another reader finds both storages in a sound file.
  const std::string listing = doctest::RunCommand(
      "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
      "print(o.get_type('RefCurve'), o.get_type('Weight'), o.exists('Version'))\" '" +
      m_folder.Join("curves.qxw") + "'");
  // olefile's get_type gives 1 for a storage, so both curve storages exist and Version is still
  // present. RunCommand fails the test if python3 exits non-zero.
  EXPECT_EQ(listing, "1 1 True\n");
}

TEST_F(CurveStorageTest, DamagedSourceGainsNoStorages) {
  // Each damage the reader tolerates is built into a file that holds a Weight stream but no
  // RefCurve storage.
  for (const ToleratedDamageCase& c : ToleratedDamages()) {
    SCOPED_TRACE(c.name);
    CfbWriter writer;
    writer.AddStream(u"Version", qxtools::VersionRecord(8));
    writer.AddStream(u"Contents", qxtools::ContentsArchive(qxtools::ContentsForm{}));
    writer.AddStream(u"Weight/a", Weight(u"A"));
    const std::string bytes = BuildWithDamage(writer, c.damage);
    const std::string native = m_folder.Join("damaged.qxw");
    testsupport::WriteFile(native, bytes);
    ASSERT_TRUE(m_doc.OnOpenDocument(platform::Utf8ToUtf16(native)));
    // The weight curve still loads from the damaged file, and the missing RefCurve reads as empty.
    EXPECT_EQ(Names(m_doc.m_arrWeightCurves), (std::vector<std::u16string>{u"A@a"}));
    EXPECT_EQ(m_doc.m_arrRefCurves.GetSize(), 0u);
    // One note, for the element the source could not gain.
    ASSERT_EQ(m_doc.GetOpenNotes().size(), 1u);
    EXPECT_EQ(
        platform::Utf16ToUtf8(m_doc.GetOpenNotes()[0])
            .rfind("The source was left unchanged and its missing \"RefCurve\" reads as empty: damaged structure: ", 0),
        0u);
    ASSERT_TRUE(m_doc.OnNewDocument());
    // After the reset, the file on disk must still equal the bytes written, because a damaged
    // source is left unchanged.
    EXPECT_EQ(testsupport::ReadFile(native), bytes);
  }
}

TEST_F(CurveStorageTest, DeleteContentsForgetsTheCurves) {
  ASSERT_TRUE(Open({{u"Weight/a", Weight(u"A")}, {u"RefCurve/a", Ref(u"R")}}));
  EXPECT_EQ(m_doc.m_arrWeightCurves.GetSize(), 1u);
  EXPECT_EQ(m_doc.m_arrRefCurves.GetSize(), 1u);
  m_doc.DeleteContents();
  EXPECT_EQ(m_doc.m_arrWeightCurves.GetSize(), 0u);
  EXPECT_EQ(m_doc.m_arrRefCurves.GetSize(), 0u);
  // After DeleteContents, the document no longer gives a reference curve storage.
  EXPECT_EQ(m_doc.m_arrRefCurves.OpenCurveStorage(), nullptr);
}

}  // namespace
