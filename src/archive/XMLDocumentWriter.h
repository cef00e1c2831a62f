#pragma once
// The XML texts of the new document format. One object writes itself through a CQXWXMLArchive
// into the root element "qxwxml" of a UTF-8 document, which rapidxml prints with its default
// layout (a tab per level, a line feed after every node and after the document).
//
//   std::string xml = ObjectToXMLText(&doc, viewOption,
//                                     [](CKTAXMLArchive& ar, CViewOption& v) { v.SerializeXML(ar); });
//   SaveObjectXMLFile(&doc, path, header, XMLFileCreation::CreateNew);

#include <functional>
#include <string>
#include <string_view>

#include "archive/CKTAXMLArchive.h"

// How SaveObjectXMLFile makes its file. Neither follows a symbolic link.
enum class XMLFileCreation {
  // An existing file of that name (a link itself, never what it points to) is replaced.
  ReplaceExisting,
  // Only a new file; where anything of that name exists, nothing is written.
  CreateNew,
};

// Writes the object into the archive, given the archive's current element (the root).
using XMLExchange = std::function<void(CKTAXMLArchive&)>;

// The printed text of the document around one exchange (the declaration alone when the root
// could not be opened). An exchange that leaves an element open, or closes one it did not open,
// raises std::logic_error: its text would have lost the object. The file forms raise it too,
// before anything is written.
std::string ExchangeToXMLText(void* context, const XMLExchange& exchange);
// The text the file forms write: that text with CR LF line ends; empty when the root could not be
// opened.
std::string ExchangeToXMLFileText(void* context, const XMLExchange& exchange);
// Writes the file text; false when the root could not be opened (the file is
// then left alone). A file that cannot be made or written is not reported.
bool ExchangeToXMLFile(void* context, std::u16string_view path, const XMLExchange& exchange, XMLFileCreation creation);

// The UTF-8 XML text of one object; the exchange function is called with the archive and the
// object. The context is handed to the exchange routines (the document being converted, or null).
template <class Object, class Exchange>
std::string ObjectToXMLText(void* context, Object& object, Exchange exchange) {
  return ExchangeToXMLText(context, [&](CKTAXMLArchive& ar) { exchange(ar, object); });
}

// The bytes SaveObjectXMLFile would write, for a caller that needs them rather than a file.
template <class Object>
std::string ObjectToXMLFileText(void* context, Object& object) {
  return ExchangeToXMLFileText(context, [&](CKTAXMLArchive& ar) { object.SerializeXML(ar); });
}

// Writes one object's XML, through its own SerializeXML (archive), to a file.
template <class Object>
bool SaveObjectXMLFile(void* context, std::u16string_view path, Object& object,
                       XMLFileCreation creation = XMLFileCreation::ReplaceExisting) {
  return ExchangeToXMLFile(
      context, path, [&](CKTAXMLArchive& ar) { object.SerializeXML(ar); }, creation);
}
