#pragma once
// Registers the persistent classes of this library (the old date and time values) at start-up.

#include "classlib/CClassRegistry.h"

void RegisterArchiveClasses(CClassRegistry& registry);
