#include "GraphsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ModelSetup.h"
#include "archive/CQXWXMLArchive.h"
#include "document/CKTDoc.h"
#include "platform/ByteSource.h"
#include "platform/CArchive.h"
#include "platform/RegionalSettings.h"
#include "support/TestEnvironment.h"

namespace graphtest {

namespace {

// Private settings for the whole run of the suite.
class RegionalSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_folder = std::make_unique<testsupport::TempFolder>();
    m_env = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", m_folder->Path().c_str());
    ASSERT_TRUE(platform::WriteRegionalSettings({u"MM/yy", u"h:mm tt", 1252}));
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

CClassRegistry& MakeClasses() {
  static CClassRegistry classes;
  RegisterModelClasses(classes);
  return classes;
}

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
  (void)current;
  obj.Serialize(ar);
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

std::string Document(const std::string& lines) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n" + lines + "</qxwxml>\n\n";
}

std::string Line(int depth, const std::string& key, const std::string& value) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  if (value.empty()) return indent + "<" + key + "/>\n";
  return indent + "<" + key + ">" + value + "</" + key + ">\n";
}

std::string Element(int depth, const std::string& key, const std::string& lines) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  return indent + "<" + key + ">\n" + lines + indent + "</" + key + ">\n";
}

std::string PenLines(int depth, const std::string& key, const std::string& name, int width) {
  return Element(depth, key,
                 Line(depth + 1, "stylename", name) + Line(depth + 1, "style", "0x" + std::string(80, '0')) +
                     Line(depth + 1, "width", std::to_string(width)));
}

std::string FontLines(int depth, const std::string& key, int pointSize, uint32_t color) {
  return Element(depth, key,
                 Line(depth + 1, "pointsize", std::to_string(pointSize)) + Line(depth + 1, "weight", "0") +
                     Line(depth + 1, "flags", "0") + Line(depth + 1, "charset", "0") +
                     Line(depth + 1, "pitch", "0") + Line(depth + 1, "facename", "Arial") +
                     Line(depth + 1, "color", std::to_string(color)));
}

std::string FillLines(int depth, const std::string& key, const std::string& name, uint32_t fore, uint32_t back) {
  return Element(depth, key,
                 Line(depth + 1, "fillname", name) + Line(depth + 1, "pattern", "0x" + std::string(32, '0')) +
                     Line(depth + 1, "pattype", "0") + Line(depth + 1, "forecolor", std::to_string(fore)) +
                     Line(depth + 1, "backcolor", std::to_string(back)) + Line(depth + 1, "backmode", "0"));
}

}  // namespace graphtest
