#pragma once
// Registers the persistent classes of the graphs at start-up, and the graph types that the
// drawing-object factory makes.

#include "classlib/CClassRegistry.h"

void RegisterGraphsClasses(CClassRegistry& registry);
