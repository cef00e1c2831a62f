#include "PropertySetWriter.h"

namespace qxtools {

const FormatId kSummaryInformationFormat{0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                         0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};

namespace {

void PutDWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void PadTo4(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}

}  // namespace

PropertySection& PropertySection::Typed(uint32_t id, uint32_t type, std::string_view value) {
  std::string bytes;
  PutDWord(bytes, type);
  bytes.append(value);
  PadTo4(bytes);
  m_properties.emplace_back(id, std::move(bytes));
  return *this;
}

PropertySection& PropertySection::I2(uint32_t id, int16_t value) {
  std::string bytes;
  PutDWord(bytes, static_cast<uint16_t>(value));
  return Typed(id, 2, bytes.substr(0, 2));
}

PropertySection& PropertySection::I4(uint32_t id, int32_t value) {
  std::string bytes;
  PutDWord(bytes, static_cast<uint32_t>(value));
  return Typed(id, 3, bytes);
}

PropertySection& PropertySection::LpStr(uint32_t id, std::string_view text) {
  std::string bytes;
  PutDWord(bytes, static_cast<uint32_t>(text.size() + 1));
  bytes.append(text);
  bytes.push_back('\0');
  return Typed(id, 30, bytes);
}

PropertySection& PropertySection::LpWStr(uint32_t id, std::u16string_view text) {
  std::string bytes;
  PutDWord(bytes, static_cast<uint32_t>(text.size() + 1));
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  bytes.append(2, '\0');
  return Typed(id, 31, bytes);
}

PropertySection& PropertySection::FileTime(uint32_t id, uint64_t ticks) {
  std::string bytes;
  PutDWord(bytes, static_cast<uint32_t>(ticks));
  PutDWord(bytes, static_cast<uint32_t>(ticks >> 32));
  return Typed(id, 64, bytes);
}

PropertySection& PropertySection::Dictionary(const std::vector<std::pair<uint32_t, std::string>>& names) {
  std::string bytes;
  PutDWord(bytes, static_cast<uint32_t>(names.size()));
  for (const auto& [id, name] : names) {
    PutDWord(bytes, id);
    PutDWord(bytes, static_cast<uint32_t>(name.size() + 1));
    bytes.append(name);
    bytes.push_back('\0');
  }
  PadTo4(bytes);
  m_properties.emplace_back(0, std::move(bytes));
  return *this;
}

std::string PropertySection::Build() const {
  const size_t tableSize = 8 + 8 * m_properties.size();
  std::string table;
  std::string values;
  for (const auto& [id, bytes] : m_properties) {
    PutDWord(table, id);
    PutDWord(table, static_cast<uint32_t>(tableSize + values.size()));
    values.append(bytes);
  }
  std::string out;
  PutDWord(out, static_cast<uint32_t>(tableSize + values.size()));
  PutDWord(out, static_cast<uint32_t>(m_properties.size()));
  return out + table + values;
}

PropertySection& PropertySetWriter::AddSection(const FormatId& formatId) {
  m_sections.emplace_back(formatId);
  return m_sections.back();
}

std::string PropertySetWriter::Build() const {
  std::string header;
  header.append("\xFE\xFF\x00\x00", 4);  // byte order, format 0
  PutDWord(header, m_osVersion);
  header.append(16, '\0');  // class id
  PutDWord(header, static_cast<uint32_t>(m_sections.size()));

  std::string body;
  const size_t bodyStart = header.size() + 20 * m_sections.size();
  for (const PropertySection& section : m_sections) {
    header.append(section.GetFormatId().begin(), section.GetFormatId().end());
    PutDWord(header, static_cast<uint32_t>(bodyStart + body.size()));
    body.append(section.Build());
  }
  return header + body;
}

}  // namespace qxtools
