// The style records as old archives name them.

#include <gtest/gtest.h>

#include "classlib/CClassRegistry.h"
#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"
#include "styles/StylesClasses.h"

namespace {

// Only CKTFont carries VERSIONABLE_SCHEMA; CKTFill derives from CKTPattern, CKTPen from
// CKTPenStyle, and every listed class must be able to create an object.
TEST(StylesClasses, RegisteredUnderTheirStoredNames) {
  CClassRegistry registry;
  RegisterStylesClasses(registry);
  struct Case {
    const char* name;
    const CRuntimeClass* cls;
    uint32_t schema;
    const CRuntimeClass* base;
  };
  const Case cases[] = {
      {"CKTFont", &CKTFont::kClass, VERSIONABLE_SCHEMA, &CObject::kClass},
      {"CKTPattern", &CKTPattern::kClass, 0, &CObject::kClass},
      {"CKTFill", &CKTFill::kClass, 0, &CKTPattern::kClass},
      {"CKTPenStyle", &CKTPenStyle::kClass, 0, &CObject::kClass},
      {"CKTPen", &CKTPen::kClass, 0, &CKTPenStyle::kClass},
  };
  // Equal sizes mean no class beyond these five was registered.
  EXPECT_EQ(registry.Size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(registry.Find(c.name), c.cls);
    EXPECT_EQ(c.cls->schema, c.schema);
    EXPECT_EQ(c.cls->base, c.base);
    EXPECT_NE(c.cls->CreateObject(), nullptr);
  }
}

}  // namespace
