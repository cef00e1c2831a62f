#pragma once
// XML texts in tests: the document around expected lines, xmllint as an outside judge of
// well-formedness, reading archives over a parsed text, and an object's text written, read back
// and written again.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLDocumentWriter.h"
#include "support/ValuePrinters.h"

namespace testsupport {

// The XML declaration and the "qxwxml" root element around the lines, each of which ends with a
// line feed: the text a document writer gives.
std::string DocumentText(const std::string& lines);

// Whether xmllint --noout accepts the text.
bool IsWellFormed(const std::string& text);

// A parsed copy of an XML text and a reading archive over it, with the context (a document).
class ReadingArchive {
 public:
  explicit ReadingArchive(const std::string& text, void* context = nullptr);
  CKTAXMLArchive& Archive() { return *m_archive; }

 private:
  std::vector<char> m_buffer;
  std::unique_ptr<XMLDocument> m_document;
  std::unique_ptr<CKTAXMLArchive> m_archive;
};

// Runs the exchange over the root element of the text, reading, with the context (a document).
void ReadXML(const std::string& text, const XMLExchange& exchange, void* context = nullptr);

// The XML text that the exchange writes into the root element, with the context.
std::string XMLText(const XMLExchange& exchange, void* context = nullptr);
// The object's XML text through its SerializeXML, with the context.
template <class Object>
requires requires(Object& object, CKTAXMLArchive& ar) { object.SerializeXML(ar); }
std::string XMLText(Object& object, void* context = nullptr) {
  return ObjectToXMLText(context, object, [](CKTAXMLArchive& ar, Object& o) { o.SerializeXML(ar); });
}

// Reads the text into the object (a fresh one) and gives the object's text written again.
template <class Object>
std::string XMLRoundTrip(const std::string& text, Object&& object, void* context = nullptr) {
  ReadXML(
      text, [&object](CKTAXMLArchive& ar) { object.SerializeXML(ar); }, context);
  return XMLText(object, context);
}

}  // namespace testsupport
