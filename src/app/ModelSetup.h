#pragma once
// The one place that puts the whole model together: which persistent classes an old archive may
// name, and which parts read a document's page lists and measurements. The program, the tests and
// the fuzz targets all use these two, so each model class is reached as soon as it is added here.

#include "classlib/CClassRegistry.h"

class CKTDoc;

// Registers the persistent classes of every library. Registering into a registry again does
// nothing.
void RegisterModelClasses(CClassRegistry& registry);

// Installs the parts of the model that libraries above the document read: the page lists and
// the measurements. Call it before the document's first open.
void InstallModel(CKTDoc& doc);
