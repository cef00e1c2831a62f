// Objects and classes of the binary object archive: tags, the load map, the class registry,
// requested classes, shared and self-referring objects, object containers and their ownership.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "ArchiveFixture.h"
#include "classlib/CArchive.h"
#include "classlib/CDocItem.h"
#include "lib/ArchiveWriter.h"
#include "support/LoadFailure.h"

using qxtools::ArchiveWriter;

namespace {

int g_alive = 0;  // test objects not yet destroyed
int g_made = 0;   // test objects made so far

// WORD value; nothing else.
class TLeaf : public CObject {
  QX_DECLARE_SERIAL(TLeaf)
 public:
  TLeaf() { ++g_alive, ++g_made; }
  TLeaf(const TLeaf&) = delete;
  ~TLeaf() override { --g_alive; }
  void Serialize(CArchive& ar) override { ar >> value; }
  uint16_t value = 0;
};
QX_IMPLEMENT_SERIAL(TLeaf, CObject, VERSIONABLE_SCHEMA | 2)

class TBranch : public TLeaf {
  QX_DECLARE_SERIAL(TBranch)
};
QX_IMPLEMENT_SERIAL(TBranch, TLeaf, 0)

// int32 value, any object, a list of nodes; a negative value is refused after all that.
class TNode : public CObject {
  QX_DECLARE_SERIAL(TNode)
 public:
  TNode() { ++g_alive, ++g_made; }
  TNode(const TNode&) = delete;
  ~TNode() override { --g_alive; }
  void Serialize(CArchive& ar) override {
    ar >> value;
    link = ar.ReadObject(nullptr);
    ar.ReadObjects<TNode>(children);
    if (value < 0) throw CArchiveException(CArchiveException::badIndex);
  }
  int32_t value = 0;
  CObject* link = nullptr;
  std::vector<TNode*> children;
};
QX_IMPLEMENT_SERIAL(TNode, CObject, 0)

// Reads a node and, when the node fails, goes on with the next object.
class TTolerant : public CObject {
  QX_DECLARE_SERIAL(TTolerant)
 public:
  void Serialize(CArchive& ar) override {
    try {
      first = ar.ReadObject(nullptr);
    } catch (const CArchiveException&) {
    }
    second = ar.ReadObject(nullptr);
  }
  CObject* first = nullptr;
  CObject* second = nullptr;
};
QX_IMPLEMENT_SERIAL(TTolerant, CObject, 0)

class TItem : public CDocItem {
  QX_DECLARE_SERIAL(TItem)
};
QX_IMPLEMENT_SERIAL(TItem, CDocItem, 0)

class TDynamic : public CObject {
  QX_DECLARE_DYNAMIC(TDynamic)
};
QX_IMPLEMENT_DYNAMIC(TDynamic, CObject)

// A class whose factory gives nothing.
std::unique_ptr<CObject> MakeNothing() { return nullptr; }
constinit const CRuntimeClass kBroken{"TBroken", 0, &CObject::kClass, &MakeNothing};

class Archive : public ArchiveFixture {
 protected:
  Archive() {
    RegisterClassLibClasses(classes);
    for (const CRuntimeClass* cls : {RuntimeClassOf<TLeaf>(), RuntimeClassOf<TBranch>(), RuntimeClassOf<TNode>(),
                                     RuntimeClassOf<TTolerant>(), RuntimeClassOf<TItem>(), &kBroken}) {
      classes.Register(*cls);
    }
    g_made = 0;
  }
  ~Archive() override {
    store.Clear();
    EXPECT_EQ(g_alive, 0);
  }
};

TEST_F(Archive, NullNewSharedAndBigTagObjects) {
  ArchiveWriter w;
  w.NullObject()
      .Hex("FF FF 02 00 05 00 54 4C 65 61 66")
      .Word(11)  // new class record TLeaf, index 1; object 2
      .Hex("01 80")
      .Word(12)      // class reference 1; object 3
      .Hex("02 00")  // object 2 again
      .BigTag(3)     // object 3 through the big tag
      .BigTag(0x80000001)
      .Word(13);  // class 1 through the big tag; object 4
  CArchive& a = Open(w);
  EXPECT_EQ(a.ReadObject(nullptr), nullptr);
  auto* first = a.ReadObjectAs<TLeaf>();
  auto* second = a.ReadObjectAs<TLeaf>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 11);
  EXPECT_EQ(second->value, 12);
  EXPECT_EQ(a.ReadObject(nullptr), first);
  EXPECT_EQ(a.ReadObject(RuntimeClassOf<TLeaf>()), second);
  EXPECT_EQ(a.ReadObjectAs<TLeaf>()->value, 13);
  EXPECT_EQ(store.Size(), 3u);
}

TEST_F(Archive, IndexesFrom0x7FFFNeedTheBigTag) {
  // 0x7FFF objects after the class record fill indexes 2..0x8000.
  ArchiveWriter w;
  w.NewObject("TLeaf").Word(0);
  for (uint16_t i = 1; i < 0x7FFF; ++i) w.NewObject("TLeaf").Word(i);
  ASSERT_EQ(w.LastObjectIndex(), 0x8000u);
  w.ObjectRef(0x7FFE).ObjectRef(0x7FFF).ObjectRef(0x8000);
  ASSERT_EQ(w.Size(), 11 + 2 + 4 * (0x7FFEu) + 2 + 6 + 6);
  CArchive& a = Open(w);
  for (int i = 0; i < 0x7FFF; ++i) ASSERT_EQ(a.ReadObjectAs<TLeaf>()->value, i);
  EXPECT_EQ(a.ReadObjectAs<TLeaf>()->value, 0x7FFC);
  EXPECT_EQ(a.ReadObjectAs<TLeaf>()->value, 0x7FFD);
  EXPECT_EQ(a.ReadObjectAs<TLeaf>()->value, 0x7FFE);
}

TEST_F(Archive, BadIndexes) {
  struct Case {
    const char* what;
    ArchiveWriter bytes;
  } cases[] = {
      {"object index of a class", ArchiveWriter().NewObject("TLeaf").Word(1).ObjectRef(1)},
      {"object index past the map", ArchiveWriter().NewObject("TLeaf").Word(1).ObjectRef(3)},
      {"object index on a fresh map", ArchiveWriter().ObjectRef(1)},
      {"big object index past the map", ArchiveWriter().BigTag(0x7FFFFFFF)},
      {"class index 0", ArchiveWriter().Hex("00 80")},
      {"class index of an object", ArchiveWriter().NewObject("TLeaf").Word(1).ClassRef(2)},
      {"class index past the map", ArchiveWriter().NewObject("TLeaf").Word(1).ClassRef(3)},
      {"largest big class index", ArchiveWriter().BigTag(0xFFFFFFFF)},
  };
  for (Case& c : cases) {
    CArchive& a = Open(c.bytes);
    EXPECT_EQ(testsupport::LoadFailure([&] {
                while (true) a.ReadObject(nullptr);
              }),
              CArchiveException::badIndex)
        << c.what;
  }
}

TEST_F(Archive, ClassRecords) {
  struct Case {
    const char* what;
    ArchiveWriter bytes;
    CArchiveException::Cause cause;
  } cases[] = {
      {"versionable class, other schema", ArchiveWriter().NewObject("TLeaf", 3).Word(1), CArchiveException::none},
      {"fixed class, its schema", ArchiveWriter().NewObject("TBranch", 0).Word(1), CArchiveException::none},
      {"fixed class, other schema", ArchiveWriter().NewObject("TBranch", 3).Word(1), CArchiveException::badSchema},
      {"unknown name", ArchiveWriter().NewObject("TTree").Word(1), CArchiveException::badClass},
      {"name in another case", ArchiveWriter().NewObject("tleaf").Word(1), CArchiveException::badClass},
      {"registered base without factory", ArchiveWriter().NewObject("CDocItem"), CArchiveException::badClass},
      {"name of 64 characters", ArchiveWriter().NewObject(std::string(64, 'T')), CArchiveException::badClass},
      {"name cut by the end", ArchiveWriter().Hex("FF FF 00 00 05 00 54 4C 65"), CArchiveException::badClass},
      {"record cut by the end", ArchiveWriter().Hex("FF FF 00 00 05"), CArchiveException::endOfFile},
      {"tag cut by the end", ArchiveWriter().Hex("FF"), CArchiveException::endOfFile},
      {"big tag cut by the end", ArchiveWriter().Hex("FF 7F 01 00"), CArchiveException::endOfFile},
      {"object data cut by the end", ArchiveWriter().NewObject("TLeaf").Byte(1), CArchiveException::endOfFile},
  };
  for (Case& c : cases) {
    CArchive& a = Open(c.bytes);
    EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObject(nullptr); }), c.cause) << c.what;
  }
}

TEST_F(Archive, FactoryWithoutObjectIsOutOfMemory) {
  CArchive& a = Open(ArchiveWriter().NewObject("TBroken"));
  EXPECT_THROW(a.ReadObject(nullptr), CMemoryException);
}

TEST_F(Archive, RequestedClassIsCheckedBeforeTheDataIsRead) {
  ArchiveWriter w;
  w.NewObject("TBranch").Word(7).NewObject("TNode").Long(1).NullObject().Count(0).NewObject("TLeaf").Word(8);
  CArchive& a = Open(w);
  auto* branch = a.ReadObjectAs<TLeaf>();
  EXPECT_EQ(branch->value, 7);
  EXPECT_TRUE(branch->IsKindOf(RuntimeClassOf<TBranch>()));
  EXPECT_EQ(g_made, 1);
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObjectAs<TLeaf>(); }), CArchiveException::badClass);
  EXPECT_EQ(g_made, 1) << "no node may be made";

  // The same for an object read before, and for a class tag alone.
  CArchive& b = Open(ArchiveWriter().NewObject("TLeaf").Word(1).ObjectRef(2).ClassRef(1));
  b.ReadObject(nullptr);
  EXPECT_EQ(testsupport::LoadFailure([&] { b.ReadObjectAs<TBranch>(); }), CArchiveException::badClass);
  EXPECT_EQ(testsupport::LoadFailure([&] { b.ReadClass(RuntimeClassOf<TNode>()); }), CArchiveException::badClass);
}

TEST_F(Archive, RequestedClassMustBePersistent) {
  CArchive& a = Open(ArchiveWriter().NewObject("TLeaf").Word(1));
  EXPECT_THROW(a.ReadObject(RuntimeClassOf<TDynamic>()), CNotSupportedException);
  EXPECT_THROW(a.ReadObject(&CObject::kClass), CNotSupportedException);
  EXPECT_THROW(a.ReadClass(&CObject::kClass), CNotSupportedException);
  EXPECT_EQ(a.ReadObjectAs<TLeaf>()->value, 1) << "nothing may have been read";
}

TEST_F(Archive, ItemsReadWithTheDocumentItemClass) {
  CArchive& a = Open(ArchiveWriter().NewObject("TItem").NewObject("TLeaf").Word(1));
  EXPECT_NE(a.ReadObjectAs<CDocItem>(), nullptr);
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObjectAs<CDocItem>(); }), CArchiveException::badClass);
}

TEST_F(Archive, ReadClassAlone) {
  ArchiveWriter w;
  w.NewClass("TLeaf").ClassRef(1).NewClass("TBranch").NullObject();
  CArchive& a = Open(w);
  EXPECT_EQ(a.ReadClass(), RuntimeClassOf<TLeaf>());
  EXPECT_EQ(a.ReadClass(RuntimeClassOf<TLeaf>()), RuntimeClassOf<TLeaf>());
  EXPECT_EQ(a.ReadClass(RuntimeClassOf<TLeaf>()), RuntimeClassOf<TBranch>());
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadClass(); }), CArchiveException::badIndex)
      << "an object tag where a class is due";
  EXPECT_EQ(g_made, 0);
}

TEST_F(Archive, ObjectReferringToItself) {
  ArchiveWriter w;
  w.NewObject("TNode").Long(1);
  w.ObjectRef(w.LastObjectIndex()).Count(0);
  CArchive& a = Open(w);
  auto* node = a.ReadObjectAs<TNode>();
  EXPECT_EQ(node->link, node);
}

TEST_F(Archive, ContainerRefusesAnObjectStillBeingRead) {
  // A node whose own child list holds itself would make every walk of the tree endless.
  ArchiveWriter w;
  w.NewObject("TNode").Long(1).NullObject().Count(1);
  w.ObjectRef(w.LastObjectIndex());
  CArchive& a = Open(w);
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObject(nullptr); }), CArchiveException::badIndex);
}

TEST_F(Archive, SharedChildIsOneObject) {
  ArchiveWriter w;
  w.NewObject("TNode").Long(1).NullObject().Count(2);
  w.NewObject("TNode").Long(2).NullObject().Count(0);
  const uint32_t child = w.LastObjectIndex();
  w.ObjectRef(child);
  CArchive& a = Open(w);
  auto* root = a.ReadObjectAs<TNode>();
  ASSERT_EQ(root->children.size(), 2u);
  EXPECT_EQ(root->children[0], root->children[1]);
  EXPECT_EQ(store.Size(), 2u);
  store.Clear();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(Archive, FailedObjectIsKeptByTheStoreButNeverHandedOut) {
  // A node fails after its child took a pointer back to it; the outer object catches the error
  // and refers to the failed node once more.
  ArchiveWriter w;
  w.NewObject("TTolerant").NewObject("TNode").Long(-1);
  const uint32_t failing = w.LastObjectIndex();
  w.NewObject("TNode").Long(2).ObjectRef(failing).Count(0);
  w.Count(0).ObjectRef(failing);
  CArchive& a = Open(w);
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObject(nullptr); }), CArchiveException::badIndex);
  EXPECT_EQ(store.Size(), 3u);
  EXPECT_EQ(g_alive, 2) << "both nodes stay until the store is cleared";
}

TEST_F(Archive, NestingIsBounded) {
  auto nested = [](int depth) {
    ArchiveWriter w;
    for (int i = 0; i < depth; ++i) w.NewObject("TNode").Long(i);
    w.NullObject();
    for (int i = 0; i < depth; ++i) w.Count(0);
    return w;
  };
  CArchive& a = Open(nested(CArchive::kMaxObjectDepth));
  EXPECT_NE(a.ReadObject(nullptr), nullptr);
  CArchive& b = Open(nested(CArchive::kMaxObjectDepth + 1));
  EXPECT_EQ(testsupport::LoadFailure([&] { b.ReadObject(nullptr); }), CArchiveException::genericException);
}

TEST_F(Archive, FullMap) {
  // Limit 4: the null entry, the class, two objects.
  ArchiveWriter w;
  w.NewObject("TLeaf").Word(1).NewObject("TLeaf").Word(2).NewObject("TLeaf").Word(3);
  CArchive& a = Open(w);
  a.SetMaxMapEntries(4);
  a.ReadObject(nullptr);
  a.ReadObject(nullptr);
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObject(nullptr); }), CArchiveException::badIndex);
  EXPECT_EQ(g_made, 3) << "the object is made before its index is taken";
  EXPECT_EQ(store.Size(), 2u);

  CArchive& b = Open(ArchiveWriter().NewObject("TLeaf").Word(1).NewObject("TBranch").Word(2));
  b.SetMaxMapEntries(3);
  b.ReadObject(nullptr);
  EXPECT_EQ(testsupport::LoadFailure([&] { b.ReadObject(nullptr); }), CArchiveException::badIndex);
}

TEST_F(Archive, ObjectArraysAndLists) {
  ArchiveWriter w;
  w.Count(3).NewObject("TLeaf").Word(1).NullObject().NewObject("TBranch").Word(2);
  w.Count(3).ObjectRef(2).NullObject().ObjectRef(4);
  CArchive& a = Open(w);
  std::vector<TLeaf*> array;
  std::list<TLeaf*> list;
  a.ReadObjects<TLeaf>(array);
  a.ReadObjects<TLeaf>(list, CArchive::NullEntries::Skip);
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(array[0]->value, 1);
  EXPECT_EQ(array[1], nullptr);
  EXPECT_EQ(array[2]->value, 2);
  EXPECT_EQ(list, (std::list<TLeaf*>{array[0], array[2]}));
}

TEST_F(Archive, ObjectArraysOfAnyClass) {
  CArchive& a = Open(ArchiveWriter().Count(2).NewObject("TLeaf").Word(1).NewObject("TItem"));
  std::vector<CObject*> any;
  a.ReadObjects<CObject>(any);
  ASSERT_EQ(any.size(), 2u);
  EXPECT_TRUE(any[1]->IsKindOf(RuntimeClassOf<CDocItem>()));
}

TEST_F(Archive, ObjectArraysOfTheWrongFamilyOrHostileCount) {
  std::vector<TLeaf*> out;
  CArchive& a = Open(ArchiveWriter().Count(1).NewObject("TNode").Long(1).NullObject().Count(0));
  EXPECT_EQ(testsupport::LoadFailure([&] { a.ReadObjects<TLeaf>(out); }), CArchiveException::badClass);
  EXPECT_EQ(g_made, 0);
  CArchive& b = Open(ArchiveWriter().Count(0xFFFFFFFF).NewObject("TLeaf").Word(1));
  EXPECT_EQ(testsupport::LoadFailure([&] { b.ReadObjects<TLeaf>(out); }), CArchiveException::endOfFile);
  EXPECT_EQ(g_made, 0);
  EXPECT_TRUE(out.empty());
}

TEST(ArchiveErrors, CauseNumbers) {
  EXPECT_EQ(CArchiveException::genericException, 1);
  EXPECT_EQ(CArchiveException::readOnly, 2);
  EXPECT_EQ(CArchiveException::endOfFile, 3);
  EXPECT_EQ(CArchiveException::writeOnly, 4);
  EXPECT_EQ(CArchiveException::badIndex, 5);
  EXPECT_EQ(CArchiveException::badClass, 6);
  EXPECT_EQ(CArchiveException::badSchema, 7);
  EXPECT_EQ(CArchiveException::bufferFull, 8);
}

TEST(ClassRegistry, RegistersPersistentClassesOnce) {
  CClassRegistry registry;
  registry.Register(TLeaf::kClass);
  registry.Register(TLeaf::kClass);
  EXPECT_EQ(registry.Size(), 1u);
  EXPECT_EQ(registry.Find("TLeaf"), &TLeaf::kClass);
  EXPECT_EQ(registry.Find("TLeaf "), nullptr);
  constinit static const CRuntimeClass impostor{"TLeaf", 0, &CObject::kClass, &TLeaf::CreateObject};
  EXPECT_THROW(registry.Register(impostor), std::logic_error);
  EXPECT_THROW(registry.Register(TDynamic::kClass), std::logic_error);
}

}  // namespace
