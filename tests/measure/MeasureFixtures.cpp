/*
 * Loads one object from a byte string through an archive over an in-memory source, with the given
 * store, document and the model's classes, and gives the outcome as an archive cause.
 */
#include "MeasureFixtures.h"

#include "support/ModelArchive.h"

namespace measuretest {

// Created on first use and kept until the program ends; every ReadForm call shares it.
CObjectStore& TestStore() {
  static CObjectStore store;
  return store;
}

CArchiveException::Cause ReadObjectData(CObject& object, const std::string& bytes, CObjectStore& store,
                                        CObject* document) {
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CArchive ar(source, store, document, testsupport::ModelClasses());
  // Serialize runs inside LoadFailure, which turns the load's outcome into a cause, none when it
  // finished.
  return testsupport::LoadFailure([&] { object.Serialize(ar); });
}

}  // namespace measuretest
