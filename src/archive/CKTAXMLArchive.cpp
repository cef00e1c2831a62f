#include "archive/CKTAXMLArchive.h"

#include "archive/CKTAXMLCollectionNode.h"
#include "archive/CKTAXMLDataNode.h"
#include "archive/XMLValueText.h"
#include "classlib/CException.h"

namespace {

// A copy of the bytes in the document's pool; null for an empty text.
char* PoolString(XMLDocument& document, std::string_view text) {
  return text.empty() ? nullptr : document.allocate_string(text.data(), text.size());
}

std::string_view NameOf(const XMLNode& node) { return {node.name(), node.name_size()}; }

std::u16string TextOf(const XMLNode& element) {
  return Utf8ToText(std::string_view(element.value(), element.value_size()));
}

}  // namespace

// CKTAXMLArchiveNode

void CKTAXMLArchiveNode::AddChildValue(std::string_view name, std::u16string_view text) {
  if (!m_element) return;
  const std::string value =
      !text.empty() && text.back() == u' ' ? TextToUtf8(std::u16string(text) += kTrailingSpaceMark) : TextToUtf8(text);
  XMLDocument& document = m_archive.GetDocument();
  XMLNode* child = document.allocate_node(rapidxml::node_element);
  child->name(PoolString(document, name), name.size());
  child->value(PoolString(document, value), value.size());
  m_element->append_node(child);
}

size_t CKTAXMLArchiveNode::FindChildren(std::string_view name) {
  if (m_searched && name == m_lastName) return m_matches.size();
  m_searched = true;
  m_lastName = name;
  m_matches.clear();
  if (m_element) {
    for (XMLNode* child = m_element->first_node(); child; child = child->next_sibling()) {
      if (child->type() == rapidxml::node_element && NameOf(*child) == name) {
        m_matches.push_back(child);
      }
    }
  }
  return m_matches.size();
}

XMLNode* CKTAXMLArchiveNode::FindChild(std::string_view name, int index) {
  const size_t count = FindChildren(name);
  return index >= 0 && static_cast<size_t>(index) < count ? m_matches[index] : nullptr;
}

bool CKTAXMLArchiveNode::SerializeData(const CKTAXMLDataNode& node, int index) {
  if (!m_element) return false;
  if (m_archive.IsStoring()) {
    AddChildValue(node.GetName(), node.ToText());
    return true;
  }
  const XMLNode* child = FindChild(node.GetName(), index);
  if (!child) return false;
  node.FromText(TextOf(*child));
  return true;
}

void CKTAXMLArchiveNode::SerializeCollection(const CKTAXMLCollectionNode& node) {
  if (!m_element) return;
  CKTAXMLNodeScope child(m_archive, node.GetName());
  if (!child) return;
  if (m_archive.IsStoring()) {
    for (size_t item = 0; item < node.GetCount(); ++item) {
      child->AddChildValue(node.GetItemTag(), node.ItemToText(item));
    }
  } else {
    const size_t count = child->GetElement() ? child->FindChildren(node.GetItemTag()) : 0;
    node.SetCount(count);
    for (size_t item = 0; item < count; ++item) {
      node.ItemFromText(item, TextOf(*child->GetMatch(item)));
    }
  }
}

void CKTAXMLArchiveNode::SerializeStruct(const CKTAXMLStructNode& node, int index) {
  if (!m_element) return;
  const int table =
      m_archive.GetTableMode() != 0 && !node.GetTableName().empty() ? m_archive.FindTable(node.GetTableName()) : -1;
  if (table >= 0) {
    if (m_archive.IsStoring()) {
      AddChildValue(node.GetName(), DecimalText(m_archive.AddToTable(table, node)));
    } else if (const XMLNode* child = FindChild(node.GetName(), index)) {
      const auto& entries = m_archive.TableAt(table).records;
      const unsigned long long entry = DecimalFromText(TextOf(*child));
      if (entry >= entries.size()) throw CInvalidArgException();
      node.CopyIn(entries[entry].data());
    }
    return;
  }
  CKTAXMLNodeScope child(m_archive, node.GetName(), index);
  if (!child) return;
  for (int field = 0; field < node.GetFieldCount(); ++field) {
    if (m_archive.IsStoring()) {
      child->AddChildValue(node.GetFieldName(field), node.FieldToText(field));
    } else if (const XMLNode* element = child->FindChild(node.GetFieldName(field), 0)) {
      node.FieldFromText(field, TextOf(*element));
    } else {
      node.FieldMissing(field);
    }
  }
}

// CKTAXMLArchive

CKTAXMLArchive::CKTAXMLArchive(XMLDocument& document, void* context, bool storing)
    : m_document(document), m_context(context), m_storing(storing) {}

CKTAXMLArchive::~CKTAXMLArchive() = default;

CKTAXMLArchiveNode* CKTAXMLArchive::OpenNode(std::string_view name, int index) {
  CKTAXMLArchiveNode* opened = nullptr;
  // A group that cannot be opened is skipped by its caller, never an error.
  try {
    if (m_storing) {
      XMLNode* parent = m_nodes.empty() ? &m_document : m_nodes.back()->GetElement();
      if (!parent) return nullptr;
      XMLNode* element = m_document.allocate_node(rapidxml::node_element);
      element->name(PoolString(m_document, name), name.size());
      opened = m_nodes.emplace_back(std::make_unique<CKTAXMLArchiveNode>(*this, element, parent)).get();
    } else if (!m_nodes.empty()) {
      CKTAXMLArchiveNode& current = *m_nodes.back();
      XMLNode* element = current.GetElement() ? current.FindChild(name, index) : nullptr;
      opened = m_nodes.emplace_back(std::make_unique<CKTAXMLArchiveNode>(*this, element, current.GetElement())).get();
    } else {
      XMLNode* element = m_document.first_node();
      while (element && (element->type() != rapidxml::node_element || NameOf(*element) != name)) {
        element = element->next_sibling();
      }
      if (!element) return nullptr;
      opened = m_nodes.emplace_back(std::make_unique<CKTAXMLArchiveNode>(*this, element, &m_document)).get();
      LoadTables();
    }
  } catch (...) {
  }
  return opened;
}

void CKTAXMLArchive::CloseNode() {
  if (m_nodes.empty()) return;
  const CKTAXMLArchiveNode& current = *m_nodes.back();
  if (m_storing && current.GetElement() && current.GetParent()) {
    current.GetParent()->append_node(current.GetElement());
  }
  m_nodes.pop_back();
}

CKTAXMLArchiveNode* CKTAXMLArchive::GetCurrentNode() const { return m_nodes.empty() ? nullptr : m_nodes.back().get(); }

bool CKTAXMLArchive::SerializeData(const CKTAXMLDataNode& node, int index) {
  CKTAXMLArchiveNode* current = GetCurrentNode();
  return current && current->SerializeData(node, index);
}
void CKTAXMLArchive::SerializeFloat(std::string_view key, float& value, int index) {
  SerializeData(CKTAXMLDataNode_float(key, value), index);
}
void CKTAXMLArchive::SerializeDouble(std::string_view key, double& value, int index) {
  SerializeData(CKTAXMLDataNode_double(key, value), index);
}
void CKTAXMLArchive::SerializeText(std::string_view key, std::u16string& value, int index) {
  SerializeData(CKTAXMLDataNode_CString(key, value), index);
}
void CKTAXMLArchive::SerializeColor(std::string_view key, COLORREF& value, int index) {
  SerializeData(CKTAXMLDataNode_COLORREF(key, value), index);
}
void CKTAXMLArchive::SerializeTime(std::string_view key, int64_t& seconds, int index) {
  SerializeData(CKTAXMLDataNode_CTime(key, seconds), index);
}
void CKTAXMLArchive::SerializeBinary(std::string_view key, void* data, size_t length, int index) {
  SerializeData(CKTAXMLDataNode_BinaryBlock(key, data, length), index);
}

void CKTAXMLArchive::SerializeCollection(const CKTAXMLCollectionNode& node) {
  if (CKTAXMLArchiveNode* current = GetCurrentNode()) current->SerializeCollection(node);
}
void CKTAXMLArchive::SerializeIntArray(std::string_view key, std::vector<int32_t>& items, std::string_view itemTag) {
  SerializeCollection(CKTAXMLCollectionNode_CIntArray(key, itemTag, items));
}
void CKTAXMLArchive::SerializeDWORDArray(std::string_view key, std::vector<uint32_t>& items) {
  SerializeCollection(CKTAXMLCollectionNode_CDWordArray(key, items));
}
void CKTAXMLArchive::SerializeDoubleArray(std::string_view key, std::vector<double>& items, std::string_view itemTag) {
  SerializeCollection(CKTAXMLCollectionNode_CDoubleArray(key, itemTag, items));
}
void CKTAXMLArchive::SerializeTextArray(std::string_view key, std::vector<std::u16string>& items,
                                        std::string_view itemTag) {
  SerializeCollection(CKTAXMLCollectionNode_CStringArray(key, itemTag, items));
}

void CKTAXMLArchive::SerializeStruct(const CKTAXMLStructNode& node, int index) {
  if (CKTAXMLArchiveNode* current = GetCurrentNode()) current->SerializeStruct(node, index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, POINT& value, int index) {
  SerializeStruct(CKTAXMLStructNode_POINT(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, SIZE& value, int index) {
  SerializeStruct(CKTAXMLStructNode_SIZE(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, RECT& value, int index) {
  SerializeStruct(CKTAXMLStructNode_RECT(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, KT_FPOINT& value, int index) {
  SerializeStruct(CKTAXMLStructNode_KT_FPOINT(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, LOGFONT& value, int index) {
  SerializeStruct(CKTAXMLStructNode_LOGFONT(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, LOGPEN& value, int index) {
  SerializeStruct(CKTAXMLStructNode_LOGPEN(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, KT_FONT& value, int index) {
  SerializeStruct(CKTAXMLStructNode_KT_FONT(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, KT_PEN& value, int index) {
  SerializeStruct(CKTAXMLStructNode_KT_PEN(key, value), index);
}
void CKTAXMLArchive::SerializeStruct(std::string_view key, KT_FILL& value, int index) {
  SerializeStruct(CKTAXMLStructNode_KT_FILL(key, value), index);
}

// Shared tables

size_t CKTAXMLArchive::AddTable(std::string_view name) {
  m_tables.push_back({std::string(name), {}});
  return m_tables.size() - 1;
}

int CKTAXMLArchive::FindTable(std::string_view name) const {
  for (size_t table = 0; table < m_tables.size(); ++table) {
    if (m_tables[table].name == name) return static_cast<int>(table);
  }
  return -1;
}

CKTAXMLCacheStruct& CKTAXMLArchive::TableAt(size_t table) {
  if (table >= m_tables.size()) throw CInvalidArgException();
  return m_tables[table];
}

size_t CKTAXMLArchive::AddToTable(size_t table, const CKTAXMLStructNode& node) {
  auto& entries = TableAt(table).records;
  const int fields = node.GetFieldCount();
  for (size_t entry = 0; entry < entries.size(); ++entry) {
    int field = 0;
    while (field < fields && node.FieldEquals(field, entries[entry].data())) ++field;
    if (field == fields) return entry;
  }
  node.CopyOut(entries.emplace_back(node.GetStructSize()).data());
  return entries.size() - 1;
}

void CKTAXMLArchive::ExchangeTables() {
  if (m_tableMode == 0) return;
  m_tableMode = 0;
  for (size_t table = 0; table < m_tables.size(); ++table) {
    if (m_tables[table].name == "__fonttable") {
      ExchangeTable<CKTAXMLStructNode_LOGFONT, LOGFONT>(table, "font");
    } else if (m_tables[table].name == "__pentable") {
      ExchangeTable<CKTAXMLStructNode_LOGPEN, LOGPEN>(table, "pen");
    }
  }
  m_tableMode = 1;
}
