#pragma once
// Helpers of the XML archive tests: xmllint as an outside judge of well-formedness, and reading
// archives over a parsed text.

#include <memory>
#include <string>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "support/ValuePrinters.h"

namespace xmltest {

// Whether xmllint --noout accepts the text.
bool IsWellFormed(const std::string& text);

// A parsed copy of an XML text and a reading archive over it.
class ReadingArchive {
 public:
  explicit ReadingArchive(const std::string& text);
  CKTAXMLArchive& Archive() { return *m_archive; }

 private:
  std::vector<char> m_buffer;
  std::unique_ptr<XMLDocument> m_document;
  std::unique_ptr<CKTAXMLArchive> m_archive;
};

}  // namespace xmltest
