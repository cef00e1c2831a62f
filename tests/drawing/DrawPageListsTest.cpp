// The document's page lists: the global layer and page lists A and B read from the main archive,
// their repeated entries dropped, their objects told their page, and everything forgotten again
// by the document's reset.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "app/ModelSetup.h"
#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawImage.h"
#include "drawing/CDrawPageLists.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;

// Global layer: a picture and a plain object. Page 1, list A: the plain object again, a new
// object, and that one again. Page 2, list A: empty. Page 1, list B: a legacy picture. Page 2,
// list B: the picture of the global layer.
void WritePageLists(ArchiveWriter& w) {
  w.Count(2);
  Common(w.NewObject("CDrawImage"), 2, {1, 2, 3, 4}).Long(0x10).Long(7);
  const uint32_t image = w.LastObjectIndex();
  Common(w.NewObject("CDrawObj"), 1);
  const uint32_t plain = w.LastObjectIndex();
  w.Count(3).ObjectRef(plain);
  Common(w.NewObject("CDrawObj"), 1);
  w.ObjectRef(w.LastObjectIndex());
  w.Count(0);
  w.Count(1);
  Common(w.NewObject("CDrawDIB"), 1).Long(8);
  w.Count(1).ObjectRef(image);
}

void ExpectPages(const CDrawPageLists& lists) {
  ASSERT_EQ(lists.m_GlobalLayer.size(), 2u);
  ASSERT_EQ(lists.m_arrPageListA.size(), 2u);
  ASSERT_EQ(lists.m_arrPageListB.size(), 2u);
  const CDrawObjList& page1A = lists.m_arrPageListA[0];
  ASSERT_EQ(page1A.size(), 2u);
  EXPECT_EQ(page1A[0], lists.m_GlobalLayer[1]);
  EXPECT_TRUE(lists.m_arrPageListA[1].empty());
  ASSERT_EQ(lists.m_arrPageListB[0].size(), 1u);
  auto* replaced = DynamicDowncast<CDrawImage>(lists.m_arrPageListB[0][0]);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->m_nImageId, 8);
  EXPECT_EQ(replaced->m_nPage, 1);
  ASSERT_EQ(lists.m_arrPageListB[1].size(), 1u);
  // An object in two lists has the page of the list read last.
  EXPECT_EQ(lists.m_GlobalLayer[0], lists.m_arrPageListB[1][0]);
  EXPECT_EQ(lists.m_GlobalLayer[0]->m_nPage, 2);
  EXPECT_EQ(lists.m_GlobalLayer[1]->m_nPage, 1);
  EXPECT_EQ(page1A[1]->m_nPage, 1);
}

// Page lists read straight from an archive of their own.
class DrawPageListsTest : public ::testing::Test {
 protected:
  void Read(const ArchiveWriter& w, uint16_t pageCount) {
    platform::MemoryByteSource source(w.Data());
    CArchive ar(source, m_store, &m_doc, testsupport::ModelClasses());
    m_lists.Serialize(m_doc, ar, pageCount);
  }

  CObjectStore m_store;
  CKTDoc m_doc;
  CDrawPageLists m_lists;
};

TEST_F(DrawPageListsTest, ReadsTheGlobalLayerAndBothListsOfEveryPage) {
  ArchiveWriter w;
  WritePageLists(w);
  Read(w, 2);
  CDrawPageLists& lists = m_lists;
  ExpectPages(lists);

  lists.DeleteContents();
  EXPECT_TRUE(lists.m_GlobalLayer.empty());
  ASSERT_EQ(lists.m_arrPageListA.size(), 1u);
  ASSERT_EQ(lists.m_arrPageListB.size(), 1u);
  EXPECT_TRUE(lists.m_arrPageListA[0].empty());
  EXPECT_TRUE(lists.m_arrPageListB[0].empty());
  EXPECT_EQ(g_nObjectIdCounter, 0);
}

TEST_F(DrawPageListsTest, NoPagesGiveNoPageLists) {
  ArchiveWriter w;
  w.Count(0);
  Read(w, 0);
  EXPECT_TRUE(m_lists.m_arrPageListA.empty());
  EXPECT_TRUE(m_lists.m_arrPageListB.empty());
}

TEST_F(DrawPageListsTest, PageCountBeyondTheStreamIsRefusedBeforeAnythingIsMade) {
  ArchiveWriter w;
  w.Count(0).Count(0);
  try {
    Read(w, 0xFFFF);
    FAIL() << "no failure";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  EXPECT_EQ(m_lists.m_arrPageListA.size(), 1u);
}

TEST(DrawPageLists, DocumentOpensPagesOfDrawingObjectsAndForgetsThemOnReset) {
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  qxtools::ContentsForm form;
  form.pageCount = 2;
  form.pageLists = [](ArchiveWriter& w, uint16_t) { WritePageLists(w); };
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(form));
  cfb.Write(folder.Join("pages.qxw"));

  CKTDoc doc;
  InstallModel(doc);
  CDrawPageLists* lists = GetDrawPageLists(doc);
  ASSERT_NE(lists, nullptr);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("pages.qxw")));
  EXPECT_EQ(doc.m_nPageCount, 2);
  ExpectPages(*lists);
  EXPECT_EQ(lists->m_GlobalLayer[0]->m_pDocument, &doc);
  EXPECT_EQ(lists->m_GlobalLayer[0]->m_nObjectId, 1);

  // The objects in two lists are freed once, by the document's store.
  doc.DeleteContents();
  EXPECT_TRUE(lists->m_GlobalLayer.empty());
  EXPECT_EQ(lists->m_arrPageListA.size(), 1u);
  EXPECT_EQ(doc.GetObjectStore().Size(), 0u);
  CDrawObj next;
  EXPECT_EQ(next.m_nObjectId, 1);
}

TEST(DrawPageLists, DocumentWithoutThemIsNotAskedForThem) {
  CKTDoc doc;
  EXPECT_EQ(GetDrawPageLists(doc), nullptr);
}

}  // namespace
