#pragma once
// Old forms read as the program reads them, with the classes of the whole model registered
// (app/ModelSetup): one class-tagged object from the bytes of a fixture writer.

#include "classlib/CArchiveException.h"
#include "classlib/CClassRegistry.h"
#include "classlib/CObject.h"
#include "classlib/CObjectStore.h"
#include "lib/ArchiveWriter.h"
#include "support/LoadFailure.h"

class CKTDoc;

namespace testsupport {

// The model's classes, as the program registers them; the object factory is filled as well.
const CClassRegistry& ModelClasses();

// Reads one object (class tag and data) from the bytes into the store, with the document as the
// archive's document pointer. Every byte must be read.
CObject* LoadObject(CObjectStore& store, const qxtools::ArchiveWriter& w, CKTDoc* doc = nullptr);
template <class T>
T* Load(CObjectStore& store, const qxtools::ArchiveWriter& w, CKTDoc* doc = nullptr) {
  return DynamicDowncast<T>(LoadObject(store, w, doc));
}
// The archive failure of reading one object from the bytes; none when it loads.
CArchiveException::Cause LoadFailure(const qxtools::ArchiveWriter& w);

}  // namespace testsupport
