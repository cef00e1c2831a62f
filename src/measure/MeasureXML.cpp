#include "measure/MeasureXML.h"

#include <stdexcept>

#include "document/CKTDoc.h"

namespace measurexml {

CObjectStore& ReadingStore(CKTAXMLArchive& ar) {
  auto* doc = static_cast<CKTDoc*>(ar.GetContext());
  if (!doc) throw std::logic_error("objects are read from XML only with a document as context");
  return doc->GetObjectStore();
}

}  // namespace measurexml
