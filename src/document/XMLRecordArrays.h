#pragma once
// Arrays in the XML form of the document data: an element holding one node per record, each node
// holding the record's keys.
//
//   SerializeRecordArray(ar, m_arrPPE, "ppearray", "ppenode");
//   SerializeObjectArray(ar, m_list, "streamlist", "streamnode");

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "archive/CKTAXMLArchive.h"
#include "document/CKTDoc.h"

// Records held by value; loading sizes the records to the nodes found.
template <class Records, class Exchange>
void SerializeRecordArray(CKTAXMLArchive& ar, Records& records, std::string_view arrayName, std::string_view nodeName,
                          Exchange exchange) {
  CKTAXMLNodeScope list(ar, arrayName);
  if (!list) return;
  if (!ar.IsStoring()) records.resize(list->GetElement() ? list->FindChildren(nodeName) : 0);
  for (size_t i = 0; i < records.size(); ++i) {
    CKTAXMLNodeScope node(ar, nodeName, ar.IsStoring() ? 0 : static_cast<int>(i));
    if (node) exchange(records[i]);
  }
}

// Objects held by pointer, each exchanging itself through its SerializeXML; loading appends one
// object per node, made by make().
template <class Pointers, class Make>
void SerializeObjectArray(CKTAXMLArchive& ar, Pointers& objects, std::string_view arrayName, std::string_view nodeName,
                          Make make) {
  CKTAXMLNodeScope list(ar, arrayName);
  if (!list) return;
  if (ar.IsStoring()) {
    for (auto* object : objects) {
      CKTAXMLNodeScope node(ar, nodeName);
      if (node) object->SerializeXML(ar);
    }
    return;
  }
  const size_t count = list->GetElement() ? list->FindChildren(nodeName) : 0;
  for (size_t i = 0; i < count; ++i) {
    auto* object = make();
    CKTAXMLNodeScope node(ar, nodeName, static_cast<int>(i));
    if (node) object->SerializeXML(ar);
    objects.push_back(object);
  }
}

// Records exchanging themselves through their SerializeXML.
template <class Records>
void SerializeRecordArray(CKTAXMLArchive& ar, Records& records, std::string_view arrayName, std::string_view nodeName) {
  SerializeRecordArray(ar, records, arrayName, nodeName, [&ar](auto& record) { record.SerializeXML(ar); });
}

// Objects that loading makes in the store of the document that is the archive's context.
template <class Pointers>
void SerializeObjectArray(CKTAXMLArchive& ar, Pointers& objects, std::string_view arrayName,
                          std::string_view nodeName) {
  using Object = std::remove_pointer_t<typename Pointers::value_type>;
  SerializeObjectArray(ar, objects, arrayName, nodeName, [&ar] { return ContextObjectStore(ar).Make<Object>(); });
}
