#pragma once
// Registers the persistent classes of this library at start-up.

#include "classlib/CClassRegistry.h"

void RegisterDocumentClasses(CClassRegistry& registry);
