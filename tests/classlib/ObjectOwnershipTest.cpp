// One owner for every loaded object: the store frees each object once, whatever lists refer to it,
// and owners only remove objects from their containers. Meant for the sanitizer build, where a
// double free or a use after free fails the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ArchiveFixture.h"
#include "classlib/CArchive.h"
#include "lib/ArchiveWriter.h"
#include "support/LoadFailure.h"

using qxtools::ArchiveWriter;

namespace {

int g_alive = 0;
int g_freed = 0;

// A drawing-object stand-in: an int32 value.
class TShape : public CObject {
  QX_DECLARE_SERIAL(TShape)
 public:
  TShape() { ++g_alive; }
  ~TShape() override { --g_alive, ++g_freed; }
  void Serialize(CArchive& ar) override { ar >> value; }
  int32_t value = 0;
};

// A group stand-in: its value, then its members in the object-list form. Like every model
// container it holds plain pointers and frees nothing.
class TGroup : public TShape {
  QX_DECLARE_SERIAL(TGroup)
 public:
  void Serialize(CArchive& ar) override {
    TShape::Serialize(ar);
    ar.ReadObjects<TShape>(members);
  }
  std::vector<TShape*> members;
};

// Persistent classes are made on the heap by their store only. ("delete" of one is refused too,
// but GCC 12 does not let a requires-expression see that.)
template <class T>
concept MadeWithNew = requires {
  new T;
};
template <class T>
concept MadeByStore = requires(CObjectStore& store) {
  store.Make<T>();
};
static_assert(!MadeWithNew<TShape> && MadeByStore<TShape>);
static_assert(!MadeWithNew<TGroup> && MadeByStore<TGroup>);

// Page lists of a document: two lists, read one after the other, emptied by their owner.
struct TPageLists {
  std::vector<TShape*> a, b;
  void Serialize(CArchive& ar) {
    ar.ReadObjects<TShape>(a);
    ar.ReadObjects<TShape>(b);
  }
  void DeleteContents() {
    a.clear();
    b.clear();
  }
};

}  // namespace

QX_IMPLEMENT_SERIAL(TShape, CObject, 0)
QX_IMPLEMENT_SERIAL(TGroup, TShape, 0)

namespace {

class ObjectOwnership : public ArchiveFixture {
 protected:
  ObjectOwnership() {
    classes.Register(TShape::kClass);
    classes.Register(TGroup::kClass);
    g_alive = 0;
    g_freed = 0;
  }
  ~ObjectOwnership() override {
    store.Clear();
    EXPECT_EQ(g_alive, 0);
  }
};

TEST_F(ObjectOwnership, AnObjectInTwoListsIsFreedOnce) {
  ArchiveWriter w;
  w.Count(1).NewObject("TShape").Long(7);
  w.Count(1).ObjectRef(w.LastObjectIndex());
  TPageLists lists;
  lists.Serialize(Open(w));
  ASSERT_EQ(lists.a.size(), 1u);
  ASSERT_EQ(lists.b.size(), 1u);
  EXPECT_EQ(lists.a[0], lists.b[0]);

  // One list let go of it; the other still reaches it.
  lists.a.clear();
  EXPECT_EQ(lists.b[0]->value, 7);
  lists.DeleteContents();
  store.Clear();
  EXPECT_EQ(g_freed, 1);
}

TEST_F(ObjectOwnership, AGroupHoldingItselfIsRefusedAndFreedOnce) {
  // Directly, and through a group inside it.
  ArchiveWriter direct;
  direct.NewObject("TGroup").Long(1).Count(1);
  direct.ObjectRef(direct.LastObjectIndex());
  ArchiveWriter nested;
  nested.NewObject("TGroup").Long(1).Count(1);
  const uint32_t outer = nested.LastObjectIndex();
  nested.NewObject("TGroup").Long(2).Count(1).ObjectRef(outer);

  for (const ArchiveWriter* w : {&direct, &nested}) {
    EXPECT_EQ(testsupport::LoadFailure([&] { Open(*w).ReadObject(nullptr); }), CArchiveException::badIndex);
  }
  const int made = g_alive;
  EXPECT_EQ(static_cast<size_t>(made), store.Size());
  store.Clear();
  EXPECT_EQ(g_freed, made);
}

TEST_F(ObjectOwnership, AFlattenedGroupAndAnEmptiedListFreeNothing) {
  ArchiveWriter w;
  w.Count(1).NewObject("TGroup").Long(0).Count(2);
  w.NewObject("TShape").Long(1).NewObject("TShape").Long(2);
  w.Count(0);
  TPageLists lists;
  lists.Serialize(Open(w));
  ASSERT_EQ(lists.a.size(), 1u);

  // Flattening: the members take the group's place in the list; the group only leaves it.
  auto* group = DynamicDowncast<TGroup>(lists.a[0]);
  ASSERT_NE(group, nullptr);
  std::vector<TShape*> members;
  members.swap(group->members);
  lists.a.erase(std::find(lists.a.begin(), lists.a.end(), group));
  lists.a.insert(lists.a.end(), members.begin(), members.end());
  // A repair made outside the archive joins the same store.
  TShape* repair = ar->GetStore().Make<TShape>();
  repair->value = 3;
  lists.b.push_back(repair);
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(lists.a[1]->value, 2);

  lists.DeleteContents();
  EXPECT_EQ(g_freed, 0) << "emptying a list frees nothing";
  EXPECT_EQ(store.Size(), 4u);
  store.Clear();
  EXPECT_EQ(g_freed, 4);
}

}  // namespace
