#pragma once
// Registers the persistent classes of this library at start-up, and the drawing-object types
// that the object factory makes.

#include <cstdint>

#include "classlib/CClassRegistry.h"

void RegisterDrawingClasses(CClassRegistry& registry);
// Registers a drawing-object class and names it as the class the factory makes for the type id.
void RegisterDrawObjClass(CClassRegistry& registry, int32_t type, const CRuntimeClass& cls);
