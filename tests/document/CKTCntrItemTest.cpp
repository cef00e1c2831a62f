// Embedded OLE items: the record read in full, the document's item list (items read at the end of
// the main archive and inside the page lists), the next item number, and the XML text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "app/ModelSetup.h"
#include "classlib/CArchive.h"
#include "document/CKTCntrItem.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawOleObj.h"
#include "lib/ArchiveWriter.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::OleItemForm;

// An OLE drawing object: its common part (version 1, a rectangle, not locked) and its extent; its
// item follows.
ArchiveWriter& OleObject(ArchiveWriter& w) {
  return w.NewObject("CDrawOleObj").Long(1).Long(0).Long(0).Long(10).Long(10).Word(0).Long(100).Long(50);
}

class CKTCntrItemTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterModelClasses(PersistentClasses()); }

  // Opens a version 8 document with the given OLE item part of the main archive.
  bool Open(const std::function<void(ArchiveWriter&)>& items, doctest::Elements extra = {},
            std::function<void(ArchiveWriter&, uint16_t)> pageLists = nullptr) {
    qxtools::ContentsForm form;
    form.oleItems = items;
    if (pageLists) form.pageLists = pageLists;
    extra[u"Version"] = qxtools::VersionRecord(8);
    extra[u"Contents"] = qxtools::ContentsArchive(form);
    doctest::WriteDocument(m_folder.Join("items.qxw"), extra);
    return m_doc.OnOpenDocument(m_folder.Join16("items.qxw"));
  }
  const CKTCntrItem& Item(size_t i) { return *DynamicDowncast<CKTCntrItem>(m_doc.GetDocItems().at(i)); }

  testsupport::TempFolder m_folder;
  CKTDoc m_doc;
};

TEST_F(CKTCntrItemTest, RecordIsReadInFull) {
  ASSERT_TRUE(Open(
      [](ArchiveWriter& w) {
        w.DWord(2);
        qxtools::OleItemRecord(w, OleItemForm{256, 4, 0xFFFFFFFF, 1, 4});
        qxtools::OleItemRecord(w, OleItemForm{256, 2, 0, 0, 1});
      },
      {{u"Embedding 4/CONTENTS", "x"}, {u"Embedding 2/", ""}}));
  ASSERT_EQ(m_doc.GetDocItems().size(), 2u);
  EXPECT_EQ(Item(0).m_dwItemNumber, 4u);
  EXPECT_EQ(Item(0).m_bLinkFlag, 1);
  EXPECT_EQ(Item(0).m_dwDrawAspect, 4u);
  EXPECT_EQ(Item(0).m_nLastOleError, 0);
  EXPECT_EQ(Item(0).GetDocument(), &m_doc);
  EXPECT_EQ(Item(1).m_dwItemNumber, 2u);
  EXPECT_EQ(Item(1).m_bLinkFlag, 0);
  EXPECT_EQ(Item(1).m_dwDrawAspect, 1u);
  // The next item number follows the largest one read.
  EXPECT_EQ(m_doc.GetNextItemNumber(), 5u);

  m_doc.DeleteContents();
  EXPECT_TRUE(m_doc.GetDocItems().empty());
  EXPECT_EQ(m_doc.GetNextItemNumber(), 1u);
}

TEST_F(CKTCntrItemTest, MissingEmbeddingIsNotedAndTheLoadGoesOn) {
  ASSERT_TRUE(Open([](ArchiveWriter& w) {
    w.DWord(1);
    qxtools::OleItemRecord(w, OleItemForm{256, 7, 0, 0, 1});
  }));
  ASSERT_EQ(m_doc.GetDocItems().size(), 1u);
  EXPECT_EQ(Item(0).m_dwItemNumber, 7u);
  EXPECT_EQ(Item(0).m_nLastOleError, CKTCntrItem::kStorageNotFound);
  EXPECT_EQ(m_doc.GetNextItemNumber(), 8u);
}

TEST_F(CKTCntrItemTest, DamagedRecordsFailTheOpen) {
  struct Case {
    const char* what;
    std::function<void(ArchiveWriter&)> items;
  };
  const Case cases[] = {
      {"wrong format",
       [](ArchiveWriter& w) {
         qxtools::OleItemRecord(w.DWord(1), OleItemForm{255, 1, 0, 0, 1});
       }},
      {"cut record",
       [](ArchiveWriter& w) { w.DWord(1).NewObject("CKTCntrItem").DWord(256).DWord(1).DWord(0).Word(0); }},
      {"another class", [](ArchiveWriter& w) { w.DWord(1).NewObject("CStreamObj"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Open(c.items));
    EXPECT_TRUE(m_doc.GetDocItems().empty());
  }
}

TEST_F(CKTCntrItemTest, ItemsOfDrawingObjectsJoinOnce) {
  InstallModel(m_doc);
  uint32_t firstItem = 0;
  uint32_t secondItem = 0;
  ASSERT_TRUE(Open(
      [&](ArchiveWriter& w) {
        // The list at the end refers to the items the page objects read, and adds one of its own.
        w.DWord(4).ObjectRef(firstItem).ObjectRef(secondItem).ObjectRef(firstItem);
        qxtools::OleItemRecord(w, OleItemForm{256, 3, 0, 0, 1});
      },
      {{u"Embedding 1/", ""}, {u"Embedding 2/", ""}, {u"Embedding 3/", ""}},
      [&](ArchiveWriter& w, uint16_t pageCount) {
        // The global layer: two objects holding the first item.
        w.Count(2);
        qxtools::OleItemRecord(OleObject(w), OleItemForm{256, 1, 0, 0, 1});
        firstItem = w.LastObjectIndex();
        OleObject(w).ObjectRef(firstItem);
        // Page 1 of list A: an object holding the second item.
        w.Count(1);
        qxtools::OleItemRecord(OleObject(w), OleItemForm{256, 2, 0, 0, 1});
        secondItem = w.LastObjectIndex();
        for (int list = 1; list < 2 * pageCount; ++list) w.Count(0);
      }));
  ASSERT_EQ(m_doc.GetDocItems().size(), 3u);
  EXPECT_EQ(Item(0).m_dwItemNumber, 1u);
  EXPECT_EQ(Item(1).m_dwItemNumber, 2u);
  EXPECT_EQ(Item(2).m_dwItemNumber, 3u);
  EXPECT_EQ(m_doc.GetNextItemNumber(), 4u);
  // Each item knows an object that holds it; the one only the list holds has none.
  EXPECT_NE(DynamicDowncast<CDrawOleObj>(Item(0).m_pOwner), nullptr);
  EXPECT_NE(DynamicDowncast<CDrawOleObj>(Item(1).m_pOwner), nullptr);
  EXPECT_EQ(Item(2).m_pOwner, nullptr);

  // An OLE object holding anything but an item fails the open.
  EXPECT_FALSE(Open([](ArchiveWriter& w) { w.DWord(0); }, {},
                    [](ArchiveWriter& w, uint16_t pageCount) {
                      w.Count(1);
                      qxtools::PictureRecord(OleObject(w), qxtools::PictureForm{});
                      for (int list = 0; list < 2 * pageCount; ++list) w.Count(0);
                    }));
}

TEST_F(CKTCntrItemTest, XMLText) {
  CKTCntrItem item;
  item.m_dwItemNumber = 12;
  item.m_bLinkFlag = 1;
  item.m_dwDrawAspect = 4294967295u;
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<itemnumber>12</itemnumber>\n"
      "\t<itemnumber>1</itemnumber>\n"
      "\t<drawaspect>4294967295</drawaspect>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(item), expected);

  // Loading joins the context document.
  CKTCntrItem loaded;
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(item, &m_doc), loaded, &m_doc), expected);
  EXPECT_EQ(loaded.m_bLinkFlag, 1);
  EXPECT_EQ(loaded.GetDocument(), &m_doc);
  ASSERT_EQ(m_doc.GetDocItems().size(), 1u);
  EXPECT_EQ(m_doc.GetDocItems()[0], &loaded);
  m_doc.DeleteContents();
}

}  // namespace
