#pragma once
// Writes old-format object archives for tests and fixture tools, value by value, in the order a
// reader will ask for them:
//
//   ArchiveWriter w;
//   w.NewObject("CKTDate").Byte(24).Byte(12).Word(1999)   // class record + object data
//    .NewObject("CKTDate").Byte(1).Byte(1).Word(2000)      // same class again: a class reference
//    .ObjectRef(w.LastObjectIndex())                       // the second date once more
//    .NullObject()
//    .Count(3).String(u"abc").AnsiString("abc").Time(1700000000);
//   platform::MemoryByteSource source(w.Data());
//
// The writer keeps the load-map numbering the reader will build (class records and new objects
// each take the next index), so references can be written by index. The plain forms are what the
// original writer produced; the "Form" overloads write the other forms a reader must accept.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxtools {

class ArchiveWriter {
 public:
  // How a count or a string length is written: the writer's shortest form, or a forced one.
  enum class Form { Shortest, Byte, Word, DWord, QWord };

  // Raw values, little-endian.
  ArchiveWriter& Byte(uint8_t v) { return Put(v); }
  ArchiveWriter& Word(uint16_t v) { return Put(v); }
  ArchiveWriter& DWord(uint32_t v) { return Put(v); }
  ArchiveWriter& QWord(uint64_t v) { return Put(v); }
  ArchiveWriter& Short(int16_t v) { return Put(v); }
  ArchiveWriter& Long(int32_t v) { return Put(v); }
  ArchiveWriter& LongLong(int64_t v) { return Put(v); }
  ArchiveWriter& Float(float v) { return Put(v); }
  ArchiveWriter& Double(double v) { return Put(v); }
  ArchiveWriter& Bytes(std::span<const uint8_t> bytes);
  ArchiveWriter& Bytes(std::string_view bytes);
  ArchiveWriter& Fill(size_t n, uint8_t value = 0);
  // Bytes given as hexadecimal pairs, blanks allowed: Hex("FF FE FF 00").
  ArchiveWriter& Hex(std::string_view hex);

  // Count: WORD below 0xFFFF, else 0xFFFF + DWORD below 0xFFFFFFFF, else both escapes + QWORD.
  // Form::Word, DWord, QWord force a form (Form::Byte is not a count form).
  ArchiveWriter& Count(uint64_t n, Form form = Form::Shortest);

  // UTF-16 string with its marker (BYTE 0xFF, WORD 0xFFFE) and the shortest length prefix.
  ArchiveWriter& String(std::u16string_view text, Form form = Form::Shortest);
  // 8-bit string (bytes as stored, in the archive's code page) with the shortest length prefix.
  ArchiveWriter& AnsiString(std::string_view bytes, Form form = Form::Shortest);
  // Only the length prefix of a string, for strings whose characters are missing or written apart.
  ArchiveWriter& StringLength(uint64_t length, bool wide, Form form = Form::Shortest);

  // Time: the marker 0x8000000A and an 8-byte time, as the writer does.
  ArchiveWriter& Time(int64_t seconds);
  // Time in the short form: a DWORD that is itself the value.
  ArchiveWriter& Time32(int32_t seconds);

  // Object and class tags. Indexes below 0x7FFF take the WORD form, others WORD 0x7FFF + DWORD.
  ArchiveWriter& NullObject() { return Word(0); }
  ArchiveWriter& ObjectRef(uint32_t index);
  ArchiveWriter& ClassRef(uint32_t index);
  // WORD 0x7FFF then the DWORD as given (bit 31 marks a class).
  ArchiveWriter& BigTag(uint32_t tag);
  // A new class record: WORD 0xFFFF, WORD schema, WORD name length, the name. Takes an index.
  ArchiveWriter& NewClass(std::string_view name, uint16_t schema = 0);
  // The tag of a new object: a class reference when the class was written before in this archive,
  // else a new class record. The object takes the next index; its data follows.
  ArchiveWriter& NewObject(std::string_view name, uint16_t schema = 0);

  uint32_t LastObjectIndex() const { return m_lastObject; }
  uint32_t ClassIndex(std::string_view name) const;
  uint32_t NextIndex() const { return m_nextIndex; }

  const std::vector<uint8_t>& Data() const { return m_bytes; }
  size_t Size() const { return m_bytes.size(); }
  // Writes the bytes to a file, replacing it; throws std::runtime_error on failure.
  void WriteFile(const std::string& path) const;

 private:
  template <class T>
  ArchiveWriter& Put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    m_bytes.insert(m_bytes.end(), p, p + sizeof(T));
    return *this;
  }
  ArchiveWriter& Tag(uint32_t index, bool isClass);

  std::vector<uint8_t> m_bytes;
  std::map<std::string, uint32_t, std::less<>> m_classes;
  uint32_t m_nextIndex = 1;
  uint32_t m_lastObject = 0;
};

}  // namespace qxtools
