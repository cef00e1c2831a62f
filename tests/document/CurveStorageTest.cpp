// Curves of an old document: the curve storages with and without their index, curves that fail
// or repeat a name, and the empty storages an open adds to the source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CKTDoc.h"
#include "lib/CfbDamage.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace {

using doctest::Elements;
using qxtools::RefCurveForm;
using qxtools::WeightCurveForm;

std::string Weight(const std::u16string& name, float y = 1.0f) {
  WeightCurveForm form;
  form.name = name;
  form.points = {{1.0f, y}};
  return qxtools::WeightCurveStream(form);
}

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
  for (const auto* curve : curves) names.push_back(curve->m_strName + u"@" + curve->m_strSourceName);
  return names;
}

class CurveStorageTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(Dropped(m_doc),
            (std::vector<std::string>{"weighting curve \"missing\": the curve index names a stream that is missing",
                                      "weighting curve \"sub\": the curve index names a stream that is missing"}));
}

TEST_F(CurveStorageTest, WithoutIndexEveryElementInEnumerationOrder) {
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
                                "reference curve \"ccc\": its stream is damaged: archive: bad object or class index"}));
}

TEST_F(CurveStorageTest, DamagedIndexTriesEveryElement) {
  ASSERT_TRUE(Open({
      {u"Weight/TABLE000", qxtools::StringArray({u"b", u"a"}).substr(0, 5)},
      {u"Weight/b", Weight(u"B")},
      {u"Weight/a", Weight(u"A")},
  }));
  EXPECT_EQ(Names(m_doc.m_arrWeightCurves), (std::vector<std::u16string>{u"A@a", u"B@b"}));
  // The index itself is no curve.
  EXPECT_EQ(Dropped(m_doc), std::vector<std::string>{});
}

// Every curve the index lists or the storage holds is converted or named, whatever is damaged.
TEST_F(CurveStorageTest, CurvesLeftOutAreNamed) {
  const std::string weight = Weight(u"Cut");
  const std::string ref = Ref(u"Cut");
  struct Case {
    Elements elements;
    std::vector<std::u16string> weights, refs;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{{u"Weight/TABLE000", qxtools::StringArray({u"gone", u"a"})},
        {u"Weight/a", Weight(u"A")},
        {u"Weight/b", Weight(u"B")}},
       {u"A@a", u"B@b"},
       {},
       {"weighting curve \"gone\": the curve index names a stream that is missing"}},
      {{{u"RefCurve/TABLE000", qxtools::StringArray({u"x"})}, {u"RefCurve/y", Ref(u"Y")}},
       {},
       {u"Y@y"},
       {"reference curve \"x\": the curve index names a stream that is missing"}},
      {{{u"Weight/a", weight.substr(0, weight.size() - 1)}, {u"Weight/b", Weight(u"B")}},
       {u"B@b"},
       {},
       {"weighting curve \"a\": its stream is damaged: archive: unexpected end of file"}},
      {{{u"RefCurve/TABLE000", qxtools::StringArray({u"r"})}, {u"RefCurve/r", ref.substr(0, 12)}},
       {},
       {},
       {"reference curve \"r\": its stream is damaged: archive: unexpected end of file"}},
      {{{u"Weight/a", Weight(u"Same")}, {u"Weight/b", Weight(u"SAME", 2.0f)}},
       {u"Same@a"},
       {},
       {"weighting curve \"b\": its name \"SAME\" is taken by an earlier curve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    ASSERT_TRUE(Open(c.elements));
    EXPECT_EQ(Names(m_doc.m_arrWeightCurves), c.weights);
    EXPECT_EQ(Names(m_doc.m_arrRefCurves), c.refs);
    EXPECT_EQ(Dropped(m_doc), c.lines);
    ASSERT_TRUE(m_doc.OnNewDocument());
  }
}

TEST_F(CurveStorageTest, MissingStoragesAreCreatedEmpty) {
  ASSERT_TRUE(Open({}));
  EXPECT_EQ(m_doc.m_arrWeightCurves.GetSize(), 0u);
  const auto weight = m_doc.m_arrWeightCurves.OpenCurveStorage();
  ASSERT_NE(weight, nullptr);
  EXPECT_TRUE(weight->EnumElements().empty());
  ASSERT_TRUE(m_doc.OnNewDocument());

  // Another reader finds both storages in a sound file.
  const std::string listing = doctest::RunCommand(
      "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
      "print(o.get_type('RefCurve'), o.get_type('Weight'), o.exists('Version'))\" '" +
      m_folder.Join("curves.qxw") + "'");
  EXPECT_EQ(listing, "1 1 True\n");
}

TEST_F(CurveStorageTest, DamagedSourceGainsNoStorages) {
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
    EXPECT_EQ(Names(m_doc.m_arrWeightCurves), (std::vector<std::u16string>{u"A@a"}));
    EXPECT_EQ(m_doc.m_arrRefCurves.GetSize(), 0u);
    // One note, for the element the source could not gain.
    ASSERT_EQ(m_doc.GetOpenNotes().size(), 1u);
    EXPECT_EQ(
        platform::Utf16ToUtf8(m_doc.GetOpenNotes()[0])
            .rfind("The source was left unchanged and its missing \"RefCurve\" reads as empty: damaged structure: ", 0),
        0u);
    ASSERT_TRUE(m_doc.OnNewDocument());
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
  EXPECT_EQ(m_doc.m_arrRefCurves.OpenCurveStorage(), nullptr);
}

}  // namespace
