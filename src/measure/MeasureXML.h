#pragma once
// XML exchange helpers of the measurement classes: the arrays of objects and records whose element
// holds one child per item.

#include <string_view>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "document/CKTDoc.h"
#include "document/XMLRecordArrays.h"

namespace measurexml {

// An element named for the array holding one child element per object, named for the item, each
// with the object's exchange. Read back, the array gains one new object of the document's store
// per item child.
template <class T>
void ExchangeObjectArray(CKTAXMLArchive& ar, std::string_view element, std::string_view item,
                         std::vector<T*>& objects) {
  SerializeObjectArray(ar, objects, element, item, [&ar] { return ContextObjectStore(ar).Make<T>(); });
}

// The same for records held by value.
template <class T>
void ExchangeRecordArray(CKTAXMLArchive& ar, std::string_view element, std::string_view item,
                         std::vector<T>& records) {
  SerializeRecordArray(ar, records, element, item, [&ar](T& record) { record.SerializeXML(ar); });
}

}  // namespace measurexml
