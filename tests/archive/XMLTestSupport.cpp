#include "XMLTestSupport.h"

#include <cstdlib>

#include "archive/CQXWXMLArchive.h"
#include "support/TestEnvironment.h"

namespace xmltest {

bool IsWellFormed(const std::string& text) {
  testsupport::TempFolder folder;
  const std::string path = folder.Join("text.xml");
  testsupport::WriteFile(path, text);
  const std::string command = "xmllint --noout '" + path + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

ReadingArchive::ReadingArchive(const std::string& text)
    : m_buffer(text.begin(), text.end()), m_document(std::make_unique<XMLDocument>()) {
  m_buffer.push_back('\0');
  m_document->parse<0>(m_buffer.data());
  m_archive = std::make_unique<CQXWXMLArchive>(*m_document, nullptr, false);
}

}  // namespace xmltest
