#include "GraphsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "app/ModelSetup.h"
#include "archive/CQXWXMLArchive.h"
#include "document/CKTDoc.h"
#include "graphs/CKTGraph.h"
#include "platform/ByteSource.h"
#include "platform/CArchive.h"
#include "platform/RegionalSettings.h"
#include "support/TestEnvironment.h"

namespace graphtest {

namespace {

CClassRegistry& MakeClasses() {
  static CClassRegistry classes;
  RegisterModelClasses(classes);
  return classes;
}

// Private settings for the whole run of the suite.
class RegionalSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_folder = std::make_unique<testsupport::TempFolder>();
    m_env = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", m_folder->Path().c_str());
    ASSERT_TRUE(platform::WriteRegionalSettings({u"MM/yy", u"h:mm tt", 1252}));
    Classes();
  }
  void TearDown() override {
    m_env.reset();
    m_folder.reset();
  }

 private:
  std::unique_ptr<testsupport::TempFolder> m_folder;
  std::unique_ptr<testsupport::ScopedEnv> m_env;
};

[[maybe_unused]] ::testing::Environment* const g_settings =
    ::testing::AddGlobalTestEnvironment(new RegionalSettingsEnvironment);

void ExpectAllRead(CArchive& ar) {
  uint8_t rest = 0;
  EXPECT_EQ(ar.Read(&rest, 1), 0u) << "bytes left after the object";
}

}  // namespace

const CClassRegistry& Classes() {
  static const CClassRegistry& registry = MakeClasses();
  return registry;
}

void LoadInPlace(CObject& obj, const qxtools::ArchiveWriter& w, CObjectStore& store, CKTGraph* current) {
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store, nullptr, Classes());
  if (current) {
    CurrentGraphScope scope(ar, *current);
    obj.Serialize(ar);
  } else {
    obj.Serialize(ar);
  }
  ExpectAllRead(ar);
}

CArchiveException::Cause LoadInPlaceFailure(CObject& obj, const qxtools::ArchiveWriter& w) {
  CObjectStore store;
  try {
    LoadInPlace(obj, w, store);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

void ReadWith(const qxtools::ArchiveWriter& w, const std::function<void(CArchive&)>& read) {
  platform::MemoryByteSource source(w.Data());
  CObjectStore store;
  CArchive ar(source, store, nullptr, Classes());
  read(ar);
  ExpectAllRead(ar);
}

CObject* LoadObject(const qxtools::ArchiveWriter& w, CObjectStore& store, CKTDoc* doc) {
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store, doc, Classes());
  CObject* obj = ar.ReadObjectAs<CObject>();
  ExpectAllRead(ar);
  return obj;
}

CArchiveException::Cause LoadFailure(const qxtools::ArchiveWriter& w) {
  CObjectStore store;
  try {
    LoadObject(w, store);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

qxtools::ArchiveWriter WithoutLastByte(const qxtools::ArchiveWriter& w) {
  qxtools::ArchiveWriter cut;
  cut.Bytes(std::span<const uint8_t>(w.Data().data(), w.Size() - 1));
  return cut;
}

std::string Xml(const XMLExchange& exchange) { return ExchangeToXMLText(nullptr, exchange); }

void ReadXml(const std::string& text, const XMLExchange& exchange, void* context) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  XMLDocument document;
  document.parse<0>(buffer.data());
  CQXWXMLArchive ar(document, context, false);
  CKTAXMLNodeScope root(ar, "qxwxml");
  ASSERT_TRUE(root);
  exchange(ar);
}

}  // namespace graphtest
