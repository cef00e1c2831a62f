#pragma once
// Helpers of the measurement tests: reading old forms (lib/MeasureForms.h writes them), XML texts
// and round trips.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/CKTDoc.h"
#include "lib/ArchiveWriter.h"
#include "lib/MeasureForms.h"
#include "platform/CArchive.h"

namespace measuretest {

using namespace qxtools;

// Reads an object's old form from bytes, with the classes of the measurement library and the
// measurement as the archive's document pointer when one is given.
CArchiveException::Cause ReadObjectData(CObject& object, const std::string& bytes, CObjectStore& store,
                                        CObject* document = nullptr);

// Objects read by the tests belong to this store, which lives as long as the test program.
CObjectStore& TestStore();

// Reads the object's old form from the bytes that the form's writer gives.
template <class Object, class Form>
CArchiveException::Cause ReadForm(Object& object, const Form& form, void (*write)(ArchiveWriter&, const Form&),
                                  CObject* document = nullptr) {
  ArchiveWriter w;
  write(w, form);
  return ReadObjectData(object, Bytes(w), TestStore(), document);
}

// XML texts: the object's exchange written into the root element, and read back from a text into
// the object, with the document as the archive's context.
template <class T>
std::string XMLText(T& object, CKTDoc* doc = nullptr);
std::string ExchangeText(CKTDoc* doc, const std::function<void(CKTAXMLArchive&)>& exchange);
void ReadXMLText(CKTDoc& doc, const std::string& text, const std::function<void(CKTAXMLArchive&)>& exchange);

template <class T>
std::string XMLText(T& object, CKTDoc* doc) {
  return ExchangeText(doc, [&](CKTAXMLArchive& ar) { object.SerializeXML(ar); });
}

// Writes the object, reads the text into a fresh one and writes that: the two texts.
template <class T>
std::pair<std::string, std::string> RoundTrip(T& object) {
  CKTDoc doc;
  const std::string first = XMLText(object, &doc);
  T copy;
  ReadXMLText(doc, first, [&](CKTAXMLArchive& ar) { copy.SerializeXML(ar); });
  return {first, XMLText(copy, &doc)};
}

// The hexadecimal text of a value's bytes.
std::string HexOf(const void* bytes, size_t count);
std::string HexDouble(double value);
std::string HexFloat(float value);

// The XML document around the root's content: declaration, "qxwxml", the lines at depth 1.
std::string Wrap(const std::string& content);

}  // namespace measuretest
