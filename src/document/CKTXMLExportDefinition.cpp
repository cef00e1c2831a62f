/*
 * Reads an export definition from the old binary form and exchanges its parts with the XML
 * archive. Fields, groups, value codes and the value element each read a version and then their
 * members in place. The definition reads the root settings, the document group, the field list,
 * two group lists and the value element, in that order. The field lists share one vector between
 * copies until Edit detaches it, so SetDefaults can make a group per page cheaply. Load reads the
 * stream and reports an error as text. SetDefaults then fills in what the stream left unset.
 */
#include "document/CKTXMLExportDefinition.h"

#include <string_view>

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "document/StreamArchive.h"
#include "document/XMLRecordArrays.h"

namespace {

// Least bytes of the old forms: versions, name lengths, numbers and counts.
constexpr uint64_t kMinFieldBytes = 4 + 1 + 1 + 4 + 4;
// A group has a version, tag length, flags and field count, so 13 bytes. A value code has a
// version, two numbers and two string lengths, so 14 bytes.
constexpr uint64_t kMinGroupBytes = 4 + 1 + 4 + 4;
constexpr uint64_t kMinValueCodeBytes = 4 + 4 + 4 + 1 + 1;

// The version is unsigned, so only a value above the last one known is rejected.
void ReadVersion(CArchive& ar, uint32_t last, std::string_view className) {
  if (const uint32_t version = ar.ReadDWord(); version > last)
    throw CArchiveException::UnsupportedVersion(version, className);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fields

void CKTXMLField::Serialize(CArchive& ar) {
  ReadVersion(ar, 0, "CKTXMLField");
  m_strTag = ar.ReadString();
  m_strValue = ar.ReadString();
  m_dwFlags = ar.ReadDWord();
  m_nMode = ar.ReadLong();
}

void CKTXMLField::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("tag", m_strTag);
  ar.SerializeText("value", m_strValue);
  ar.SerializeDWORD("flags", m_dwFlags);
  ar.SerializeInt("mode", m_nMode);
}

// Copy on write: a list that another holder also points to (use_count above 1) is copied first.
// Changes then never reach the copies that share it. A missing list becomes a new empty one.
std::vector<CKTXMLField>& CKTXMLFieldCArray::Edit() {
  if (!m_fields) {
    m_fields = std::make_shared<std::vector<CKTXMLField>>();
  } else if (m_fields.use_count() > 1) {
    m_fields = std::make_shared<std::vector<CKTXMLField>>(*m_fields);
  }
  return *m_fields;
}

void CKTXMLFieldCArray::Serialize(CArchive& ar) {
  std::vector<CKTXMLField>& fields = Edit();
  // Going through Edit makes reading replace only this array's fields, never those of a group it
  // was copied from.
  fields.resize(ar.CheckedCount(ar.ReadLong(), kMinFieldBytes));
  for (CKTXMLField& field : fields) field.Serialize(ar);
}

void CKTXMLFieldCArray::SerializeXML(CKTAXMLArchive& ar) {
  // Writing leaves the fields as they are, shared or not.
  std::vector<CKTXMLField> none;
  // Loading edits through Edit. Storing reads the shared list in place, or an empty local vector
  // when there is none, so writing neither allocates nor detaches.
  SerializeRecordArray(ar, !ar.IsStoring() ? Edit() : m_fields ? *m_fields : none, "fieldarray", "fieldnode");
}

// ---------------------------------------------------------------------------------------------
// Groups

void CKTXMLGroup::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  if (version > 1) throw CArchiveException::UnsupportedVersion(version, "CKTXMLGroup");
  m_strTag = ar.ReadString();
  // Version 0 has no suffix, so it is emptied rather than left from an earlier read.
  m_strSuffix = version == 1 ? ar.ReadString() : std::u16string();
  m_dwFlags = ar.ReadDWord();
  m_Fields.Serialize(ar);
}

void CKTXMLGroup::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("tag", m_strTag);
  ar.SerializeText("suffix", m_strSuffix);
  ar.SerializeDWORD("flags", m_dwFlags);
  m_Fields.SerializeXML(ar);
}

void CKTXMLGroupArray::Serialize(CArchive& ar) {
  // Resize keeps the leading groups, and each of them is then overwritten by its own Serialize.
  resize(ar.CheckedCount(ar.ReadLong(), kMinGroupBytes));
  for (CKTXMLGroup& group : *this) group.Serialize(ar);
}

void CKTXMLGroupArray::SerializeXML(CKTAXMLArchive& ar) { SerializeRecordArray(ar, *this, "grouparray", "groupnode"); }

// ---------------------------------------------------------------------------------------------
// Value codes and the value element

void CKTXMLVC::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  if (version > 1) throw CArchiveException::UnsupportedVersion(version, "CKTXMLVC");
  m_dwGroupValue = ar.ReadDWord();
  m_dwSpectrum = ar.ReadDWord();
  m_strDescription = ar.ReadString();
  m_strCode = ar.ReadString();
  // Only version 1 stores the linear code.
  if (version == 1) m_strCodeLinear = ar.ReadString();
}

void CKTXMLVC::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeDWORD("groupvalue", m_dwGroupValue);
  ar.SerializeDWORD("spectrum", m_dwSpectrum);
  ar.SerializeText("description", m_strDescription);
  ar.SerializeText("code", m_strCode);
  ar.SerializeText("codelinear", m_strCodeLinear);
}

void CKTXMLVCArray::SerializeXML(CKTAXMLArchive& ar) { SerializeRecordArray(ar, *this, "vcarray", "vcnode"); }

void CKTXMLValue::Serialize(CArchive& ar) {
  ReadVersion(ar, 0, "CKTXMLValue");
  m_strTag = ar.ReadString();
  m_strValueTag = ar.ReadString();
  m_strCodeTag = ar.ReadString();
  m_Fields.Serialize(ar);
  // Each value code takes at least 14 bytes, and the count is checked against that.
  m_ValueCodes.resize(ar.CheckedCount(ar.ReadLong(), kMinValueCodeBytes));
  for (CKTXMLVC& code : m_ValueCodes) code.Serialize(ar);
}

void CKTXMLValue::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("tag", m_strTag);
  ar.SerializeText("valuetag", m_strValueTag);
  ar.SerializeText("codetag", m_strCodeTag);
  m_Fields.SerializeXML(ar);
  m_ValueCodes.SerializeXML(ar);
}

void CKTXMLValue::RemoveAll() {
  m_strTag.clear();
  m_strValueTag.clear();
  m_strCodeTag.clear();
  m_Fields.clear();
  m_ValueCodes.clear();
}

// ---------------------------------------------------------------------------------------------
// The definition

std::u16string CKTXMLExportDefinition::Load(const platform::Storage& root) {
  // A damaged definition ends where it breaks; the defaults complete what was read.
  CObjectStore store;
  std::u16string failure;
  LoadStreamArchive(
      root, u"XMLExport", store, [this](CArchive& ar) { Serialize(ar); }, &failure);
  return failure;
}

void CKTXMLExportDefinition::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  // Versions 0 to 3 are accepted, including a negative value that is read as signed.
  if (version < 0 || version > 3) throw CArchiveException::UnsupportedVersion(version, "CKTXMLExportDefinition");
  // Only version 3 stores the root tag and option. Older versions get an empty tag and -1, which
  // SetDefaults replaces with "dataroot" and 1.
  if (version == 3) {
    m_strRootTag = ar.ReadString();
    m_nRootOption = ar.ReadLong();
  } else {
    m_strRootTag.clear();
    m_nRootOption = -1;
  }
  m_DocumentGroup.Serialize(ar);
  // Version 0 has no field list of the definition.
  if (version >= 1) {
    m_Fields.Serialize(ar);
  } else {
    m_Fields.clear();
  }
  m_GroupsA.Serialize(ar);
  m_GroupsB.Serialize(ar);
  // The value element is stored from version 2 on.
  if (version >= 2) m_Value.Serialize(ar);
}

// Example: pageCount 3 with one group read gives two more groups. They copy the first group's tag,
// flags and fields, with the fields shared. A pageCount of 0 or less leaves list A empty, even of
// the group added here.
void CKTXMLExportDefinition::SetDefaults(int32_t pageCount) {
  if (m_nRootOption < 0) m_nRootOption = 1;
  if (m_strRootTag.empty()) m_strRootTag = u"dataroot";
  if (m_GroupsA.empty()) {
    CKTXMLGroup group;
    group.m_strTag = u"T4VARGO";
    m_GroupsA.push_back(group);
  }
  // A negative page count counts as zero pages.
  const size_t pages = pageCount > 0 ? static_cast<size_t>(pageCount) : 0;
  while (m_GroupsA.size() < pages) {
    CKTXMLGroup copy;
    copy.m_strTag = m_GroupsA.front().m_strTag;
    copy.m_dwFlags = m_GroupsA.front().m_dwFlags;
    // Assigning the field array shares its vector, so the copies cost nothing until one is edited.
    // The suffix is not copied.
    copy.m_Fields = m_GroupsA.front().m_Fields;
    m_GroupsA.push_back(copy);
  }
  // Groups beyond the page count are dropped from the end.
  if (m_GroupsA.size() > pages) m_GroupsA.resize(pages);
}

void CKTXMLExportDefinition::DeleteContents() {
  m_Fields.clear();
  m_GroupsA.clear();
  m_Value.RemoveAll();
}
