// The drawing-object base: the common part of the old form and of the XML, object ids, the list
// with its legacy-picture replacement and removal of repeated entries, the factory and the
// remapping of old references.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "archive/XMLDocumentWriter.h"
#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "classlib/CException.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawImage.h"
#include "drawing/CDrawObjList.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/CKTGroup.h"
#include "drawing/DrawObjRemap.h"
#include "drawing/DrawObjTypes.h"
#include "support/XMLTexts.h"

namespace {

using drawtest::Common;
using qxtools::ArchiveWriter;
using testsupport::Load;

void ExpectRect(const RECT& rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

// Reads one list in the object-list form.
CDrawObjList LoadList(CObjectStore& store, const ArchiveWriter& w, CKTDoc* doc = nullptr) {
  // The archive is bound to the given store and document and to the registered model classes, so
  // stored class names can be made into objects; the list then reads itself through its own
  // Serialize.
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store, doc, testsupport::ModelClasses());
  CDrawObjList list;
  list.Serialize(ar);
  return list;
}

// Writes a version 1 legacy metafile with the given half-size rectangle and locked 1, followed by
// a word ahead of the image id.
ArchiveWriter& MetaFile(ArchiveWriter& w, RECT half, int32_t imageId) {
  return Common(w.NewObject("CDrawMetaFile"), 1, half, 1).Word(0xABCD).Long(imageId);
}

// Writes a version 1 legacy DIB whose image id follows the common part directly.
ArchiveWriter& Dib(ArchiveWriter& w, int32_t imageId) { return Common(w.NewObject("CDrawDIB"), 1).Long(imageId); }

TEST(DrawObj, CommonPartLoadsAtFullResolution) {
  ArchiveWriter w;
  // The common part has version 7, rectangle (10,20,30,40) and locked 1. The plain base accepts
  // this version and doubles the rectangle.
  Common(w.NewObject("CDrawObj"), 7, {10, 20, 30, 40}, 1);
  CObjectStore store;
  CKTDoc doc;
  CDrawObj* obj = Load<CDrawObj>(store, w, &doc);
  ASSERT_NE(obj, nullptr);
  ExpectRect(obj->m_position, 20, 40, 60, 80);
  EXPECT_EQ(obj->m_bLocked, 1);
  EXPECT_EQ(obj->m_nVersion, 7);
  // The document comes from the archive, and the page stays 0 until a page list sets it.
  EXPECT_EQ(obj->m_pDocument, &doc);
  EXPECT_EQ(obj->m_nPage, 0);
  EXPECT_EQ(obj->GetObjectType(), -1);
}

TEST(DrawObj, LockedWordIsZeroExtendedAndLengthsWrap) {
  ArchiveWriter w;
  // Locked is stored as a word, so 0xFFFF becomes 65535, not -1. The top value 0x40000000
  // overflows when doubled and wraps to INT32_MIN, and the left value -5 becomes -10.
  Common(w.NewObject("CDrawObj"), 1, {-5, 0x40000000, 0, 0}, 0xFFFF);
  CObjectStore store;
  CDrawObj* obj = Load<CDrawObj>(store, w);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->m_bLocked, 65535);
  EXPECT_EQ(obj->m_position.left, -10);
  EXPECT_EQ(obj->m_position.top, INT32_MIN);
  EXPECT_EQ(obj->m_pDocument, nullptr);
}

TEST(DrawObj, ShortCommonPartIsEndOfFile) {
  ArchiveWriter rect;
  // Writes the version and three rectangle longs, then a word where the fourth long belongs.
  rect.NewObject("CDrawObj").Long(1).Long(1).Long(2).Word(3);
  EXPECT_EQ(testsupport::LoadFailure(rect), CArchiveException::endOfFile);
  ArchiveWriter locked;
  // Writes a whole rectangle, then a single byte where the two-byte locked word belongs.
  locked.NewObject("CDrawObj").Long(1).Long(1).Long(2).Long(3).Long(4).Byte(0);
  EXPECT_EQ(testsupport::LoadFailure(locked), CArchiveException::endOfFile);
}

TEST(DrawObj, BareCommonPartWritesPositionThenLocked) {
  CDrawObj obj;
  // Writing does not double: the position is written exactly as set, then locked.
  obj.m_position = {1, -2, 3, 4};
  obj.m_bLocked = 1;
  const std::string text = testsupport::XMLText(obj);
  EXPECT_EQ(text,
            testsupport::DocumentText("\t<position>\n\t\t<left>1</left>\n\t\t<top>-2</top>\n\t\t<right>3</right>\n"
                                      "\t\t<bottom>4</bottom>\n\t</position>\n\t<locked>1</locked>\n"));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CDrawObj read;
  EXPECT_EQ(testsupport::XMLRoundTrip(text, read), text);
}

TEST(DrawObj, IdsCountFromTheDocumentReset) {
  CKTDoc doc;
  // Installing the page lists makes new objects number themselves from the document's counter,
  // starting at 1.
  InstallDrawPageLists(doc);
  CDrawObj first;
  CDrawObj second;
  EXPECT_EQ(first.m_nObjectId, 1);
  EXPECT_EQ(second.m_nObjectId, 2);
  // The document's reset puts the counter back, so the next object is numbered 1 again.
  doc.DeleteContents();
  CDrawObj afterReset;
  EXPECT_EQ(afterReset.m_nObjectId, 1);
}

TEST(DrawObjList, LegacyPictureIsReplacedByAPicture) {
  CKTDoc doc;
  InstallDrawPageLists(doc);
  ArchiveWriter w;
  w.Count(1);
  // The half-size rectangle (50,100,25,40) doubles to left 100, top 200, right 50 and bottom 80,
  // and comes out ordered as 50, 80, 100, 200. The metafile's locked 1 is not carried over, and
  // flags start at 0.
  MetaFile(w, {50, 100, 25, 40}, 9);
  CObjectStore store;
  CDrawObjList list = LoadList(store, w, &doc);
  ASSERT_EQ(list.size(), 1u);
  auto* image = DynamicDowncast<CDrawImage>(list[0]);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetRuntimeClass(), &CDrawImage::kClass);
  ExpectRect(image->m_position, 50, 80, 100, 200);
  EXPECT_EQ(image->m_nImageId, 9);
  EXPECT_EQ(image->m_pDocument, &doc);
  EXPECT_EQ(image->m_nFlags, 0);
  EXPECT_EQ(image->m_nVersion, 1);
  EXPECT_EQ(image->m_bLocked, 0);
  // The legacy object took id 1 while it loaded.
  EXPECT_EQ(image->m_nObjectId, 2);
}

TEST(DrawObjList, ReplacementsKeepTheOrderAndNumberAfterEveryLoadedObject) {
  // The counter is cleared so that ids start at 1. The four loaded objects take ids 1 to 4, and
  // the two replacements, made after all loading, take 5 and 6 in list order while keeping their
  // places.
  g_nObjectIdCounter = 0;
  ArchiveWriter w;
  w.Count(4);
  Common(w.NewObject("CDrawObj"), 1);
  Dib(w, 5);
  MetaFile(w, {}, 6);
  Common(w.NewObject("CDrawObj"), 1);
  CObjectStore store;
  CDrawObjList list = LoadList(store, w);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->GetRuntimeClass(), &CDrawObj::kClass);
  EXPECT_EQ(list[0]->m_nObjectId, 1);
  auto* fromDib = DynamicDowncast<CDrawImage>(list[1]);
  auto* fromMetaFile = DynamicDowncast<CDrawImage>(list[2]);
  ASSERT_NE(fromDib, nullptr);
  ASSERT_NE(fromMetaFile, nullptr);
  EXPECT_EQ(fromDib->m_nImageId, 5);
  EXPECT_EQ(fromMetaFile->m_nImageId, 6);
  EXPECT_EQ(fromDib->m_nObjectId, 5);
  EXPECT_EQ(fromMetaFile->m_nObjectId, 6);
  EXPECT_EQ(list[3]->m_nObjectId, 4);
}

TEST(DrawObjList, LegacyPicturesOfOtherVersionsAreRefused) {
  ArchiveWriter metaFile;
  // Metafile version 2 and DIB version 0 are refused with badIndex.
  Common(metaFile.NewObject("CDrawMetaFile"), 2).Word(0).Long(1);
  EXPECT_EQ(testsupport::LoadFailure(metaFile), CArchiveException::badIndex);
  ArchiveWriter dib;
  Common(dib.NewObject("CDrawDIB"), 0).Long(1);
  EXPECT_EQ(testsupport::LoadFailure(dib), CArchiveException::badIndex);
}

TEST(DrawObjList, NullEntriesAreSkipped) {
  ArchiveWriter w;
  // Of three entries, two are null, so only the real object is kept.
  w.Count(3).NullObject();
  Common(w.NewObject("CDrawObj"), 1);
  w.NullObject();
  CObjectStore store;
  EXPECT_EQ(LoadList(store, w).size(), 1u);
}

TEST(DrawObjList, RemoveDuplicatesKeepsTheFirstEntry) {
  ArchiveWriter w;
  w.Count(4);
  Common(w.NewObject("CDrawObj"), 1);
  const uint32_t first = w.LastObjectIndex();
  Common(w.NewObject("CDrawObj"), 1);
  const uint32_t second = w.LastObjectIndex();
  // Entries three and four refer back to the first two objects, so the loaded list holds each
  // object twice.
  w.ObjectRef(first).ObjectRef(second);
  CObjectStore store;
  CDrawObjList list = LoadList(store, w);
  ASSERT_EQ(list.size(), 4u);
  CDrawObj* a = list[0];
  CDrawObj* b = list[1];
  // The later repeats are removed, and the first entries stay in their original order.
  list.RemoveDuplicates();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], a);
  EXPECT_EQ(list[1], b);
}

TEST(DrawObjList, GroupHoldingItselfIsRefused) {
  ArchiveWriter w;
  // The group's only member is a reference to the group itself, which the load refuses.
  Common(w.NewObject("CKTGroup"), 1).Count(1).ObjectRef(w.LastObjectIndex());
  EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex);
}

TEST(DrawObjList, GroupMembersHaveTheirLegacyPicturesReplaced) {
  ArchiveWriter w;
  // A version 3 group with two members; its member list goes through the same legacy replacement
  // as a top-level list.
  Common(w.NewObject("CKTGroup"), 3).Count(2);
  Dib(w, 4);
  Common(w.NewObject("CDrawObj"), 1);
  CObjectStore store;
  auto* group = Load<CKTGroup>(store, w);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->m_members.size(), 2u);
  auto* image = DynamicDowncast<CDrawImage>(group->m_members[0]);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->m_nImageId, 4);
}

TEST(DrawObjList, XmlHoldsOneNodePerObjectWithItsTypeId) {
  testsupport::ModelClasses();
  CObjectStore store;
  CDrawObjList list;
  auto* image = store.Make<CDrawImage>();
  image->m_nImageId = 12;
  auto* group = store.Make<CKTGroup>();
  group->m_nGroupNumber = 3;
  list.push_back(image);
  list.push_back(group);
  const std::string text =
      ExchangeToXMLText(nullptr, [&](CKTAXMLArchive& ar) { list.SerializeXML(ar, "objects", store); });
  const std::string rect =
      "\t\t\t<position>\n\t\t\t\t<left>0</left>\n\t\t\t\t<top>0</top>\n\t\t\t\t<right>0</right>\n"
      "\t\t\t\t<bottom>0</bottom>\n\t\t\t</position>\n\t\t\t<locked>0</locked>\n";
  EXPECT_EQ(text, testsupport::DocumentText("\t<objects>\n\t\t<objnode>\n\t\t\t<objid>3</objid>\n" + rect +
                                            "\t\t\t<flags>0</flags>\n\t\t\t<id>12</id>\n\t\t</objnode>\n"
                                            "\t\t<objnode>\n\t\t\t<objid>8</objid>\n" +
                                            rect + "\t\t\t<group>3</group>\n\t\t</objnode>\n\t</objects>\n"));

  // Read back; a node whose type id makes no object is skipped.
  std::string withUnknown = text;
  // Sixteen is the length of "<objid>8</objid>". Type 6 is one the factory returns null for, so
  // that node is skipped on reading.
  withUnknown.replace(withUnknown.find("<objid>8</objid>"), 16, "<objid>6</objid>");
  testsupport::ReadingArchive reading(withUnknown);
  CKTAXMLNodeScope root(reading.Archive(), "qxwxml");
  ASSERT_TRUE(root);
  CDrawObjList read;
  read.SerializeXML(reading.Archive(), "objects", store);
  ASSERT_EQ(read.size(), 1u);
  auto* readImage = DynamicDowncast<CDrawImage>(read[0]);
  ASSERT_NE(readImage, nullptr);
  EXPECT_EQ(readImage->m_nImageId, 12);
}

TEST(DrawObjFactory, MakesTheRegisteredTypesOnly) {
  testsupport::ModelClasses();
  CObjectStore store;
  // Unregistered and out-of-range type ids, including 23 to 26 and the int32 extremes, all give
  // null.
  for (int32_t type : {-1, 0, 6, 23, 24, 25, 26, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(CreateObjectByType(store, type), nullptr) << type;
  }
  // With the counter at 40, the new picture takes id 41, and the store owns it, which gives a size
  // of 1.
  g_nObjectIdCounter = 40;
  CDrawObj* image = CreateObjectByType(store, DrawObjType::kImage);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetRuntimeClass(), &CDrawImage::kClass);
  EXPECT_EQ(image->m_nObjectId, 41);
  EXPECT_EQ(store.Size(), 1u);
}

TEST(DrawObjFactory, RefusesWhatItCannotMake) {
  testsupport::ModelClasses();
  // Registration throws when the type and class do not form an accepted pair: waterfall, 6, group
  // with the picture class, or graph with a legacy picture class. Registering the picture class
  // for its own type again is accepted.
  EXPECT_THROW(RegisterDrawObjType(DrawObjType::kWaterfall, CDrawImage::kClass), std::logic_error);
  EXPECT_THROW(RegisterDrawObjType(6, CDrawImage::kClass), std::logic_error);
  EXPECT_THROW(RegisterDrawObjType(DrawObjType::kGroup, CDrawImage::kClass), std::logic_error);
  EXPECT_THROW(RegisterDrawObjType(DrawObjType::kGraph, CDrawLegacyPicture::kClass), std::logic_error);
  EXPECT_NO_THROW(RegisterDrawObjType(DrawObjType::kImage, CDrawImage::kClass));
}

TEST(DrawObjRemap, FirstEqualOldIdWins) {
  const DrawObjIdArray oldIds{4, 7, 4};
  const DrawObjIdArray newIds{10, 11, 12};
  // Old ids {4,7,4} map to {10,11,12}. Id 4 matches its first entry and becomes 10, 7 becomes 11,
  // and 5, which has no match, stays 5.
  for (auto [before, after] : {std::pair{4, 10}, {7, 11}, {5, 5}}) {
    CDrawImage image;
    image.m_nImageId = before;
    image.RemapImageIds(DrawObjIdMap(oldIds, newIds));
    EXPECT_EQ(image.m_nImageId, after) << before;
    // Curves are no picture's business.
    image.RemapWeightingIds(DrawObjIdMap(oldIds, newIds));
    image.RemapRefCurveIds(DrawObjIdMap(oldIds, newIds));
    EXPECT_EQ(image.m_nImageId, after) << before;
  }
}

TEST(DrawObjRemap, MissingNewIdIsAnInvalidArgument) {
  CDrawImage image;
  image.m_nImageId = 2;
  // Two old ids against one new id throw, and the image keeps its id 2.
  EXPECT_THROW(image.RemapImageIds(DrawObjIdMap({1, 2}, {5})), CInvalidArgException);
  EXPECT_EQ(image.m_nImageId, 2);
}

TEST(DrawObjRemap, GroupPassesOnToEveryMemberOnce) {
  CObjectStore store;
  auto* image = store.Make<CDrawImage>();
  image->m_nImageId = 1;
  auto* legacy = store.Make<CDrawDIB>();
  legacy->m_nImageId = 3;
  auto* inner = store.Make<CKTGroup>();
  inner->m_members.push_back(image);
  auto* outer = store.Make<CKTGroup>();
  // The picture is reached three times; a second remap would turn 2 into 3.
  outer->m_members.push_back(inner);
  outer->m_members.push_back(image);
  outer->m_members.push_back(inner);
  outer->m_members.push_back(legacy);
  // The map is 1→2, 2→3, 3→12. The picture is reached three times but moves once, to 2, and the
  // legacy DIB takes part too, going from 3 to 12.
  outer->RemapImageIds(DrawObjIdMap({1, 2, 3}, {2, 3, 12}));
  EXPECT_EQ(image->m_nImageId, 2);
  EXPECT_EQ(legacy->m_nImageId, 12);
}

TEST(DrawObjRemap, SharedNestingStaysLinear) {
  // Each group holds the one below it twice: without visiting each object once, a walk would
  // take 2^64 steps.
  CObjectStore store;
  auto* image = store.Make<CDrawImage>();
  image->m_nImageId = 5;
  CDrawObj* below = image;
  for (int level = 0; level < 64; ++level) {
    auto* group = store.Make<CKTGroup>();
    group->m_members.push_back(below);
    group->m_members.push_back(below);
    below = group;
  }
  CDrawObjList list;
  list.push_back(below);
  list.push_back(image);
  const DrawObjIdMap ids({5}, {6});
  // An image remap over the list reaches the picture through 64 nested levels and also directly,
  // yet moves it only once, from 5 to 6.
  CDrawObjRemap remap(DrawObjRemapKind::Image, ids);
  remap.Remap(list);
  EXPECT_EQ(image->m_nImageId, 6);
}

}  // namespace
