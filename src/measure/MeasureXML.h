#pragma once
// XML exchange helpers of the measurement classes: the arrays of objects and records whose element
// holds one child per item.

#include <cstdint>
#include <string_view>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "platform/CObjectStore.h"

namespace measurexml {

// Where objects made while an archive reads belong: the store of the document that is the
// archive's context. Reading objects without a document context is a programming error.
CObjectStore& ReadingStore(CKTAXMLArchive& ar);

// An element named for the array holding one child element per object, named for the item, each
// with the object's exchange. Read back, the array holds one new object per item child.
template <class T>
void ExchangeObjectArray(CKTAXMLArchive& ar, std::string_view element, std::string_view item,
                         std::vector<T*>& objects) {
  CKTAXMLNodeScope node(ar, element);
  if (!node) return;
  if (!ar.IsStoring()) {
    const size_t count = node->GetElement() ? node->FindChildren(item) : 0;
    objects.clear();
    CObjectStore& store = ReadingStore(ar);
    for (size_t i = 0; i < count; ++i) objects.push_back(store.Make<T>());
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    CKTAXMLNodeScope child(ar, item, ar.IsStoring() ? 0 : static_cast<int>(i));
    if (child) objects[i]->SerializeXML(ar);
  }
}

// The same for records held by value.
template <class T>
void ExchangeRecordArray(CKTAXMLArchive& ar, std::string_view element, std::string_view item,
                         std::vector<T>& records) {
  CKTAXMLNodeScope node(ar, element);
  if (!node) return;
  if (!ar.IsStoring()) records.assign(node->GetElement() ? node->FindChildren(item) : 0, T{});
  for (size_t i = 0; i < records.size(); ++i) {
    CKTAXMLNodeScope child(ar, item, ar.IsStoring() ? 0 : static_cast<int>(i));
    if (child) records[i].SerializeXML(ar);
  }
}

}  // namespace measurexml
