/*
 * Implements the graph test helpers. Each read wraps the writer's bytes in a memory byte source
 * and builds a CArchive over a store with the model's classes. It then runs the read and checks
 * that no byte is left over. A global test environment, registered during static initialization,
 * points XDG_CONFIG_HOME at a temporary folder and writes the suite's regional settings before any
 * test runs, then undoes both afterwards. The failure helpers return an archive's failure cause or
 * cut a stream one byte short.
 */
#include "GraphsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "graphs/CKTGraph.h"
#include "support/TestEnvironment.h"
#include "system/RegionalSettings.h"

namespace graphtest {

namespace {

// Private settings for the whole run of the suite.
class RegionalSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_folder = std::make_unique<testsupport::TempFolder>();
    // The folder is made before the variable that points at it.
    m_env = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", m_folder->Path().c_str());
    ASSERT_TRUE(platform::WriteRegionalSettings({u"MM/yy", u"h:mm tt", 1252}));
    testsupport::ModelClasses();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the variable goes before the folder it names.
    m_env.reset();
    m_folder.reset();
  }

 private:
  std::unique_ptr<testsupport::TempFolder> m_folder;
  std::unique_ptr<testsupport::ScopedEnv> m_env;
};

// googletest takes ownership of the environment; the constant only makes the registration run at
// static initialization, before any test.
[[maybe_unused]] ::testing::Environment* const g_settings =
    ::testing::AddGlobalTestEnvironment(new RegionalSettingsEnvironment);

void ExpectAllRead(CArchive& ar) {
  uint8_t rest = 0;
  // A further one-byte read returns 0 only when the stream ended exactly at the object's end, so
  // leftover bytes fail the test.
  EXPECT_EQ(ar.Read(&rest, 1), 0u) << "bytes left after the object";
}

}  // namespace

void LoadInPlace(CObject& obj, const qxtools::ArchiveWriter& w, CObjectStore& store, CKTGraph* current) {
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store, nullptr, testsupport::ModelClasses());
  if (current) {
    // The scope spans the whole Serialize call, so the graph stays current throughout the read;
    // GraphTest shows the previous current graph comes back even when the read throws.
    CurrentGraphScope scope(ar, *current);
    obj.Serialize(ar);
  } else {
    obj.Serialize(ar);
  }
  ExpectAllRead(ar);
}

CArchiveException::Cause LoadInPlaceFailure(CObject& obj, const qxtools::ArchiveWriter& w) {
  CObjectStore store;
  return testsupport::LoadFailure([&] { LoadInPlace(obj, w, store); });
}

void ReadWith(const qxtools::ArchiveWriter& w, const std::function<void(CArchive&)>& read) {
  platform::MemoryByteSource source(w.Data());
  CObjectStore store;
  CArchive ar(source, store, nullptr, testsupport::ModelClasses());
  read(ar);
  ExpectAllRead(ar);
}

qxtools::ArchiveWriter WithoutLastByte(const qxtools::ArchiveWriter& w) {
  qxtools::ArchiveWriter cut;
  cut.Bytes(std::span<const uint8_t>(w.Data().data(), w.Size() - 1));
  return cut;
}

}  // namespace graphtest
