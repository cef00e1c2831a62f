// Compare-table data: the item's two versions, the store of chosen items per measurement, damaged
// stores, and the XML text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "document/CResumeTableItem.h"
#include "lib/ArchiveWriter.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ResumeDataForm;
using qxtools::ResumeItemForm;

// Reads a compare-table store through CResumeTableDatabase::Serialize and returns the archive
// error's cause, or none. The caller supplies the object store.
CArchiveException::Cause Read(CResumeTableDatabase& database, const std::string& bytes, CObjectStore& store) {
  return doctest::ReadArchive(bytes, store, [&database](CArchive& ar) { database.Serialize(ar); });
}

TEST(CResumeTableItem, Versions) {
  // The fields, in order, are version, section, channel, item, user name, name, ID, flags, the two
  // spares, the factor and one more value. Flags are set again below.
  ResumeItemForm form{1, 2, 3, 4, u"User", u"Name", 5, 6, 7, 8, 0.5, 99};
  for (uint32_t version : {0u, 1u}) {
    SCOPED_TRACE(version);
    form.version = version;
    form.flags = 5;
    qxtools::ArchiveWriter w;
    qxtools::ResumeItemRecord(w, form);
    // The value after the item is read and dropped, in both versions.
    w.Long(-12345);
    platform::MemoryByteSource source(w.Data());
    CObjectStore store;
    CArchive ar(source, store);
    CResumeTableItem item;
    item.Serialize(ar);
    // Reading -12345 next shows that the item took exactly its record in either version.
    EXPECT_EQ(ar.ReadLong(), -12345);
    EXPECT_EQ(item.m_nSection, 2);
    EXPECT_EQ(item.m_nChannel, 3);
    EXPECT_EQ(item.m_nItem, 4);
    EXPECT_EQ(item.m_strUserName, u"User");
    EXPECT_EQ(item.m_strName, u"Name");
    EXPECT_EQ(item.m_dwID, 5u);
    // Version 0 leaves flags, spares and factor at 0, -1, -1 and 1.0, whatever the form holds.
    EXPECT_EQ(item.m_dwFlags, version == 0 ? 0u : 5u);
    EXPECT_EQ(item.m_nSpareA, version == 0 ? -1 : 7);
    EXPECT_EQ(item.m_nSpareB, version == 0 ? -1 : 8);
    EXPECT_EQ(item.m_dFactor, version == 0 ? 1.0 : 0.5);
  }
}

TEST(CResumeTableDatabase, Store) {
  CObjectStore store;
  CResumeTableDatabase database;
  // Each data entry is a data version, a measurement ID and its items. The first entry has two
  // default items and the second has none.
  const std::vector<ResumeDataForm> data{{0, 7, {ResumeItemForm{}, ResumeItemForm{}}}, {0, 9, {}}};
  ASSERT_EQ(Read(database, qxtools::CompareTableArchive(data), store), CArchiveException::none);
  ASSERT_EQ(database.size(), 2u);
  EXPECT_EQ(database[0]->m_dwMeasureID, 7u);
  ASSERT_EQ(database[0]->m_Items.size(), 2u);
  // Two equal items come back as two separate objects, not as one shared reference.
  EXPECT_NE(database[0]->m_Items[0], database[0]->m_Items[1]);
  EXPECT_EQ(database[1]->m_dwMeasureID, 9u);
  EXPECT_TRUE(database[1]->m_Items.empty());
}

// Versions other than 0 are refused with badIndex at each of the three levels: store, data entry
// and item.
TEST(CResumeTableDatabase, DamagedStores) {
  struct Case {
    const char* what;
    std::string bytes;
    CArchiveException::Cause cause;
  };
  ResumeItemForm version2;
  version2.version = 2;
  const std::string whole = qxtools::CompareTableArchive({{0, 7, {ResumeItemForm{}}}});
  std::string manyItems = qxtools::CompareTableArchive({{0, 7, {}}});
  // The last four bytes become all ones, so the stream claims far more items than follow, and the
  // read runs into endOfFile.
  manyItems.replace(manyItems.size() - 4, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  const Case cases[] = {
      {"store version 1", qxtools::CompareTableArchive({}, 1), CArchiveException::badIndex},
      {"data version 1", qxtools::CompareTableArchive({{1, 7, {}}}), CArchiveException::badIndex},
      {"item version 2", qxtools::CompareTableArchive({{0, 7, {version2}}}), CArchiveException::badIndex},
      {"without the dropped value", whole.substr(0, whole.size() - 4), CArchiveException::endOfFile},
      {"items beyond the stream", manyItems, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObjectStore store;
    CResumeTableDatabase database;
    EXPECT_EQ(Read(database, c.bytes, store), c.cause);
  }
}

// Opening a document reads its CompareTable stream into m_CompareTable, and DeleteContents empties
// it again.
TEST(CResumeTableDatabase, DocumentKeepsItOrEmptiesIt) {
  testsupport::TempFolder folder;
  doctest::Elements elements{{u"Version", qxtools::VersionRecord(8)},
                             {u"Contents", qxtools::ContentsArchive(qxtools::ContentsForm{})},
                             {u"CompareTable", qxtools::CompareTableArchive(qxtools::sample::CompareTableData())}};
  doctest::WriteDocument(folder.Join("a.qxw"), elements);
  CKTDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("a.qxw")));
  ASSERT_EQ(doc.m_CompareTable.size(), 1u);
  ASSERT_EQ(doc.m_CompareTable[0]->m_Items.size(), 2u);
  EXPECT_EQ(doc.m_CompareTable[0]->m_Items[1]->m_strName, u"LCpeak");
  doc.DeleteContents();
  EXPECT_TRUE(doc.m_CompareTable.empty());

  // A store of version 1 fails to load and leaves an empty store; the document still opens.
  std::string failing = qxtools::CompareTableArchive(qxtools::sample::CompareTableData());
  // Setting the store's first byte to 1 gives version 1, which is refused as in DamagedStores.
  failing[0] = 1;
  elements[u"CompareTable"] = failing;
  doctest::WriteDocument(folder.Join("b.qxw"), elements);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("b.qxw")));
  EXPECT_TRUE(doc.m_CompareTable.empty());
  // A store cut short keeps nothing of what was read before the end.
  elements[u"CompareTable"] = elements[u"CompareTable"].substr(0, 80);
  // The first byte is set back to 0 so that the cut, not the version, makes this read fail.
  elements[u"CompareTable"][0] = 0;
  doctest::WriteDocument(folder.Join("c.qxw"), elements);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("c.qxw")));
  EXPECT_TRUE(doc.m_CompareTable.empty());
}

// SpareA, SpareB and the factor are not written. A CR LF in a name is written as LF and comes back
// as CR LF, and an ID of 4294967295 stays unsigned.
TEST(CResumeTableData, XMLText) {
  CResumeTableItem first;
  first.m_nSection = -1;
  first.m_nItem = 3;
  first.m_strName = u"LAeq";
  first.m_dwID = 4294967295u;
  first.m_dwFlags = 2;
  first.m_nSpareA = 5;
  CResumeTableItem second;
  second.m_strUserName = u"Peak\r\nvalue";
  CResumeTableData data;
  data.m_dwMeasureID = 12;
  data.m_Items = {&first, &second};
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<measureid>12</measureid>\n"
      "\t<itemarray>\n"
      "\t\t<itemnode>\n"
      "\t\t\t<section>-1</section>\n"
      "\t\t\t<channel>0</channel>\n"
      "\t\t\t<item>3</item>\n"
      "\t\t\t<username/>\n"
      "\t\t\t<name>LAeq</name>\n"
      "\t\t\t<id>4294967295</id>\n"
      "\t\t\t<flags>2</flags>\n"
      "\t\t</itemnode>\n"
      "\t\t<itemnode>\n"
      "\t\t\t<section>0</section>\n"
      "\t\t\t<channel>0</channel>\n"
      "\t\t\t<item>0</item>\n"
      "\t\t\t<username>Peak\nvalue</username>\n"
      "\t\t\t<name/>\n"
      "\t\t\t<id>0</id>\n"
      "\t\t\t<flags>0</flags>\n"
      "\t\t</itemnode>\n"
      "\t</itemarray>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(data), expected);
  CKTDoc doc;
  CResumeTableData loaded;
  // The round trip goes through a document, and writing the loaded data again gives the same text.
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(data, &doc), loaded, &doc), expected);
  ASSERT_EQ(loaded.m_Items.size(), 2u);
  EXPECT_EQ(loaded.m_Items[1]->m_strUserName, u"Peak\r\nvalue");
}

}  // namespace
