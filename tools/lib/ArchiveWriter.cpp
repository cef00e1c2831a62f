#include "ArchiveWriter.h"

#include <fstream>
#include <stdexcept>

namespace qxtools {

ArchiveWriter& ArchiveWriter::Bytes(std::span<const uint8_t> bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

ArchiveWriter& ArchiveWriter::Bytes(std::string_view bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

ArchiveWriter& ArchiveWriter::Fill(size_t n, uint8_t value) {
  m_bytes.insert(m_bytes.end(), n, value);
  return *this;
}

ArchiveWriter& ArchiveWriter::Hex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a hexadecimal digit");
  };
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    if (high < 0) {
      high = digit(c);
    } else {
      Byte(static_cast<uint8_t>(high * 16 + digit(c)));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hexadecimal digits");
  return *this;
}

ArchiveWriter& ArchiveWriter::Count(uint64_t n, Form form) {
  if (form == Form::Shortest) form = n < 0xFFFF ? Form::Word : n < 0xFFFFFFFFu ? Form::DWord : Form::QWord;
  switch (form) {
    case Form::Word: return Word(static_cast<uint16_t>(n));
    case Form::DWord: return Word(0xFFFF).DWord(static_cast<uint32_t>(n));
    case Form::QWord: return Word(0xFFFF).DWord(0xFFFFFFFFu).QWord(n);
    default: throw std::invalid_argument("a count has no byte form");
  }
}

ArchiveWriter& ArchiveWriter::StringLength(uint64_t length, bool wide, Form form) {
  if (wide) Byte(0xFF).Word(0xFFFE);
  if (form == Form::Shortest) {
    form = length < 0xFF ? Form::Byte : length < 0xFFFE ? Form::Word : length < 0xFFFFFFFFu ? Form::DWord : Form::QWord;
  }
  switch (form) {
    case Form::Byte: return Byte(static_cast<uint8_t>(length));
    case Form::Word: return Byte(0xFF).Word(static_cast<uint16_t>(length));
    case Form::DWord: return Byte(0xFF).Word(0xFFFF).DWord(static_cast<uint32_t>(length));
    default: return Byte(0xFF).Word(0xFFFF).DWord(0xFFFFFFFFu).QWord(length);
  }
}

ArchiveWriter& ArchiveWriter::String(std::u16string_view text, Form form) {
  StringLength(text.size(), true, form);
  for (char16_t c : text) Word(static_cast<uint16_t>(c));
  return *this;
}

ArchiveWriter& ArchiveWriter::AnsiString(std::string_view bytes, Form form) {
  return StringLength(bytes.size(), false, form).Bytes(bytes);
}

ArchiveWriter& ArchiveWriter::Time(int64_t seconds) { return DWord(0x8000000Au).LongLong(seconds); }

ArchiveWriter& ArchiveWriter::Time32(int32_t seconds) { return Long(seconds); }

ArchiveWriter& ArchiveWriter::Tag(uint32_t index, bool isClass) {
  const uint32_t classBit = isClass ? 0x80000000u : 0;
  if (index < 0x7FFF) return Word(static_cast<uint16_t>(index | (classBit >> 16)));
  return BigTag(index | classBit);
}

ArchiveWriter& ArchiveWriter::ObjectRef(uint32_t index) { return Tag(index, false); }

ArchiveWriter& ArchiveWriter::ClassRef(uint32_t index) { return Tag(index, true); }

ArchiveWriter& ArchiveWriter::BigTag(uint32_t tag) { return Word(0x7FFF).DWord(tag); }

ArchiveWriter& ArchiveWriter::NewClass(std::string_view name, uint16_t schema) {
  Word(0xFFFF).Word(schema).Word(static_cast<uint16_t>(name.size())).Bytes(name);
  m_classes.insert_or_assign(std::string(name), m_nextIndex++);
  return *this;
}

ArchiveWriter& ArchiveWriter::NewObject(std::string_view name, uint16_t schema) {
  if (auto it = m_classes.find(name); it != m_classes.end()) {
    ClassRef(it->second);
  } else {
    NewClass(name, schema);
  }
  m_lastObject = m_nextIndex++;
  return *this;
}

uint32_t ArchiveWriter::ClassIndex(std::string_view name) const {
  auto it = m_classes.find(name);
  if (it == m_classes.end()) throw std::invalid_argument("class not written: " + std::string(name));
  return it->second;
}

void ArchiveWriter::WriteFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace qxtools
