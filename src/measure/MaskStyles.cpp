/*
 * Reads a mask's pen and fill from their old inline form and exchanges them with XML through the
 * fixed KT_PEN and KT_FILL records. Each old form starts with a version that must be 1 and a name,
 * which becomes "NoName" when empty.
 */
#include "measure/MaskStyles.h"

#include "archive/CKTAXMLArchive.h"
#include "platform/CArchive.h"

namespace {

void ReadStyleVersion(CArchive& ar) {
  if (ar.ReadLong() != 1) throw CArchiveException(CArchiveException::badIndex);
}

std::u16string ReadStyleName(CArchive& ar) {
  std::u16string name = ar.ReadString();
  return name.empty() ? u"NoName" : name;
}

}  // namespace

void MaskPen::Serialize(CArchive& ar) {
  ReadStyleVersion(ar);
  name = ReadStyleName(ar);
  // The multiplication is unsigned, so it wraps rather than overflowing a signed int; e.g. a
  // stored dash of 3 becomes 6.
  for (int32_t& dash : dashes) dash = static_cast<int32_t>(static_cast<uint32_t>(ar.ReadLong()) * 2u);
  width = static_cast<int32_t>(static_cast<uint32_t>(ar.ReadLong()) * 2u);
  ar >> color;
}

void MaskPen::SerializeXML(CKTAXMLArchive& ar, std::string_view key) {
  // Only name, dashes and width go through the record, so the pen's colour is not exchanged in
  // XML.
  KT_PEN record;
  SetFixedText(record.styleName, name);
  for (size_t i = 0; i < dashes.size(); ++i) record.dashLengths[i] = dashes[i];
  record.width = static_cast<uint32_t>(width);
  ar.SerializeStruct(key, record);
  // When loading, SerializeStruct fills the record first, and the fields are copied back from it.
  if (!ar.IsStoring()) {
    name = FixedText(record.styleName);
    for (size_t i = 0; i < dashes.size(); ++i) dashes[i] = record.dashLengths[i];
    width = static_cast<int32_t>(record.width);
  }
}

void MaskFill::Serialize(CArchive& ar) {
  ReadStyleVersion(ar);
  name = ReadStyleName(ar);
  patternType = ar.ReadShort();
  for (int16_t& row : rows) row = ar.ReadShort();
  ar >> foreColor >> backColor;
  backMode = ar.ReadShort();
}

void MaskFill::SerializeXML(CKTAXMLArchive& ar, std::string_view key) {
  KT_FILL record;
  SetFixedText(record.fillName, name);
  for (size_t i = 0; i < rows.size(); ++i) record.pattern[i] = rows[i];
  record.patternType = patternType;
  record.foreColor = foreColor;
  record.backColor = backColor;
  record.backMode = backMode;
  ar.SerializeStruct(key, record);
  if (!ar.IsStoring()) {
    name = FixedText(record.fillName);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = record.pattern[i];
    patternType = record.patternType;
    foreColor = record.foreColor;
    backColor = record.backColor;
    backMode = record.backMode;
  }
}
