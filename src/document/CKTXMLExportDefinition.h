#pragma once
// The XML-export definition of an old document (stream "XMLExport"): how the main application
// exported a document's values to an XML file of its own, with a root tag, groups of fields per
// page and a value element with value codes. The converter reads and keeps it, and completes it
// with defaults; it never writes it to the new document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "compoundfile/CompoundFile.h"

class CKTAXMLArchive;

class CKTXMLField : public CObject {
 public:
  // The old form, version 0 only, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  std::u16string m_strTag;
  std::u16string m_strValue;
  uint32_t m_dwFlags = 0;
  int32_t m_nMode = 0;
};

// Fields held by value. Copies share their fields until one of them is changed, so that the many
// copies of a page group that the defaults make cost no more than the one they copy.
class CKTXMLFieldCArray {
 public:
  size_t size() const { return m_fields ? m_fields->size() : 0; }
  bool empty() const { return size() == 0; }
  const CKTXMLField& operator[](size_t i) const { return m_fields->at(i); }
  // The fields to change; a shared list is copied first.
  std::vector<CKTXMLField>& Edit();
  void clear() { m_fields.reset(); }

  // The old form: an int32 count, then the fields.
  void Serialize(CArchive& ar);
  // The element "fieldarray" holding one "fieldnode" per field.
  void SerializeXML(CKTAXMLArchive& ar);

 private:
  std::shared_ptr<std::vector<CKTXMLField>> m_fields;
};

class CKTXMLGroup : public CObject {
 public:
  // The old form, versions 0 and 1, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  std::u16string m_strTag;
  uint32_t m_dwFlags = 0;
  CKTXMLFieldCArray m_Fields;
  std::u16string m_strSuffix;
};

class CKTXMLGroupArray : public std::vector<CKTXMLGroup> {
 public:
  using vector::vector;
  using vector::operator=;

  // The old form: an int32 count, then the groups.
  void Serialize(CArchive& ar);
  // The element "grouparray" holding one "groupnode" per group.
  void SerializeXML(CKTAXMLArchive& ar);
};

// A value code.
class CKTXMLVC : public CObject {
 public:
  // The old form, versions 0 and 1, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  uint32_t m_dwGroupValue = 0;
  uint32_t m_dwSpectrum = 0;
  std::u16string m_strDescription;
  std::u16string m_strCode;
  std::u16string m_strCodeLinear;
  // Kept for the record's shape; nothing uses them.
  std::u16string m_strSpare;
  int32_t m_nSpare = 0;
};

class CKTXMLVCArray : public std::vector<CKTXMLVC> {
 public:
  using vector::vector;
  using vector::operator=;

  // The element "vcarray" holding one "vcnode" per value code.
  void SerializeXML(CKTAXMLArchive& ar);
};

// The value element.
class CKTXMLValue : public CObject {
 public:
  // The old form, version 0 only, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);
  // Empties the strings, the fields and the value codes.
  void RemoveAll();

  std::u16string m_strTag;
  std::u16string m_strValueTag;
  std::u16string m_strCodeTag;
  CKTXMLFieldCArray m_Fields;
  CKTXMLVCArray m_ValueCodes;
};

// The document's whole definition.
class CKTXMLExportDefinition {
 public:
  // Reads the root storage's "XMLExport", versions 0 to 3. Any error ends the reading; what was
  // read stays, and the result is the error's text. Without the stream nothing changes.
  std::u16string Load(const platform::Storage& root);
  // The old form of that stream; errors raise the archive exception, and what was read stays.
  void Serialize(CArchive& ar);
  // Completes the definition for a document of that many pages: a root option and tag, and one
  // group of list A per page.
  void SetDefaults(int32_t pageCount);
  // Empties the field list, group list A and the value element; the document group, group list B,
  // the root tag and the root option stay until the next load replaces them.
  void DeleteContents();

  CKTXMLGroup m_DocumentGroup;
  CKTXMLFieldCArray m_Fields;
  CKTXMLGroupArray m_GroupsA;
  CKTXMLGroupArray m_GroupsB;
  CKTXMLValue m_Value;
  std::u16string m_strRootTag;
  int32_t m_nRootOption = -1;
};
