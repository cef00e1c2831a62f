#pragma once
// Registers the persistent classes of this library at start-up.

#include "platform/CClassRegistry.h"

void RegisterMeasureClasses(CClassRegistry& registry);
