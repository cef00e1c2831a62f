#include "MeasureFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/ModelSetup.h"
#include "archive/CQXWXMLArchive.h"
#include "archive/XMLDocumentWriter.h"

namespace measuretest {

namespace {

const CClassRegistry& Classes() {
  static CClassRegistry registry;
  static const bool registered = [] {
    RegisterModelClasses(registry);
    return true;
  }();
  (void)registered;
  return registry;
}

}  // namespace

CObjectStore& TestStore() {
  static CObjectStore store;
  return store;
}

CArchiveException::Cause ReadObjectData(CObject& object, const std::string& bytes, CObjectStore& store,
                                        CObject* document) {
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CArchive ar(source, store, document, Classes());
  try {
    object.Serialize(ar);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

std::string ExchangeText(CKTDoc* doc, const std::function<void(CKTAXMLArchive&)>& exchange) {
  return ExchangeToXMLText(doc, exchange);
}

void ReadXMLText(CKTDoc& doc, const std::string& text, const std::function<void(CKTAXMLArchive&)>& exchange) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  XMLDocument document;
  document.parse<0>(buffer.data());
  CQXWXMLArchive ar(document, &doc, false);
  CKTAXMLNodeScope root(ar, "qxwxml");
  ASSERT_TRUE(root);
  exchange(ar);
}

std::string HexOf(const void* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[p[i] >> 4]);
    text.push_back(kDigits[p[i] & 15]);
  }
  return text;
}

std::string HexDouble(double value) { return HexOf(&value, sizeof value); }
std::string HexFloat(float value) { return HexOf(&value, sizeof value); }

std::string Wrap(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n" + content + "</qxwxml>\n\n";
}

}  // namespace measuretest
