#pragma once
// Data nodes: one scalar, text, time, colour or byte block written as the value of one element.
// A node is a temporary that names the element and points at the caller's variable; the archive
// asks it for the value's text (storing) or hands it the element's text (reading).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/WindowsRecords.h"

class CKTAXMLDataNode {
 public:
  explicit CKTAXMLDataNode(std::string_view name) : m_name(name) {}
  virtual ~CKTAXMLDataNode() = default;

  std::string_view GetName() const { return m_name; }
  virtual std::u16string ToText() const = 0;
  virtual void FromText(std::u16string_view text) const = 0;

 private:
  std::string_view m_name;
};

// Declares a data node kind over a variable of the given type.
#define QX_XML_DATA_NODE(kind, type)                                                    \
  class kind final : public CKTAXMLDataNode {                                           \
   public:                                                                              \
    kind(std::string_view name, type& value) : CKTAXMLDataNode(name), m_value(value) {} \
    std::u16string ToText() const override;                                             \
    void FromText(std::u16string_view text) const override;                             \
                                                                                        \
   private:                                                                             \
    type& m_value;                                                                      \
  }

QX_XML_DATA_NODE(CKTAXMLDataNode_int, int32_t);
QX_XML_DATA_NODE(CKTAXMLDataNode_uint64, uint64_t);
QX_XML_DATA_NODE(CKTAXMLDataNode_DWORD, uint32_t);
QX_XML_DATA_NODE(CKTAXMLDataNode_WORD, uint16_t);
QX_XML_DATA_NODE(CKTAXMLDataNode_BYTE, uint8_t);
QX_XML_DATA_NODE(CKTAXMLDataNode_float, float);
QX_XML_DATA_NODE(CKTAXMLDataNode_double, double);
// Line ends are written as "\n" and read back as "\r\n".
QX_XML_DATA_NODE(CKTAXMLDataNode_CString, std::u16string);
// Seconds since 1970, written as local time "%Y/%m/%d %H:%M:%S"; a time the old documents'
// runtime cannot convert (any before 1970) gives an empty text.
QX_XML_DATA_NODE(CKTAXMLDataNode_CTime, int64_t);
// "red,green,blue"; the high byte is not written.
QX_XML_DATA_NODE(CKTAXMLDataNode_COLORREF, COLORREF);

#undef QX_XML_DATA_NODE

// A block of bytes in hexadecimal.
class CKTAXMLDataNode_BinaryBlock final : public CKTAXMLDataNode {
 public:
  CKTAXMLDataNode_BinaryBlock(std::string_view name, void* data, size_t length)
      : CKTAXMLDataNode(name), m_data(data), m_length(length) {}
  std::u16string ToText() const override;
  void FromText(std::u16string_view text) const override;

 private:
  void* m_data;
  size_t m_length;
};
