// Curves of an old document: the curve storages with and without their index, curves that fail
// or repeat a name, and the empty storages an open adds to the source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CKTDoc.h"
#include "lib/CfbDamage.h"
#include "lib/QxwSample.h"
#include "system/Text.h"
#include "system/Paths.h"
#include "support/TestEnvironment.h"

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
  // "ZETA" names the same stream as "zeta" and is not read again.
  EXPECT_EQ(Names(m_doc.m_arrWeightCurves),
            (std::vector<std::u16string>{u"Third@zeta", u"First@alpha", u"Second@mid"}));
  EXPECT_EQ(m_doc.m_arrRefCurves.GetSize(), 0u);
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
  EXPECT_EQ(Names(m_doc.m_arrRefCurves),
            (std::vector<std::u16string>{u"Third@e", u"Limits@a1", u"Octave@b2"}));
}

TEST_F(CurveStorageTest, DamagedIndexTriesEveryElement) {
  ASSERT_TRUE(Open({
      {u"Weight/TABLE000", qxtools::StringArray({u"b", u"a"}).substr(0, 5)},
      {u"Weight/b", Weight(u"B")},
      {u"Weight/a", Weight(u"A")},
  }));
  EXPECT_EQ(Names(m_doc.m_arrWeightCurves), (std::vector<std::u16string>{u"A@a", u"B@b"}));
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
    EXPECT_EQ(platform::Utf16ToUtf8(m_doc.GetOpenNotes()[0]).rfind(
                  "The source was left unchanged and its missing \"RefCurve\" reads as empty: damaged structure: ", 0),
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
