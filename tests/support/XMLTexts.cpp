/*
 * Builds expected XML texts, asks xmllint about well-formedness through a scratch file, and reads
 * texts with a CQXWXMLArchive over a document parsed in place.
 */
#include "XMLTexts.h"

#include <gtest/gtest.h>

#include "archive/CQXWXMLArchive.h"
#include "support/Process.h"
#include "support/TestEnvironment.h"

namespace testsupport {

std::string DocumentText(const std::string& lines) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n" + lines + "</qxwxml>\n\n";
}

bool IsWellFormed(const std::string& text) {
  TempFolder folder;
  const std::string path = folder.Join("text.xml");
  WriteFile(path, text);
  return RunProgram({"xmllint", "--noout", path}).exitCode == 0;
}

ReadingArchive::ReadingArchive(const std::string& text, void* context)
    : m_buffer(text.begin(), text.end()), m_document(std::make_unique<XMLDocument>()) {
  // The parser works on the buffer itself, which must end in a zero and, as a member, outlives the
  // document.
  m_buffer.push_back('\0');
  m_document->parse<0>(m_buffer.data());
  m_archive = std::make_unique<CQXWXMLArchive>(*m_document, context, false);
}

std::string XMLText(const XMLExchange& exchange, void* context) { return ExchangeToXMLText(context, exchange); }

void ReadXML(const std::string& text, const XMLExchange& exchange, void* context) {
  ReadingArchive reading(text, context);
  CKTAXMLArchive& ar = reading.Archive();
  CKTAXMLNodeScope root(ar, "qxwxml");
  // Without the root element the test fails and the exchange is not run.
  ASSERT_TRUE(root);
  exchange(ar);
}

}  // namespace testsupport
