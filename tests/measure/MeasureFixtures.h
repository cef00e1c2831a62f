#pragma once
// Helpers of the measurement tests: reading old forms (lib/MeasureForms.h writes them) with the
// model's classes, and XML texts.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "lib/ArchiveWriter.h"
#include "lib/MeasureForms.h"
#include "support/XMLTexts.h"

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

// XML texts, read back and round trips, with a document as the context.
using testsupport::DocumentText;
using testsupport::ReadXML;
using testsupport::XMLRoundTrip;
using testsupport::XMLText;

}  // namespace measuretest
