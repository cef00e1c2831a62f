/*
 * Reads one class-tagged object from a fixture writer's bytes through a CArchive over the whole
 * model's classes, which are registered once and shared by every load. LoadFailure does the same
 * read into a fresh store and returns the cause of the archive exception it raised.
 */
#include "ModelArchive.h"

#include <gtest/gtest.h>

#include "app/ModelSetup.h"
#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"

namespace testsupport {

namespace {

CClassRegistry& MakeClasses() {
  static CClassRegistry classes;
  RegisterModelClasses(classes);
  return classes;
}

}  // namespace

const CClassRegistry& ModelClasses() {
  // The function-local static runs the registration only on the first call, so later loads reuse
  // the same registry.
  static const CClassRegistry& registry = MakeClasses();
  return registry;
}

CObject* LoadObject(CObjectStore& store, const qxtools::ArchiveWriter& w, CKTDoc* doc) {
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store, doc, ModelClasses());
  CObject* obj = ar.ReadObjectAs<CObject>();
  // A one-byte read that returns anything means the object left bytes unread.
  uint8_t rest = 0;
  EXPECT_EQ(ar.Read(&rest, 1), 0u) << "bytes left after the object";
  return obj;
}

CArchiveException::Cause LoadFailure(const qxtools::ArchiveWriter& w) {
  CObjectStore store;
  return LoadFailure([&] { LoadObject(store, w); });
}

}  // namespace testsupport
