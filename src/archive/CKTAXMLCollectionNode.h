#pragma once
// Collection nodes: one array written as an element holding one child element per item. A node
// is a temporary that names the element and the items' tag and points at the caller's array.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKTAXMLCollectionNode {
 public:
  CKTAXMLCollectionNode(std::string_view name, std::string_view itemTag) : m_name(name), m_itemTag(itemTag) {}
  virtual ~CKTAXMLCollectionNode() = default;

  std::string_view GetName() const { return m_name; }
  std::string_view GetItemTag() const { return m_itemTag; }
  virtual size_t GetCount() const = 0;
  virtual void SetCount(size_t count) const = 0;
  virtual std::u16string ItemToText(size_t item) const = 0;
  virtual void ItemFromText(size_t item, std::u16string_view text) const = 0;

 private:
  std::string_view m_name;
  std::string_view m_itemTag;
};

// Declares a collection kind over a std::vector of the given item type.
#define QX_XML_COLLECTION_NODE(kind, itemType)                                          \
  class kind final : public CKTAXMLCollectionNode {                                     \
   public:                                                                              \
    kind(std::string_view name, std::string_view itemTag, std::vector<itemType>& array) \
        : CKTAXMLCollectionNode(name, itemTag), m_array(array) {}                       \
    size_t GetCount() const override { return m_array.size(); }                         \
    void SetCount(size_t count) const override { m_array.resize(count); }               \
    std::u16string ItemToText(size_t item) const override;                              \
    void ItemFromText(size_t item, std::u16string_view text) const override;            \
                                                                                        \
   private:                                                                             \
    std::vector<itemType>& m_array;                                                     \
  }

// Items written unchanged.
QX_XML_COLLECTION_NODE(CKTAXMLCollectionNode_CStringArray, std::u16string);
QX_XML_COLLECTION_NODE(CKTAXMLCollectionNode_CIntArray, int32_t);
QX_XML_COLLECTION_NODE(CKTAXMLCollectionNode_CDoubleArray, double);

#undef QX_XML_COLLECTION_NODE

// DWORD items, always tagged "int".
class CKTAXMLCollectionNode_CDWordArray final : public CKTAXMLCollectionNode {
 public:
  CKTAXMLCollectionNode_CDWordArray(std::string_view name, std::vector<uint32_t>& array)
      : CKTAXMLCollectionNode(name, "int"), m_array(array) {}
  size_t GetCount() const override { return m_array.size(); }
  void SetCount(size_t count) const override { m_array.resize(count); }
  std::u16string ItemToText(size_t item) const override;
  void ItemFromText(size_t item, std::u16string_view text) const override;

 private:
  std::vector<uint32_t>& m_array;
};
