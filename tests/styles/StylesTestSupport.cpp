#include "StylesTestSupport.h"

#include <gtest/gtest.h>

#include "archive/CQXWXMLArchive.h"
#include "platform/ByteSource.h"
#include "platform/CArchive.h"

namespace stylestest {

size_t Load(CObject& record, const std::vector<uint8_t>& bytes, unsigned codePage) {
  platform::MemoryByteSource source(bytes);
  CObjectStore store;
  CArchive ar(source, store);
  ar.SetCodePage(codePage);
  record.Serialize(ar);
  size_t left = 0;
  uint8_t byte = 0;
  while (ar.Read(&byte, 1) == 1) ++left;
  return left;
}

CArchiveException::Cause LoadFailure(CObject& record, const std::vector<uint8_t>& bytes) {
  try {
    Load(record, bytes);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

std::string WriteXML(const XMLExchange& exchange) { return ExchangeToXMLText(nullptr, exchange); }

void ReadXML(const std::string& text, const XMLExchange& exchange) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  XMLDocument document;
  document.parse<0>(buffer.data());
  CQXWXMLArchive ar(document, nullptr, false);
  CKTAXMLNodeScope root(ar, "qxwxml");
  ASSERT_TRUE(root);
  exchange(ar);
}

std::string Document(const std::string& lines) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n" + lines + "</qxwxml>\n\n";
}

}  // namespace stylestest
