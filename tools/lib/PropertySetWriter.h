#pragma once
// Writes OLE property sets ([MS-OLEPS]) for tests and fixture tools: a header, then sections of
// typed properties in the order they are added, each value padded to 4 bytes.
//
//   PropertySetWriter set;
//   set.AddSection(kSummaryInformationFormat)
//       .I2(1, 1252).LpStr(2, "Title").LpStr(4, "Author").FileTime(12, 126256466700000000);
//   std::string bytes = set.Build();

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qxtools {

using FormatId = std::array<uint8_t, 16>;

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} as stored.
extern const FormatId kSummaryInformationFormat;

class PropertySection {
 public:
  explicit PropertySection(const FormatId& formatId) : m_formatId(formatId) {}

  const FormatId& GetFormatId() const { return m_formatId; }

  PropertySection& I2(uint32_t id, int16_t value);
  PropertySection& I4(uint32_t id, int32_t value);
  // VT_LPSTR: DWORD length with the terminator, the bytes as given, the terminator.
  PropertySection& LpStr(uint32_t id, std::string_view bytes);
  // VT_LPWSTR: DWORD character count with the terminator, UTF-16LE characters, the terminator.
  PropertySection& LpWStr(uint32_t id, std::u16string_view text);
  PropertySection& FileTime(uint32_t id, uint64_t ticks);
  // Any type: the DWORD type, then the value bytes as given.
  PropertySection& Typed(uint32_t id, uint32_t type, std::string_view value);
  // The dictionary (property 0): entries of id and 8-bit name, each written with its terminator.
  PropertySection& Dictionary(const std::vector<std::pair<uint32_t, std::string>>& names);

  std::string Build() const;

 private:
  FormatId m_formatId;
  std::vector<std::pair<uint32_t, std::string>> m_properties;  // id, type and value bytes
};

class PropertySetWriter {
 public:
  PropertySection& AddSection(const FormatId& formatId);
  void SetOSVersion(uint32_t osVersion) { m_osVersion = osVersion; }

  std::string Build() const;

 private:
  uint32_t m_osVersion = 0x0002000A;
  std::vector<PropertySection> m_sections;
};

}  // namespace qxtools
