// Class information that cannot lie: a class without a declaration of its own cannot be named to
// RuntimeClassOf or DynamicDowncast, so it is never taken for its base.

#include <gtest/gtest.h>

#include "classlib/CObject.h"

namespace {

class TDeclared : public CObject {
  QX_DECLARE_DYNAMIC(TDeclared)
};
class TSibling : public CObject {
  QX_DECLARE_DYNAMIC(TSibling)
};
// Inherits TDeclared's class information and declares none.
class TUndeclared : public TDeclared {};

template <class T>
concept NamesItsClass = requires {
  RuntimeClassOf<T>();
};
template <class T>
concept CanBeDowncastTo = requires(CObject* obj) {
  DynamicDowncast<T>(obj);
};

static_assert(NamesItsClass<CObject> && NamesItsClass<TDeclared>);
static_assert(!NamesItsClass<TUndeclared>);
static_assert(CanBeDowncastTo<TDeclared> && !CanBeDowncastTo<TUndeclared>);

}  // namespace

QX_IMPLEMENT_DYNAMIC(TDeclared, CObject)
QX_IMPLEMENT_DYNAMIC(TSibling, CObject)

namespace {

TEST(RuntimeClass, DowncastsOnlyToTheObjectsOwnClassOrItsBases) {
  TDeclared declared;
  TSibling sibling;
  EXPECT_EQ(DynamicDowncast<TDeclared>(&declared), &declared);
  EXPECT_EQ(DynamicDowncast<CObject>(&declared), &declared);
  EXPECT_EQ(DynamicDowncast<TDeclared>(&sibling), nullptr);
  EXPECT_EQ(DynamicDowncast<TDeclared>(nullptr), nullptr);
}

}  // namespace
