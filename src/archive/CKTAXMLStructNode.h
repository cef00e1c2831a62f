#pragma once
// Struct nodes: one fixed record written as an element holding one child element per field. A
// node is a temporary that names the element and points at the caller's record. Kinds with a
// shared table also compare and copy whole records, for an archive that writes a table index in
// place of the fields.

#include <cstddef>
#include <string>
#include <string_view>

#include "archive/KTRecords.h"
#include "archive/WindowsRecords.h"

class CKTAXMLStructNode {
 public:
  explicit CKTAXMLStructNode(std::string_view name) : m_name(name) {}
  virtual ~CKTAXMLStructNode() = default;

  std::string_view GetName() const { return m_name; }

  // The shared table of the kind; empty for kinds that are always written in full.
  virtual std::string_view GetTableName() const { return {}; }
  // Size of a table entry (a byte copy of the record).
  virtual size_t GetStructSize() const { return 0; }
  // Whether field i of the record equals field i of a table entry.
  virtual bool FieldEquals(int /*field*/, const void* /*entry*/) const { return false; }
  virtual void CopyOut(void* /*entry*/) const {}
  virtual void CopyIn(const void* /*entry*/) const {}

  virtual int GetFieldCount() const = 0;
  virtual std::string_view GetFieldName(int field) const = 0;
  virtual std::u16string FieldToText(int field) const = 0;
  virtual void FieldFromText(int field, std::u16string_view text) const = 0;
  // Reading found no element for the field: it keeps its value.
  virtual void FieldMissing(int /*field*/) const {}

 private:
  std::string_view m_name;
};

// A kind over one record.
template <class Record>
class CKTAXMLRecordStructNode : public CKTAXMLStructNode {
 public:
  CKTAXMLRecordStructNode(std::string_view name, Record& record) : CKTAXMLStructNode(name), m_record(record) {}

 protected:
  Record& m_record;
};

// Shared-table entries: the record's fields one after the other, without gaps, in
// kTableEntrySize bytes.
template <class Record>
inline constexpr size_t kTableEntrySize = 0;
template <>
inline constexpr size_t kTableEntrySize<LOGFONT> = 92;
template <>
inline constexpr size_t kTableEntrySize<LOGPEN> = 16;
template <>
inline constexpr size_t kTableEntrySize<KT_FONT> = 78;
template <>
inline constexpr size_t kTableEntrySize<KT_PEN> = 176;  // the last 4 bytes are always 0
template <>
inline constexpr size_t kTableEntrySize<KT_FILL> = 156;

void PackTableEntry(const LOGFONT& record, void* entry);
void PackTableEntry(const LOGPEN& record, void* entry);
void PackTableEntry(const KT_FONT& record, void* entry);
void PackTableEntry(const KT_PEN& record, void* entry);
void PackTableEntry(const KT_FILL& record, void* entry);
void UnpackTableEntry(const void* entry, LOGFONT& record);
void UnpackTableEntry(const void* entry, LOGPEN& record);
void UnpackTableEntry(const void* entry, KT_FONT& record);
void UnpackTableEntry(const void* entry, KT_PEN& record);
void UnpackTableEntry(const void* entry, KT_FILL& record);

// Declares a kind without a shared table; the kind then defines its four field operations.
#define QX_XML_STRUCT_NODE(kind, record)                                    \
  class kind final : public CKTAXMLRecordStructNode<record> {               \
   public:                                                                  \
    using CKTAXMLRecordStructNode::CKTAXMLRecordStructNode;                 \
    int GetFieldCount() const override;                                     \
    std::string_view GetFieldName(int field) const override;                \
    std::u16string FieldToText(int field) const override;                   \
    void FieldFromText(int field, std::u16string_view text) const override; \
  }

// Declares a kind with a shared table of the given name.
#define QX_XML_TABLE_STRUCT_NODE(kind, record, table)                                    \
  class kind final : public CKTAXMLRecordStructNode<record> {                            \
   public:                                                                               \
    using CKTAXMLRecordStructNode::CKTAXMLRecordStructNode;                              \
    std::string_view GetTableName() const override { return table; }                     \
    size_t GetStructSize() const override { return kTableEntrySize<record>; }            \
    bool FieldEquals(int field, const void* entry) const override;                       \
    void CopyOut(void* entry) const override { PackTableEntry(m_record, entry); }        \
    void CopyIn(const void* entry) const override { UnpackTableEntry(entry, m_record); } \
    int GetFieldCount() const override;                                                  \
    std::string_view GetFieldName(int field) const override;                             \
    std::u16string FieldToText(int field) const override;                                \
    void FieldFromText(int field, std::u16string_view text) const override;              \
  }

// "x", "y".
QX_XML_STRUCT_NODE(CKTAXMLStructNode_POINT, POINT);
// "x", "y" of cx and cy.
QX_XML_STRUCT_NODE(CKTAXMLStructNode_SIZE, SIZE);
// "left", "top", "right", "bottom".
QX_XML_STRUCT_NODE(CKTAXMLStructNode_RECT, RECT);
// "x", "y" as hexadecimal floats.
QX_XML_STRUCT_NODE(CKTAXMLStructNode_KT_FPOINT, KT_FPOINT);

// The platform's logical font and pen, for the archive's own font and pen tables.
QX_XML_TABLE_STRUCT_NODE(CKTAXMLStructNode_LOGFONT, LOGFONT, "__fonttable");
QX_XML_TABLE_STRUCT_NODE(CKTAXMLStructNode_LOGPEN, LOGPEN, "__pentable");

// The style records of the drawing model.
QX_XML_TABLE_STRUCT_NODE(CKTAXMLStructNode_KT_FONT, KT_FONT, "__ktfonttable");
QX_XML_TABLE_STRUCT_NODE(CKTAXMLStructNode_KT_PEN, KT_PEN, "__ktpentable");
QX_XML_TABLE_STRUCT_NODE(CKTAXMLStructNode_KT_FILL, KT_FILL, "__ktfilltable");

#undef QX_XML_TABLE_STRUCT_NODE
