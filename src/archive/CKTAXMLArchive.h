#pragma once
// The XML object archive: a stack of open elements of an in-memory rapidxml tree, through which
// every model object writes its XML form (and could read it back).
//
// A model object's exchange opens an element for itself, writes one value per key, and closes
// the element:
//
//   void CKTAxis::SerializeXML(CKTAXMLArchive& ar, std::string_view key) {
//     CKTAXMLNodeScope node(ar, key);
//     if (!node) return;
//     ar.SerializeDouble("axisminimum", m_minimum);     // double
//     ar.SerializeDWORD("flags", m_nFlags);             // an int32 member under a DWORD key
//     ar.SerializeInt("style", m_style);                // an enum member under an int key
//     ar.SerializeText("title", m_title);               // std::u16string
//     ar.SerializeColor("gridcolor", m_gridColor);      // COLORREF
//     ar.SerializeIntArray("ticks", m_ticks);           // std::vector<int32_t>, items "int"
//     ar.SerializeStruct("origin", m_origin);           // POINT
//     m_font.SerializeXML(ar, "titlefont");             // a sub-object opens its own element
//   }
//
// Each key names its kind: the text of a value follows from the kind, never from the member's
// C++ type. The same routine reads when the archive is not storing. Every value goes to the
// current element; with no element open it is skipped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <rapidxml.hpp>

#include "archive/CKTAXMLDataNode.h"
#include "archive/CKTAXMLStructNode.h"

class CKTAXMLArchive;
class CKTAXMLCollectionNode;

// A member that an integer kind can carry: converted to the kind's width when writing, back when
// reading.
template <class T>
concept XMLIntegerMember = std::is_integral_v<T> || std::is_enum_v<T>;

using XMLNode = rapidxml::xml_node<char>;
using XMLDocument = rapidxml::xml_document<char>;

// One open element of the archive's stack.
class CKTAXMLArchiveNode {
 public:
  // element: the element this node stands for (null when reading found none); parent: the
  // element or document that the element joins when it is closed.
  CKTAXMLArchiveNode(CKTAXMLArchive& archive, XMLNode* element, XMLNode* parent)
      : m_archive(archive), m_element(element), m_parent(parent) {}

  XMLNode* GetElement() const { return m_element; }
  XMLNode* GetParent() const { return m_parent; }

  // Write (or read the index-th of several equal-named) values as children of this element.
  // SerializeData: whether the value was written, or found and read.
  bool SerializeData(const CKTAXMLDataNode& node, int index = 0);
  void SerializeCollection(const CKTAXMLCollectionNode& node);
  void SerializeStruct(const CKTAXMLStructNode& node, int index = 0);

  // Appends an element with that name and text; a text ending in a blank gets the
  // trailing-space mark, and the text ends at its first NUL.
  void AddChildValue(std::string_view name, std::u16string_view text);
  // Number of child elements with that name; the matches are kept for GetMatch.
  size_t FindChildren(std::string_view name);
  XMLNode* GetMatch(size_t match) const { return m_matches[match]; }
  // The index-th child element with that name, or null.
  XMLNode* FindChild(std::string_view name, int index);

 private:
  CKTAXMLArchive& m_archive;
  XMLNode* m_element;
  XMLNode* m_parent;
  std::vector<XMLNode*> m_matches;
  std::string m_lastName;
  bool m_searched = false;
};

// One shared table of records: each entry holds one record of the table's struct kind.
struct CKTAXMLCacheStruct {
  std::string name;
  std::vector<std::vector<std::byte>> records;
};

class CKTAXMLArchive {
 public:
  // The document belongs to the caller and must outlive the archive. The context is handed to
  // the exchange routines (the document object being converted, or null).
  CKTAXMLArchive(XMLDocument& document, void* context, bool storing);
  virtual ~CKTAXMLArchive();
  CKTAXMLArchive(const CKTAXMLArchive&) = delete;
  CKTAXMLArchive& operator=(const CKTAXMLArchive&) = delete;

  // Write (or read) the shared tables under the current element; nothing unless table mode is on.
  virtual void StoreTables() { ExchangeTables(); }
  virtual void LoadTables() { ExchangeTables(); }

  bool IsStoring() const { return m_storing; }
  void* GetContext() const { return m_context; }
  XMLDocument& GetDocument() const { return m_document; }

  // Opens the child element with that name under the current element (the document when no
  // element is open) and makes it current; index picks among equal-named children when reading.
  // Returns null when nothing could be opened; then there is nothing to close.
  CKTAXMLArchiveNode* OpenNode(std::string_view name, int index = 0);
  // Ends the current element: when storing, it joins its parent as the last child.
  void CloseNode();
  // The current node, or null when no element is open.
  CKTAXMLArchiveNode* GetCurrentNode() const;
  // Elements opened and not yet closed.
  size_t GetOpenNodeCount() const { return m_nodes.size(); }

  // One value under a key of the current element, of the kind the function names.
  // Integer kinds: "int" is "%d" of the value as int32; DWORD, WORD, BYTE and UInt64 the unsigned
  // value of that width (an int32 -1 under a DWORD key is 4294967295).
  template <XMLIntegerMember T>
  void SerializeInt(std::string_view key, T& member, int index = 0) {
    SerializeAs<CKTAXMLDataNode_int, int32_t>(key, member, index);
  }
  template <XMLIntegerMember T>
  void SerializeDWORD(std::string_view key, T& member, int index = 0) {
    SerializeAs<CKTAXMLDataNode_DWORD, uint32_t>(key, member, index);
  }
  template <XMLIntegerMember T>
  void SerializeWORD(std::string_view key, T& member, int index = 0) {
    SerializeAs<CKTAXMLDataNode_WORD, uint16_t>(key, member, index);
  }
  template <XMLIntegerMember T>
  void SerializeBYTE(std::string_view key, T& member, int index = 0) {
    SerializeAs<CKTAXMLDataNode_BYTE, uint8_t>(key, member, index);
  }
  template <XMLIntegerMember T>
  void SerializeUInt64(std::string_view key, T& member, int index = 0) {
    SerializeAs<CKTAXMLDataNode_uint64, uint64_t>(key, member, index);
  }
  // The value's bytes in hexadecimal.
  void SerializeFloat(std::string_view key, float& value, int index = 0);
  void SerializeDouble(std::string_view key, double& value, int index = 0);
  void SerializeText(std::string_view key, std::u16string& value, int index = 0);
  // "red,green,blue".
  void SerializeColor(std::string_view key, COLORREF& value, int index = 0);
  // Seconds since 1970, as local time.
  void SerializeTime(std::string_view key, int64_t& seconds, int index = 0);
  void SerializeBinary(std::string_view key, void* data, size_t length, int index = 0);
  // Any data node kind; whether the value was written, or found and read.
  bool SerializeData(const CKTAXMLDataNode& node, int index = 0);

  // One array under a key, one child element per item named by the item tag.
  void SerializeIntArray(std::string_view key, std::vector<int32_t>& items, std::string_view itemTag = "int");
  // DWORD items are always tagged "int".
  void SerializeDWORDArray(std::string_view key, std::vector<uint32_t>& items);
  void SerializeDoubleArray(std::string_view key, std::vector<double>& items, std::string_view itemTag = "int");
  void SerializeTextArray(std::string_view key, std::vector<std::u16string>& items, std::string_view itemTag = "int");
  void SerializeCollection(const CKTAXMLCollectionNode& node);

  // One record under a key, one child element per field.
  void SerializeStruct(std::string_view key, POINT& value, int index = 0);
  void SerializeStruct(std::string_view key, SIZE& value, int index = 0);
  void SerializeStruct(std::string_view key, RECT& value, int index = 0);
  void SerializeStruct(std::string_view key, KT_FPOINT& value, int index = 0);
  void SerializeStruct(std::string_view key, LOGFONT& value, int index = 0);
  void SerializeStruct(std::string_view key, LOGPEN& value, int index = 0);
  void SerializeStruct(std::string_view key, KT_FONT& value, int index = 0);
  void SerializeStruct(std::string_view key, KT_PEN& value, int index = 0);
  void SerializeStruct(std::string_view key, KT_FILL& value, int index = 0);
  void SerializeStruct(const CKTAXMLStructNode& node, int index = 0);

  // Table mode: a struct of a kind whose shared table is registered is written as the position
  // of an equal entry in that table, and StoreTables writes the tables. Off unless set.
  int GetTableMode() const { return m_tableMode; }
  void SetTableMode(int tableMode) { m_tableMode = tableMode; }
  // Registers an empty shared table; returns its position.
  size_t AddTable(std::string_view name);
  // Position in the table of the first entry equal to the node's record; a copy of the record is
  // appended when there is none.
  size_t AddToTable(size_t table, const CKTAXMLStructNode& node);

 protected:
  // The archive's own tables of logical fonts and pens, in the archive's direction.
  void ExchangeTables();
  // Writes (or reads) the table at that position as an element named by the table holding one
  // struct value per entry, of the kind Node over records of type Record.
  template <class Node, class Record>
  void ExchangeTable(size_t table, std::string_view entryName);
  const std::string& GetTableName(size_t table) const { return m_tables[table].name; }
  size_t GetTableCount() const { return m_tables.size(); }

 private:
  friend class CKTAXMLArchiveNode;

  // A member exchanged through a node of another width: a value read replaces the member, a
  // missing one leaves it as it was.
  template <class Node, class Kind, class T>
  void SerializeAs(std::string_view key, T& member, int index) {
    Kind value = static_cast<Kind>(member);
    if (SerializeData(Node(key, value), index) && !m_storing) member = static_cast<T>(value);
  }

  // Position of the table with that name, or -1.
  int FindTable(std::string_view name) const;
  CKTAXMLCacheStruct& TableAt(size_t table);

  int m_tableMode = 0;
  std::vector<std::unique_ptr<CKTAXMLArchiveNode>> m_nodes;
  std::vector<CKTAXMLCacheStruct> m_tables;
  XMLDocument& m_document;
  void* m_context;
  bool m_storing;
};

// Keeps a child element open for the life of the scope; test it before writing into it.
class CKTAXMLNodeScope {
 public:
  CKTAXMLNodeScope(CKTAXMLArchive& archive, std::string_view name, int index = 0)
      : m_archive(archive), m_node(archive.OpenNode(name, index)) {}
  ~CKTAXMLNodeScope() {
    if (m_node) m_archive.CloseNode();
  }
  CKTAXMLNodeScope(const CKTAXMLNodeScope&) = delete;
  CKTAXMLNodeScope& operator=(const CKTAXMLNodeScope&) = delete;

  explicit operator bool() const { return m_node != nullptr; }
  CKTAXMLArchiveNode* operator->() const { return m_node; }

 private:
  CKTAXMLArchive& m_archive;
  CKTAXMLArchiveNode* m_node;
};

template <class Node, class Record>
void CKTAXMLArchive::ExchangeTable(size_t table, std::string_view entryName) {
  CKTAXMLCacheStruct& entries = TableAt(table);
  CKTAXMLNodeScope element(*this, entries.name);
  if (!element) return;
  if (!m_storing) {
    const size_t count = element->GetElement() ? element->FindChildren(entryName) : 0;
    entries.records.assign(count, std::vector<std::byte>(kTableEntrySize<Record>));
  }
  for (size_t entry = 0; entry < entries.records.size(); ++entry) {
    Record record;
    const Node node(entryName, record);
    node.CopyIn(entries.records[entry].data());
    element->SerializeStruct(node, m_storing ? 0 : static_cast<int>(entry));
    node.CopyOut(entries.records[entry].data());
  }
}
