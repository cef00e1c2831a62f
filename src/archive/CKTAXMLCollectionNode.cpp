#include "archive/CKTAXMLCollectionNode.h"

#include "archive/XMLValueText.h"
#include "classlib/CException.h"

namespace {

template <class Item>
Item& ItemAt(std::vector<Item>& array, size_t item) {
  if (item >= array.size()) throw CInvalidArgException();
  return array[item];
}

}  // namespace

std::u16string CKTAXMLCollectionNode_CStringArray::ItemToText(size_t item) const { return ItemAt(m_array, item); }
void CKTAXMLCollectionNode_CStringArray::ItemFromText(size_t item, std::u16string_view text) const {
  ItemAt(m_array, item) = text;
}

std::u16string CKTAXMLCollectionNode_CIntArray::ItemToText(size_t item) const {
  return DecimalText(ItemAt(m_array, item));
}
void CKTAXMLCollectionNode_CIntArray::ItemFromText(size_t item, std::u16string_view text) const {
  ItemAt(m_array, item) = static_cast<int32_t>(DecimalFromText(text));
}

std::u16string CKTAXMLCollectionNode_CDoubleArray::ItemToText(size_t item) const {
  const double value = ItemAt(m_array, item);
  return ToHexText(&value, sizeof value);
}
void CKTAXMLCollectionNode_CDoubleArray::ItemFromText(size_t item, std::u16string_view text) const {
  double& value = ItemAt(m_array, item);
  if (const auto read = DoubleFromText(text)) value = *read;
}

std::u16string CKTAXMLCollectionNode_CDWordArray::ItemToText(size_t item) const {
  return DecimalText(ItemAt(m_array, item));
}
void CKTAXMLCollectionNode_CDWordArray::ItemFromText(size_t item, std::u16string_view text) const {
  uint32_t& value = ItemAt(m_array, item);
  unsigned long long read;
  if (ScanNumbers(text, u"#", &read) == 1) value = static_cast<uint32_t>(read);
}
