/*
 * Registers the font, pattern, fill, pen style and pen classes with the given class registry, one
 * call per class.
 */
#include "styles/StylesClasses.h"

#include "styles/CKTFill.h"
#include "styles/CKTFont.h"
#include "styles/CKTPen.h"

void RegisterStylesClasses(CClassRegistry& registry) {
  registry.Register(CKTFont::kClass);
  registry.Register(CKTPattern::kClass);
  registry.Register(CKTFill::kClass);
  registry.Register(CKTPenStyle::kClass);
  registry.Register(CKTPen::kClass);
}
