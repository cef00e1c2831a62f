#pragma once
// OLE property sets ([MS-OLEPS]) as an old document keeps its summary information: a set holds
// sections, a section holds properties and a dictionary of property names.
//
//   CPropertySet set;
//   if (set.ReadFromStream(*stream)) {
//     const CPropertySection* summary = set.GetSummarySection();
//     std::optional<uint64_t> created = summary->GetFileTime(PID_CREATE_DTM);
//   }
//
// Everything read is bounded by the stream: offsets outside it, and counts or lengths larger than
// what it holds, end the read with false; repeated references to the same bytes cannot make the
// set grow past a fixed multiple of the stream's size.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/CObject.h"
#include "system/Guid.h"

namespace platform {
class Stream;
}

// Format id of the summary-information section, {F29F85E0-4FF9-1068-AB91-08002B27B3D9}.
extern const platform::Guid FMTID_SummaryInformation;

// Property types (VARTYPE) and ids of the summary information that the system uses.
inline constexpr uint32_t VT_I2 = 2;
inline constexpr uint32_t VT_I4 = 3;
inline constexpr uint32_t VT_BSTR = 8;
inline constexpr uint32_t VT_LPSTR = 30;
inline constexpr uint32_t VT_LPWSTR = 31;
inline constexpr uint32_t VT_FILETIME = 64;
inline constexpr uint32_t VT_VECTOR = 0x1000;

inline constexpr uint32_t PID_DICTIONARY = 0;
inline constexpr uint32_t PID_CODEPAGE = 1;
inline constexpr uint32_t PID_TITLE = 2;
inline constexpr uint32_t PID_AUTHOR = 4;
inline constexpr uint32_t PID_CREATE_DTM = 12;

// Random-access bytes a set is read from: a stream of a compound file, or memory.
class PropertySetSource {
 public:
  virtual ~PropertySetSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to count bytes at offset; fewer only at the end.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;

 protected:
  PropertySetSource() = default;
  PropertySetSource(const PropertySetSource&) = default;
  PropertySetSource& operator=(const PropertySetSource&) = default;
};

namespace propset {
class Reader;
}

class CProperty : public CObject {
 public:
  CProperty() = default;
  CProperty(uint32_t id, uint32_t type, std::vector<uint8_t> value)
      : m_id(id), m_type(type), m_value(std::move(value)) {}

  uint32_t GetID() const { return m_id; }
  uint32_t GetType() const { return m_type; }
  void Set(uint32_t type, std::vector<uint8_t> value) {
    m_type = type;
    m_value = std::move(value);
  }
  // The value block as held: string kinds with their DWORD length first, vectors with their count.
  const std::vector<uint8_t>& GetValue() const { return m_value; }

  // Start of the value: for scalar kinds the value itself (8-byte FILETIME for VT_FILETIME), for
  // string and blob kinds the bytes after the length prefix; null for vectors and other kinds, and
  // when the value is too short to hold the prefix.
  const uint8_t* Get() const;
  // Bytes from Get() to the end of the value; 0 when Get() is null.
  size_t GetSize() const;

  // Reads the type and value at the reader's position; false on a short read or an unknown type.
  bool ReadFromStream(propset::Reader& reader);

 private:
  uint32_t m_id = 0;
  uint32_t m_type = 0;
  std::vector<uint8_t> m_value;
};

class CPropertySection : public CObject {
 public:
  CPropertySection() = default;
  explicit CPropertySection(const platform::Guid& formatId) : m_formatId(formatId) {}

  const platform::Guid& GetFormatID() const { return m_formatId; }
  uint32_t GetSize() const { return m_nSize; }
  uint32_t GetCount() const { return m_nCount; }
  const std::u16string& GetSectionName() const { return m_strSectionName; }
  const std::list<std::unique_ptr<CProperty>>& GetProperties() const { return m_properties; }
  const std::map<std::u16string, uint32_t>& GetDictionary() const { return m_dictionary; }

  // The first property with that id, or null.
  CProperty* GetProperty(uint32_t id) const;
  // The property takes the type and value; a new one is appended when there is none.
  void SetProperty(uint32_t id, std::vector<uint8_t> value, uint32_t type);
  // Adds name -> id unless the name is there already.
  bool AddName(uint32_t id, const std::u16string& name);

  // The code page of the section's 8-bit strings: property 1 when it is a VT_I2, else none.
  std::optional<unsigned> GetCodePage() const;
  // A VT_FILETIME property's 100 ns ticks since 1601 (UTC).
  std::optional<uint64_t> GetFileTime(uint32_t id) const;
  // A text property (VT_LPSTR in the section's code page, VT_LPWSTR, VT_BSTR as held), up to its
  // terminator.
  std::optional<std::u16string> GetText(uint32_t id) const;

  // Reads the section at the reader's position. False on a short read; properties read before it
  // stay.
  bool ReadFromStream(propset::Reader& reader);

 private:
  platform::Guid m_formatId;
  uint32_t m_nSize = 0;
  uint32_t m_nCount = 0;
  std::list<std::unique_ptr<CProperty>> m_properties;
  std::map<std::u16string, uint32_t> m_dictionary;
  std::u16string m_strSectionName;
};

class CPropertySet : public CObject {
 public:
  // The default summary information of a new document.
  CPropertySet();
  ~CPropertySet() override;

  uint16_t GetByteOrder() const { return m_wByteOrder; }
  uint16_t GetFormatVersion() const { return m_wFormat; }
  uint32_t GetOSVersion() const { return m_dwOSVersion; }
  const platform::Guid& GetClassID() const { return m_clsid; }
  uint32_t GetSectionCount() const { return m_nSections; }
  const std::list<std::unique_ptr<CPropertySection>>& GetSections() const { return m_sections; }

  // The first section with that format id; a new empty one is appended when there is none.
  CPropertySection* GetSection(const platform::Guid& formatId);
  // The summary section: set at construction and after each successful read; null after a read
  // that failed (its sections are gone or partly read).
  CPropertySection* GetSummarySection() const { return m_pSummarySection; }

  // Reads a whole set from the stream (from its current position). Old sections are deleted first.
  bool ReadFromStream(platform::Stream& stream);
  bool ReadFromBytes(std::span<const uint8_t> bytes);
  bool ReadFromSource(PropertySetSource& source, uint64_t setStart = 0);

 private:
  void RemoveAllSections();

  uint16_t m_wByteOrder = 0xFFFE;
  uint16_t m_wFormat = 0;
  uint32_t m_dwOSVersion = 0;
  platform::Guid m_clsid;
  uint32_t m_nSections = 0;
  std::list<std::unique_ptr<CPropertySection>> m_sections;
  CPropertySection* m_pSummarySection = nullptr;
};

namespace propset {

// A cursor over a source, with the budget that keeps a hostile set from growing without end.
class Reader {
 public:
  Reader(PropertySetSource& source, uint64_t setStart);

  uint64_t Position() const { return m_position; }
  uint64_t Size() const { return m_size; }
  uint64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
  void Seek(uint64_t position) { m_position = position; }

  // Exactly count bytes, else false (the cursor then stands at the end).
  bool Read(void* buffer, size_t count);
  bool ReadDWord(uint32_t& value) { return Read(&value, sizeof value); }
  // Up to count bytes; how many were read.
  size_t ReadSome(void* buffer, size_t count);

  // Takes bytes of memory from the budget; false when it is spent.
  bool Charge(uint64_t bytes);

  // The code page in which the current section's 8-bit strings are converted.
  unsigned TextCodePage() const { return m_codePage; }
  void SetTextCodePage(unsigned codePage) { m_codePage = codePage; }

 private:
  PropertySetSource& m_source;
  uint64_t m_setStart;
  uint64_t m_size;
  uint64_t m_position;
  uint64_t m_budget;
  unsigned m_codePage;
};

// 8-bit text of a property set in its code page: 1250, 1251, 1252 and 65001 (UTF-8) through the
// platform's conversions, 1200 as UTF-16LE, others through the C library's converters; a code
// page nothing knows is read as the platform's 1252.
std::u16string CodePageToUtf16(std::string_view text, unsigned codePage);

}  // namespace propset
