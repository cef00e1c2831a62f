// Groups and embedded OLE objects: their old forms and their XML.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DrawingTestSupport.h"
#include "drawing/CDrawOleObj.h"
#include "drawing/CKTGroup.h"
#include "drawing/DrawObjTypes.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

// The position and locked rows of an object at the zero position and unlocked, shared by the group
// and OLE expectations.
const char kPosition[] =
    "\t<position>\n\t\t<left>0</left>\n\t\t<top>0</top>\n\t\t<right>0</right>\n\t\t<bottom>0</bottom>\n"
    "\t</position>\n\t<locked>0</locked>\n";

TEST(KTGroup, AnyVersionReadsTheMemberList) {
  ArchiveWriter w;
  // Version 77 is accepted. The outer group counts two members: the first is an inner group of
  // version 1 that takes the next object as its single member, and the last object becomes the
  // outer group's second member.
  Common(w.NewObject("CKTGroup"), 77).Count(2);
  Common(w.NewObject("CKTGroup"), 1).Count(1);
  Common(w.NewObject("CDrawObj"), 1);
  Common(w.NewObject("CDrawObj"), 1);
  CObjectStore store;
  auto* group = Load<CKTGroup>(store, w);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetObjectType(), DrawObjType::kGroup);
  ASSERT_EQ(group->m_members.size(), 2u);
  auto* inner = DynamicDowncast<CKTGroup>(group->m_members[0]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->m_members.size(), 1u);
  // The old form holds no group number, so it stays 0.
  EXPECT_EQ(group->m_nGroupNumber, 0);
}

TEST(KTGroup, XmlHoldsTheGroupNumberOnly) {
  CObjectStore store;
  CKTGroup group;
  // The member does not appear in the XML, which holds only the position rows and the group
  // number.
  group.m_members.push_back(store.Make<CKTGroup>());
  group.m_nGroupNumber = -3;
  const std::string text = testsupport::XMLText(group);
  EXPECT_EQ(text, testsupport::DocumentText(std::string(kPosition) + "\t<group>-3</group>\n"));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kGroup)), text);
}

TEST(DrawOleObj, ReadsItsExtentAndItem) {
  ArchiveWriter w;
  // The extent 30 by -40 loads as stored, not doubled, and the null object leaves no item.
  Common(w.NewObject("CDrawOleObj"), 1, {1, 1, 2, 2}).Long(30).Long(-40).NullObject();
  CObjectStore store;
  auto* ole = Load<CDrawOleObj>(store, w);
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(ole->GetObjectType(), DrawObjType::kOleObj);
  EXPECT_EQ(ole->m_extent.cx, 30);
  EXPECT_EQ(ole->m_extent.cy, -40);
  EXPECT_EQ(ole->m_pItem, nullptr);

  ArchiveWriter version2;
  Common(version2.NewObject("CDrawOleObj"), 2).Long(30).Long(40).NullObject();
  EXPECT_EQ(testsupport::LoadFailure(version2), CArchiveException::badIndex);
  ArchiveWriter shortExtent;
  // The extent's cy is a word where a long is read, so loading ends with endOfFile.
  Common(shortExtent.NewObject("CDrawOleObj"), 1).Long(30).Word(0);
  EXPECT_EQ(testsupport::LoadFailure(shortExtent), CArchiveException::endOfFile);
  // The stored schema must be 0.
  ArchiveWriter schema;
  // The second argument of NewObject stores schema 1, which fails with badSchema even though the
  // fields are whole.
  Common(schema.NewObject("CDrawOleObj", 1), 1).Long(30).Long(40).NullObject();
  EXPECT_EQ(testsupport::LoadFailure(schema), CArchiveException::badSchema);
}

TEST(DrawOleObj, XmlWithoutItemEndsWithTheExtent) {
  CDrawOleObj ole;
  // With no item, the text stops after the extent, written as x and y.
  ole.m_extent = {5, 6};
  const std::string text = testsupport::XMLText(ole);
  EXPECT_EQ(text, testsupport::DocumentText(std::string(kPosition) +
                                            "\t<extent>\n\t\t<x>5</x>\n\t\t<y>6</y>\n\t</extent>\n"));
  EXPECT_EQ(testsupport::XMLRoundTrip(text, drawtest::New(DrawObjType::kOleObj)), text);
}

}  // namespace
