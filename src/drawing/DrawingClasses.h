#pragma once
// Registers the persistent classes of this library at start-up, and the drawing-object types
// that the object factory makes.

#include "platform/CClassRegistry.h"

void RegisterDrawingClasses(CClassRegistry& registry);
