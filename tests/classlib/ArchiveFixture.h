#pragma once
// A test that reads objects from an archive writer's bytes with classes of its own; whatever is
// read belongs to the test's store.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "classlib/CClassRegistry.h"
#include "classlib/CObjectStore.h"
#include "lib/ArchiveWriter.h"

class ArchiveFixture : public testing::Test {
 protected:
  CArchive& Open(const qxtools::ArchiveWriter& w) {
    source = std::make_unique<platform::MemoryByteSource>(std::vector<uint8_t>(w.Data()));
    ar = std::make_unique<CArchive>(*source, store, nullptr, classes);
    return *ar;
  }

  CClassRegistry classes;
  CObjectStore store;
  std::unique_ptr<platform::MemoryByteSource> source;
  std::unique_ptr<CArchive> ar;
};
