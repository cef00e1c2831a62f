#pragma once
// XML exchange helpers of the measurement classes: one value under a key of a named kind (the
// member is converted to the kind's width while writing and back while reading, so writing never
// changes it), and the arrays of objects and records whose element holds one child per item.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "archive/CKTAXMLArchive.h"
#include "platform/CObjectStore.h"

namespace measurexml {

template <class Kind, class Member>
void Exchange(CKTAXMLArchive& ar, std::string_view key, Member& member) {
  Kind value = static_cast<Kind>(member);
  ar.SerializeData(key, value);
  if (!ar.IsStoring()) member = static_cast<Member>(value);
}

// "int": %d of the value as int32.
template <class Member>
void Int(CKTAXMLArchive& ar, std::string_view key, Member& member) {
  Exchange<int32_t>(ar, key, member);
}
// "DWORD", "WORD": unsigned of that width.
template <class Member>
void DWord(CKTAXMLArchive& ar, std::string_view key, Member& member) {
  Exchange<uint32_t>(ar, key, member);
}
template <class Member>
void Word(CKTAXMLArchive& ar, std::string_view key, Member& member) {
  Exchange<uint16_t>(ar, key, member);
}
template <class Member>
void UInt64(CKTAXMLArchive& ar, std::string_view key, Member& member) {
  Exchange<uint64_t>(ar, key, member);
}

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
