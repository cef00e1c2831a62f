// The page step: page rows, one row per drawing object with nested groups flattened and groups
// numbered, the value-text rule, list B, and the keywords of text objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "StepCounter.h"
#include "app/ConversionSteps.h"
#include "database/CQXDBDocument.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawOleObj.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/CDrawRect.h"
#include "drawing/CDrawText.h"
#include "drawing/CKTGroup.h"
#include "drawing/CKTValue.h"
#include "support/TestEnvironment.h"

namespace {

using apptest::Query;
using apptest::StepCounter;
using Rows = std::vector<std::vector<std::string>>;

// PageXml builds the exact QX_Data text of one page row, compared by string equality: orientation,
// global-layer flag, the view rectangle 2,4,6,8 that the fixture sets, the objid list, then the
// caller's group section copied as it is, and a closing blank line.
std::string PageXml(int orientation, int globalLayer, const std::string& ids, const std::string& groups = "") {
  const auto list = [](const std::string& key, const std::string& items) {
    // An empty list becomes a self-closing tag such as "\t<objid/>\n"; a non-empty one becomes an
    // open tag, the item lines and a close tag.
    return items.empty() ? "\t<" + key + "/>\n" : "\t<" + key + ">\n" + items + "\t</" + key + ">\n";
  };
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n\t<orientation>" + std::to_string(orientation) +
         "</orientation>\n\t<globallayer>" + std::to_string(globalLayer) +
         "</globallayer>\n\t<lastviewrect>\n\t\t<left>2</left>\n\t\t<top>4</top>\n\t\t<right>6</right>\n"
         "\t\t<bottom>8</bottom>\n\t</lastviewrect>\n" +
         list("objid", ids) + groups + "</qxwxml>\n\n";
}

// Items({1, 2}) gives two indented <int> lines, 1 then 2, ready to go inside a list tag.
std::string Items(std::initializer_list<int> ids) {
  std::string items;
  for (int id : ids) items += "\t\t<int>" + std::to_string(id) + "</int>\n";
  return items;
}

class PageConversionTest : public ::testing::Test {
 protected:
  // The page lists must be installed before GetDrawPageLists can return them, and journalling is
  // switched off before the database is opened; an open that succeeds returns 0.
  PageConversionTest() {
    InstallDrawPageLists(m_doc);
    m_lists = GetDrawPageLists(m_doc);
    // Matches the lastviewrect that PageXml writes into every expected page row.
    m_doc.m_ViewOption.m_rcLastViewRect = {2, 4, 6, 8};
    m_db.SetJournalling(false);
    EXPECT_EQ(m_db.OpenOrCreate(m_folder.Join16("pages.qx3")), 0);
  }
  ~PageConversionTest() override { m_db.Pool().Close(); }

  template <class T>
  T* Make() {
    return m_doc.GetObjectStore().Make<T>();
  }
  CKTGroup* Group(std::initializer_list<CDrawObj*> members) {
    auto* group = Make<CKTGroup>();
    for (CDrawObj* member : members) group->m_members.push_back(member);
    return group;
  }
  // Value makes a value object with the given group and calcValue, so each test can place objects
  // on either side of the group-1 rule.
  CKTValue* Value(int32_t group, int32_t calcValue) {
    auto* value = Make<CKTValue>();
    value->m_nGroup = group;
    value->m_nCalcValue = calcValue;
    return value;
  }
  // Pages and Objects close the database's pool first, then read the file through a separate
  // Query, ordered by QX_ID so row positions are stable.
  Rows Pages() {
    m_db.Pool().Close();
    return Query(m_folder.Join("pages.qx3"), "SELECT QX_ID, QX_PageNumber, QX_Data FROM QX_Page ORDER BY QX_ID");
  }
  Rows Objects(const std::string& columns = "QX_ID, QX_PageID, QX_Type") {
    m_db.Pool().Close();
    return Query(m_folder.Join("pages.qx3"), "SELECT " + columns + " FROM QX_DrawObj ORDER BY QX_ID");
  }

  testsupport::TempFolder m_folder;
  CKTDoc m_doc;
  CDrawPageLists* m_lists = nullptr;
  CQXDBDocument m_db;
  KeywordList m_keywords;
};

// An empty document still gives three page rows: page 0 has two rows (orientation 0 and 1, global
// layer 1) and page 1 has one, each with no objects or groups. No object reports a step.
TEST_F(PageConversionTest, EmptyDocumentGivesTwoRowsForPage0AndOneForPage1) {
  StepCounter counter;
  ConvertPages(m_doc, m_db, m_keywords);
  EXPECT_EQ(Pages(), (Rows{{"1", "0", PageXml(0, 1, "", "\t<groupcount>0</groupcount>\n\t<groupid/>\n")},
                           {"2", "0", PageXml(1, 1, "", "\t<groupcount>0</groupcount>\n\t<groupid/>\n")},
                           {"3", "1", PageXml(0, 0, "", "\t<groupcount>0</groupcount>\n\t<groupid/>\n")}}));
  EXPECT_EQ(counter.Steps(), 0);
  // The three exposure databases.
  EXPECT_EQ(CountConvertSteps(m_doc), 3);
}

// outer holds inner (the text) and second (rect, ole), and the same ole also sits loose on page
// list A.
TEST_F(PageConversionTest, NestedGroupsAreFlattenedAndNumbered) {
  auto* text = Make<CDrawText>();
  text->m_strText = u"Vibration levels at the gate";
  auto* rect = Make<CDrawRect>();
  auto* ole = Make<CDrawOleObj>();
  CKTGroup* inner = Group({text});
  CKTGroup* second = Group({rect, ole});
  CKTGroup* outer = Group({inner, second});
  CDrawObjList& page1 = m_lists->m_arrPageListA[0];
  page1.push_back(outer);
  page1.push_back(ole);
  m_doc.m_nGroupCounter = 5;
  // 3 for the databases plus 2 for the two top-level entries on page 1.
  EXPECT_EQ(CountConvertSteps(m_doc), 3 + 2);

  StepCounter counter;
  ConvertPages(m_doc, m_db, m_keywords);
  // Only one step is counted, although two top-level entries were counted beforehand.
  EXPECT_EQ(counter.Steps(), 1);
  // The group counter starts at 5, so the outer group is numbered 6 and the counter is left at 6.
  EXPECT_EQ(outer->m_nGroupNumber, 6);
  EXPECT_EQ(m_doc.m_nGroupCounter, 6);
  ASSERT_EQ(outer->m_members.size(), 3u);
  EXPECT_EQ(outer->m_members[0], text);
  EXPECT_EQ(outer->m_members[1], rect);
  EXPECT_EQ(outer->m_members[2], ole);
  // Flattening moves the leaves up into the outer group, in order, and leaves the nested group
  // empty.
  EXPECT_TRUE(inner->m_members.empty());

  // Page 1 is row 3: the text and the rectangle, then the group.
  EXPECT_EQ(Objects(), (Rows{{"1", "3", "4"}, {"2", "3", "1"}, {"3", "3", "8"}}));
  const Rows pages = Pages();
  ASSERT_EQ(pages.size(), 3u);
  // The page's objid list holds only the group's row 3, and group0 lists its members' rows 1 and
  // 2.
  EXPECT_EQ(pages[2][2], PageXml(0, 0, Items({3}),
                                 "\t<groupcount>1</groupcount>\n\t<groupid>\n\t\t<int>6</int>\n\t</groupid>\n"
                                 "\t<group0>\n\t\t<int>1</int>\n\t\t<int>2</int>\n\t</group0>\n"));
  // From "Vibration levels at the gate" only three keywords remain; "at" and "the" are not among
  // them.
  EXPECT_EQ(m_keywords, (KeywordList{u"Vibration", u"levels", u"gate"}));
}

// Five value objects of group 1 or 2 go on list A, one of them inside a group, and one goes on
// list B.
TEST_F(PageConversionTest, ValueTextsOfGroup1OnListA) {
  CKTValue* written = Value(1, 8);
  CKTValue* skipped = Value(1, 3);
  CKTValue* zero = Value(1, 0);
  CKTValue* otherGroup = Value(2, 3);
  CKTValue* member = Value(1, 3);
  CKTValue* onListB = Value(1, 3);
  CDrawObjList& listA = m_lists->m_arrPageListA[0];
  for (CDrawObj* obj : {static_cast<CDrawObj*>(written), static_cast<CDrawObj*>(skipped), static_cast<CDrawObj*>(zero),
                        static_cast<CDrawObj*>(otherGroup), static_cast<CDrawObj*>(Group({member}))}) {
    listA.push_back(obj);
  }
  m_lists->m_arrPageListB[0].push_back(onListB);
  StepCounter counter;
  ConvertPages(m_doc, m_db, m_keywords);
  // Five steps are counted for the five top-level entries on list A.
  EXPECT_EQ(counter.Steps(), 5);
  // Group 1 with calcValue 8 is written with calcvalue 1, while the other group's value keeps its
  // 3.
  EXPECT_EQ(written->m_nCalcValue, 1);
  EXPECT_EQ(otherGroup->m_nCalcValue, 3);
  const Rows rows = Objects("QX_Type, QX_Data");
  // Six rows for seven value or group objects: the group-1 value with calcValue 3 on list A gets
  // no row. Column 0 is the type, column 1 the data.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_NE(rows[0][1].find("<calcvalue>1</calcvalue>"), std::string::npos);
  EXPECT_NE(rows[1][1].find("<calcvalue>0</calcvalue>"), std::string::npos);
  EXPECT_NE(rows[2][1].find("<group>2</group>"), std::string::npos);
  // The group's member, then the group, then list B: all written as they are.
  EXPECT_NE(rows[3][1].find("<calcvalue>3</calcvalue>"), std::string::npos);
  EXPECT_EQ(rows[4][0], "8");
  EXPECT_NE(rows[5][1].find("<calcvalue>3</calcvalue>"), std::string::npos);
}

// On list B, a group keeps number 42 and the counter stays at 0. The OLE object gets no row, and
// text here adds no keywords.
TEST_F(PageConversionTest, ListBWritesGroupsWholeAndSkipsOleObjects) {
  auto* text = Make<CDrawText>();
  text->m_strText = u"Keyword candidate";
  CKTGroup* group = Group({Make<CDrawRect>()});
  group->m_nGroupNumber = 42;
  CDrawObjList& listB = m_lists->m_arrPageListB[0];
  listB.push_back(group);
  listB.push_back(Make<CDrawOleObj>());
  listB.push_back(text);
  ConvertPages(m_doc, m_db, m_keywords);
  EXPECT_EQ(group->m_nGroupNumber, 42);
  EXPECT_EQ(m_doc.m_nGroupCounter, 0);
  EXPECT_TRUE(m_keywords.empty());
  // The group is written whole as one type-8 row, with no separate row for the rectangle inside
  // it, followed by the text.
  EXPECT_EQ(Objects(), (Rows{{"1", "3", "8"}, {"2", "3", "4"}}));
  const Rows pages = Pages();
  EXPECT_EQ(pages[2][2], PageXml(0, 0, Items({1, 2}), "\t<groupcount>0</groupcount>\n\t<groupid/>\n"));
}

// The same rectangle on the global layer and on lists A and B gets one row per list.
TEST_F(PageConversionTest, ObjectInTwoListsIsWrittenOncePerList) {
  auto* rect = Make<CDrawRect>();
  m_lists->m_GlobalLayer.push_back(rect);
  m_lists->m_arrPageListA[0].push_back(rect);
  m_lists->m_arrPageListB[0].push_back(rect);
  ConvertPages(m_doc, m_db, m_keywords);
  // Page 0 takes rows 1 and 2, page 1 row 3.
  EXPECT_EQ(Objects(), (Rows{{"1", "1", "1"}, {"2", "3", "1"}, {"3", "3", "1"}}));
}

TEST(FlattenGroups, SharedGroupsGiveTheirLeavesOnce) {
  CObjectStore store;
  auto* leaf = store.Make<CDrawRect>();
  CDrawObj* below = leaf;
  // Every level holds the level below twice, so counting paths would reach the leaf 2^64 times;
  // visiting each shared group only once keeps the result at three entries.
  for (int level = 0; level < 64; ++level) {
    auto* group = store.Make<CKTGroup>();
    group->m_members.push_back(below);
    group->m_members.push_back(below);
    below = group;
  }
  CDrawObjList source;
  source.push_back(below);
  source.push_back(leaf);
  CDrawObjList target;
  FlattenGroups(target, source);
  EXPECT_TRUE(source.empty());
  // The innermost group's two entries, then the source's own; every later visit finds it empty.
  ASSERT_EQ(target.size(), 3u);
  for (CDrawObj* obj : target) EXPECT_EQ(obj, leaf);
}

}  // namespace
