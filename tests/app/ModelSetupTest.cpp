// The one place that registers the model's persistent classes: every library's classes, under the
// names old archives store.

#include <gtest/gtest.h>

#include <string_view>

#include "app/ModelSetup.h"

namespace {

TEST(ModelSetup, RegistersTheClassesOfEveryLibrary) {
  CClassRegistry registry;
  RegisterModelClasses(registry);
  for (std::string_view name :
       {"CDocItem", "CKTDate", "CKTTime", "CKTFont", "CKTPattern", "CKTFill", "CKTPenStyle", "CKTPen", "CViewOption"}) {
    EXPECT_NE(registry.Find(name), nullptr) << name;
  }
  const size_t registered = registry.Size();
  RegisterModelClasses(registry);
  EXPECT_EQ(registry.Size(), registered);
}

}  // namespace
