/*
 * Reads OLE property sets from a compound-file stream or from memory into sets, sections and
 * properties, and builds the default summary information of a new document.
 * CPropertySet::ReadFromSource parses the set header, seeks to each section's offset and passes
 * one shared propset::Reader to CPropertySection::ReadFromStream, which seeks each property's
 * offset and calls CProperty::ReadFromStream. The Reader carries the cursor, the code page of the
 * current section's 8-bit text and a memory budget. Sections, properties, elements and dictionary
 * names are charged against that budget before anything is allocated. Converted 8-bit text kinds
 * are widened to UTF-16 as they are read, while VT_LPSTR keeps its bytes until GetText converts
 * it.
 */
#include "document/CPropertySet.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "compoundfile/CompoundFile.h"
#include "system/LittleEndian.h"
#include "system/Text.h"

// The bytes are in the order GuidAt copies them from a section entry, so format ids read from a
// stream compare bytewise against this value.
const platform::Guid FMTID_SummaryInformation{
    {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10, 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

namespace {

// Byte order 2, format 2, OS version 4, class id 16 and section count 4 bytes, as ReadFromSource
// takes them apart: 28 in all.
constexpr size_t kSetHeaderSize = 28;
// A 16-byte format id followed by the section's DWORD offset from the set start, read at entry +
// 16.
constexpr size_t kSectionEntrySize = 20;
// A property id followed by the property's DWORD offset from the section start.
constexpr size_t kPropertyEntrySize = 8;
// Types above this are refused before LayoutOf is asked; LayoutOf also refuses unknown types below
// it.
constexpr uint32_t kHighestType = 75;
// Longest converted text of a property, terminator included, and of a dictionary name.
constexpr size_t kMaxConvertedChars = 1024;
// Dictionary names are cut to this many characters after conversion, and at most four times as
// many bytes are read for each.
constexpr size_t kMaxNameChars = 256;
// What a section, property or dictionary entry costs in memory beside its bytes.
constexpr uint64_t kObjectCost = 64;
// The set may hold this many times its stream's bytes, plus a little: enough for every real set
// (8-bit text widens to twice its size), never more.
constexpr uint64_t kBudgetFactor = 16;
// For example, a 4096-byte stream gets 16 * 4096 + 1048576 = 1114112 bytes of budget.
constexpr uint64_t kBudgetBase = uint64_t{1} << 20;
// The platform reports itself as version 10.0; a new set records it with bit 17 set.
constexpr uint32_t kPlatformVersion = 0x000A;

// Copies the bytes as they lie, with no reordering of the GUID's fields.
platform::Guid GuidAt(const uint8_t* p) {
  platform::Guid guid;
  std::memcpy(guid.bytes.data(), p, guid.bytes.size());
  return guid;
}

// Little-endian, lowest byte first, matching the LoadLE32 reads elsewhere.
void AppendDWord(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The element layout of a property type (vector bit removed).
enum class ElementKind { Unknown, Fixed, Counted8, Counted16 };
struct ElementLayout {
  ElementKind kind = ElementKind::Unknown;
  size_t size = 0;  // Fixed: bytes of one element
};

// Fixed kinds with size 0 (types 0 and 12) read no value bytes at all. Counted kinds carry their
// own DWORD length in front of each element.
ElementLayout LayoutOf(uint32_t type) {
  switch (type) {
    case 0:
    case 12: return {ElementKind::Fixed, 0};
    case 2:
    case 11: return {ElementKind::Fixed, 2};
    case 3:
    case 4: return {ElementKind::Fixed, 4};
    case 5:
    case 6:
    case 7:
    case 20:
    case 64: return {ElementKind::Fixed, 8};
    case 72: return {ElementKind::Fixed, 16};
    case 8:
    case 30:
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 73:
    case 74:
    case 75: return {ElementKind::Counted8, 0};
    case 31: return {ElementKind::Counted16, 0};
    default: return {};
  }
}

// Kinds whose 8-bit text is widened when read.
bool IsConvertedText(uint32_t type) { return type == 8 || (type >= 66 && type <= 69) || type == 73 || type == 74; }

// Widens one counted 8-bit text into DWORD n and n characters, the terminator counted.
void AppendConvertedText(std::vector<uint8_t>& out, std::string_view bytes, unsigned codePage) {
  std::u16string text = propset::CodePageToUtf16(bytes, codePage);
  // Example: the bytes "abc\0" become 3 characters plus a terminator, stored as DWORD 4 and then 8
  // bytes. Empty input stores DWORD 0 and nothing after it.
  if (text.size() > kMaxConvertedChars - 1) text.resize(kMaxConvertedChars - 1);
  if (!bytes.empty()) text.push_back(u'\0');
  AppendDWord(out, static_cast<uint32_t>(text.size()));
  const auto* raw = reinterpret_cast<const uint8_t*>(text.data());
  out.insert(out.end(), raw, raw + text.size() * sizeof(char16_t));
}

// The size is taken once from Stat() at construction. ReadAt seeks before each read, so the
// stream's position ends wherever the last read stopped.
class StreamSource final : public PropertySetSource {
 public:
  explicit StreamSource(platform::Stream& stream) : m_stream(stream), m_size(stream.Stat()) {}
  uint64_t Size() const override { return m_size; }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    m_stream.Seek(static_cast<int64_t>(offset), platform::SeekOrigin::Set);
    return m_stream.Read(buffer, count);
  }

 private:
  platform::Stream& m_stream;
  uint64_t m_size;
};

// The span is not owned, so the bytes must outlive the source. Reads past the end return 0 and
// reads across it are clipped.
class MemorySource final : public PropertySetSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  uint64_t Size() const override { return m_bytes.size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= m_bytes.size()) return 0;
    const size_t n = std::min<uint64_t>(count, m_bytes.size() - offset);
    std::memcpy(buffer, m_bytes.data() + offset, n);
    return n;
  }

 private:
  std::span<const uint8_t> m_bytes;
};

// Pairs bytes little-endian, drops an odd trailing byte and cuts at the first NUL character; for
// example, the bytes 41 00 42 00 00 00 give "AB".
std::u16string Utf16LeBytes(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return text.substr(0, text.find(u'\0'));
}

// The C library's name of a code page, as its converters know it.
std::string IconvName(unsigned codePage) {
  switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    default: return "CP" + std::to_string(codePage);
  }
}

// Converts through iconv; nothing when iconv does not know the code page. Bytes it cannot convert
// become U+FFFD.
std::optional<std::u16string> IconvToUtf16(std::string_view text, unsigned codePage) {
  // iconv_open reports an unknown code page as (iconv_t)-1.
  iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::u16string out;
  std::string input(text);
  char* in = input.data();
  size_t inLeft = input.size();
  // Output goes through this 512-byte buffer; an E2BIG result just means it filled up, and the
  // loop appends it and goes on.
  char16_t chunk[256];
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(chunk);
    size_t outLeft = sizeof chunk;
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, (sizeof chunk - outLeft) / sizeof(char16_t));
    // Any result other than -1 means all remaining input was converted.
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid byte adds one U+FFFD and is skipped, so "a?b" with a bad middle byte yields three
    // characters.
    out.push_back(u'\uFFFD');
    if (errno != EILSEQ) break;  // an incomplete sequence at the end
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

namespace propset {

// Code page 1200 is decoded before the NUL cut, because UTF-16 text holds zero bytes inside its
// characters; every other page is cut at its first NUL byte. The fallbacks are tried in order:
// UTF-8, then the platform's pages, then iconv, then 1252.
std::u16string CodePageToUtf16(std::string_view text, unsigned codePage) {
  if (codePage == 1200) return Utf16LeBytes(text);
  text = text.substr(0, text.find('\0'));
  if (codePage == 65001) return platform::Utf8ToUtf16(text);
  if (platform::IsKnownCodePage(codePage)) return platform::AnsiToUtf16(text, codePage);
  if (std::optional<std::u16string> converted = IconvToUtf16(text, codePage)) return *converted;
  return platform::AnsiToUtf16(text, 1252);
}

// The cursor starts at setStart and text defaults to the platform's ANSI code page. When size * 16
// + 1 MiB would overflow 64 bits, the budget is unlimited.
Reader::Reader(PropertySetSource& source, uint64_t setStart)
    : m_source(source),
      m_setStart(setStart),
      m_size(source.Size()),
      m_position(setStart),
      m_budget(m_size > (std::numeric_limits<uint64_t>::max() - kBudgetBase) / kBudgetFactor
                   ? std::numeric_limits<uint64_t>::max()
                   : m_size * kBudgetFactor + kBudgetBase),
      m_codePage(platform::AnsiCodePage()) {}

// Reads are clipped to what remains before the source is asked, and the cursor advances only by
// what the source delivered.
size_t Reader::ReadSome(void* buffer, size_t count) {
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, Remaining()));
  const size_t got = wanted == 0 ? 0 : m_source.ReadAt(m_position, buffer, wanted);
  m_position += got;
  return got;
}

bool Reader::Read(void* buffer, size_t count) { return ReadSome(buffer, count) == count; }

// Charges are never refunded, so the budget covers the whole read of a set across all its
// sections.
bool Reader::Charge(uint64_t bytes) {
  if (bytes > m_budget) return false;
  m_budget -= bytes;
  return true;
}

}  // namespace propset

// ---------------------------------------------------------------------------------------------
// CProperty

const uint8_t* CProperty::Get() const {
  // The first group returns the value's first byte, and the second skips its 4-byte length. A type
  // with VT_VECTOR set matches neither group and gives null.
  switch (m_type) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 11:
    case 12:
    case 20:
    case 64:
    case 65:
    case 70:
    case 72:
    case 75: return m_value.data();
    case 8:
    case 30:
    case 31:
    case 66:
    case 67:
    case 68:
    case 69:
    case 71:
    case 73:
    case 74: return m_value.size() >= 4 ? m_value.data() + 4 : nullptr;
    default: return nullptr;
  }
}

// Example: a VT_LPSTR value of 4 + 6 bytes starts at offset 4, so its size is 6.
size_t CProperty::GetSize() const {
  const uint8_t* start = Get();
  return start ? m_value.size() - static_cast<size_t>(start - m_value.data()) : 0;
}

// m_type keeps the vector bit. For a vector, the element count is stored in m_value ahead of the
// elements, and this happens even before the type is checked.
bool CProperty::ReadFromStream(propset::Reader& reader) {
  m_value.clear();
  if (!reader.ReadDWord(m_type)) return false;
  const bool isVector = (m_type & VT_VECTOR) != 0;
  const uint32_t type = m_type & ~VT_VECTOR;
  uint32_t count = 1;
  if (isVector) {
    if (!reader.ReadDWord(count)) return false;
    AppendDWord(m_value, count);
  }
  if (type > kHighestType) return false;
  const ElementLayout layout = LayoutOf(type);
  if (layout.kind == ElementKind::Unknown) return false;

  if (layout.kind == ElementKind::Fixed) {
    // The charge comes before the resize, so a huge count cannot allocate past the budget. A short
    // stream keeps the bytes it got but returns false; for example, three VT_I4 elements want 12
    // bytes and are charged 64 + 12.
    const uint64_t wanted = uint64_t{count} * layout.size;
    const size_t available = static_cast<size_t>(std::min(wanted, reader.Remaining()));
    if (!reader.Charge(kObjectCost + available)) return false;
    const size_t start = m_value.size();
    m_value.resize(start + available);
    const size_t got = reader.ReadSome(m_value.data() + start, available);
    m_value.resize(start + got);
    return got == wanted;
  }

  // Counted elements: each starts with its DWORD length (in bytes, or in characters for 31).
  const unsigned unit = layout.kind == ElementKind::Counted16 ? 2 : 1;
  const bool convert = IsConvertedText(type);
  // Each element is charged twice its bytes, because 8-bit text may double when widened, plus 8
  // bytes per element.
  if (!reader.Charge(kObjectCost)) return false;
  for (uint32_t element = 0; element < count; ++element) {
    uint32_t length = 0;
    if (!reader.ReadDWord(length)) return false;
    const uint64_t wanted = uint64_t{length} * unit;
    const size_t available = static_cast<size_t>(std::min(wanted, reader.Remaining()));
    if (!reader.Charge(2 * available + 8)) return false;
    std::string bytes(available, '\0');
    bytes.resize(reader.ReadSome(bytes.data(), bytes.size()));
    // Converted text gets a new length in characters. Other kinds keep the length read from the
    // stream, which can exceed the bytes held when the stream was short.
    if (convert) {
      AppendConvertedText(m_value, bytes, reader.TextCodePage());
    } else {
      AppendDWord(m_value, length);
      m_value.insert(m_value.end(), bytes.begin(), bytes.end());
    }
    // A truncated element still leaves its bytes in m_value before the read reports failure.
    if (bytes.size() < wanted) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// CPropertySection

CProperty* CPropertySection::GetProperty(uint32_t id) const {
  // A linear search: when a read produced duplicate ids, only the first is found.
  for (const auto& property : m_properties) {
    if (property->GetID() == id) return property.get();
  }
  return nullptr;
}

// An existing property is replaced in place and keeps its position. A new one is appended and
// m_nCount grows, so a built section's count matches its list.
void CPropertySection::SetProperty(uint32_t id, std::vector<uint8_t> value, uint32_t type) {
  if (CProperty* property = GetProperty(id)) {
    property->Set(type, std::move(value));
    return;
  }
  m_properties.push_back(std::make_unique<CProperty>(id, type, std::move(value)));
  ++m_nCount;
}

// The map is keyed by name, so a repeated name keeps its first id and returns false.
bool CPropertySection::AddName(uint32_t id, const std::u16string& name) {
  return m_dictionary.emplace(name, id).second;
}

std::optional<unsigned> CPropertySection::GetCodePage() const {
  const CProperty* property = GetProperty(PID_CODEPAGE);
  // A VT_I2 vector carries the vector bit in its type and is refused here. The two bytes E4 04
  // give 1252.
  if (!property || property->GetType() != VT_I2 || property->GetSize() < 2) return std::nullopt;
  return platform::LoadLE16(property->Get());
}

std::optional<uint64_t> CPropertySection::GetFileTime(uint32_t id) const {
  const CProperty* property = GetProperty(id);
  if (!property || property->GetType() != VT_FILETIME || property->GetSize() < 8) return std::nullopt;
  const uint8_t* p = property->Get();
  return platform::LoadLE64(p);
}

// The stored length prefix and the bytes actually held are compared, and the smaller wins; a
// VT_LPSTR claiming 10 bytes with only 6 held converts 6.
std::optional<std::u16string> CPropertySection::GetText(uint32_t id) const {
  const CProperty* property = GetProperty(id);
  if (!property || !property->Get()) return std::nullopt;
  const uint32_t type = property->GetType();
  // Only the text kinds start with their DWORD length; other values may be shorter than that.
  if (type != VT_LPSTR && type != VT_LPWSTR && type != VT_BSTR) return std::nullopt;
  const uint32_t length = platform::LoadLE32(property->GetValue().data());
  const auto* chars = reinterpret_cast<const char*>(property->Get());
  const size_t held = property->GetSize();
  if (type == VT_LPSTR) {
    const std::string_view bytes(chars, std::min<size_t>(length, held));
    return propset::CodePageToUtf16(bytes, GetCodePage().value_or(platform::AnsiCodePage()));
  }
  // VT_LPWSTR and VT_BSTR both hold characters here: a read VT_BSTR was widened.
  const size_t bytes = std::min<size_t>(uint64_t{length} * 2, held - held % 2);
  return Utf16LeBytes(std::string_view(chars, bytes));
}

bool CPropertySection::ReadFromStream(propset::Reader& reader) {
  m_properties.clear();
  // Property offsets in the entry table are relative to this position.
  const uint64_t sectionStart = reader.Position();
  uint8_t header[8];
  if (!reader.Read(header, sizeof header)) return false;
  m_nSize = platform::LoadLE32(header);
  m_nCount = platform::LoadLE32(header + 4);

  // The code page may follow the texts it applies to, so it is looked up first.
  reader.SetTextCodePage(platform::AnsiCodePage());
  // First pass: only the first entry with PID_CODEPAGE is looked at. Its value is a type DWORD
  // followed by the code page in the next two bytes, and a short table just ends the pass.
  for (uint32_t i = 0; i < m_nCount; ++i) {
    reader.Seek(sectionStart + sizeof header + uint64_t{i} * kPropertyEntrySize);
    uint32_t entry[2];
    if (!reader.Read(entry, sizeof entry)) break;
    if (entry[0] != PID_CODEPAGE) continue;
    reader.Seek(sectionStart + entry[1]);
    uint8_t value[6];
    if (reader.Read(value, sizeof value) && platform::LoadLE32(value) == VT_I2)
      reader.SetTextCodePage(platform::LoadLE16(value + 4));
    break;
  }

  for (uint32_t i = 0; i < m_nCount; ++i) {
    // Each entry is re-read from the table because reading a property moves the cursor elsewhere.
    reader.Seek(sectionStart + sizeof header + uint64_t{i} * kPropertyEntrySize);
    uint8_t entry[kPropertyEntrySize];
    if (!reader.Read(entry, sizeof entry)) return false;
    const uint32_t id = platform::LoadLE32(entry);
    reader.Seek(sectionStart + platform::LoadLE32(entry + 4));
    // Every entry is charged, dictionaries too: many sections naming one section full of
    // dictionary entries would otherwise cost time in the square of the stream's size.
    if (!reader.Charge(kObjectCost)) return false;
    if (id != PID_DICTIONARY) {
      auto property = std::make_unique<CProperty>(id, 0, std::vector<uint8_t>{});
      // The result is not checked: a property whose read failed is kept with whatever it read, and
      // the loop goes on.
      property->ReadFromStream(reader);
      m_properties.push_back(std::move(property));
      continue;
    }
    uint32_t names = 0;
    // Each dictionary name is an id, a length in bytes and then the name's bytes. A name longer
    // than what remains ends the dictionary.
    if (!reader.ReadDWord(names)) continue;
    for (uint32_t n = 0; n < names; ++n) {
      uint32_t nameHeader[2];  // id, length in bytes
      if (!reader.Read(nameHeader, sizeof nameHeader) || nameHeader[1] > reader.Remaining()) break;
      // Example: a 3000-byte name has 1024 bytes read and the seek skips the other 1976.
      const size_t kept = std::min<size_t>(nameHeader[1], kMaxNameChars * 4);
      if (!reader.Charge(kObjectCost + 2 * kept)) return false;
      std::string bytes(kept, '\0');
      if (!reader.Read(bytes.data(), bytes.size())) break;
      reader.Seek(reader.Position() + (nameHeader[1] - kept));
      std::u16string name = propset::CodePageToUtf16(bytes, reader.TextCodePage());
      if (name.size() > kMaxNameChars) name.resize(kMaxNameChars);
      // The first entry, when its id is 0, names the section instead of entering the dictionary.
      if (n == 0 && nameHeader[0] == 0) {
        m_strSectionName = name;
      } else {
        AddName(nameHeader[0], name);
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// CPropertySet

namespace {

// The length counts the terminator: "0" becomes 02 00 00 00 '0' 00, six bytes.
std::vector<uint8_t> StringValue(std::string_view text) {
  const uint32_t length = static_cast<uint32_t>(text.size() + 1);
  std::vector<uint8_t> value(4 + length, 0);
  for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(length >> (8 * i));
  std::memcpy(value.data() + 4, text.data(), text.size());
  return value;
}

}  // namespace

// The OS version becomes 0x2000A. Properties are appended in the order set here, and the list
// keeps that order.
CPropertySet::CPropertySet() : m_dwOSVersion((kPlatformVersion & 0xFFFF) | 0x20000), m_clsid(FMTID_SummaryInformation) {
  CPropertySection* summary = GetSection(FMTID_SummaryInformation);
  const uint16_t codePage = static_cast<uint16_t>(platform::AnsiCodePage());
  // The code page is stored little-endian, as GetCodePage reads it back.
  summary->SetProperty(1, {static_cast<uint8_t>(codePage), static_cast<uint8_t>(codePage >> 8)}, VT_I2);
  for (uint32_t id = 2; id <= 8; ++id) summary->SetProperty(id, StringValue(""), VT_LPSTR);
  summary->SetProperty(9, StringValue("0"), VT_LPSTR);
  for (uint32_t id : {10u, 11u, 13u, 12u}) summary->SetProperty(id, std::vector<uint8_t>(8, 0), VT_FILETIME);
  for (uint32_t id : {14u, 15u, 16u}) summary->SetProperty(id, std::vector<uint8_t>(4, 0), VT_I4);
  summary->SetProperty(18, StringValue(""), VT_LPSTR);
  summary->SetProperty(0x80000002u, std::vector<uint8_t>(4, 0), VT_I4);
  m_pSummarySection = summary;
}

CPropertySet::~CPropertySet() = default;

// The pointer is cleared before the sections it points into are destroyed.
void CPropertySet::RemoveAllSections() {
  m_pSummarySection = nullptr;
  m_sections.clear();
}

CPropertySection* CPropertySet::GetSection(const platform::Guid& formatId) {
  for (const auto& section : m_sections) {
    if (section->GetFormatID() == formatId) return section.get();
  }
  m_sections.push_back(std::make_unique<CPropertySection>(formatId));
  // m_nSections counts sections added here, so it stays equal to the list's size for a built set.
  ++m_nSections;
  return m_sections.back().get();
}

bool CPropertySet::ReadFromStream(platform::Stream& stream) {
  // The set starts at the stream's current position; section offsets in the header are relative to
  // it.
  const uint64_t start = stream.Seek(0, platform::SeekOrigin::Current);
  StreamSource source(stream);
  return ReadFromSource(source, start);
}

bool CPropertySet::ReadFromBytes(std::span<const uint8_t> bytes) {
  MemorySource source(bytes);
  return ReadFromSource(source, 0);
}

bool CPropertySet::ReadFromSource(PropertySetSource& source, uint64_t setStart) {
  propset::Reader reader(source, setStart);
  // Sections are dropped before anything is read, so every failed read leaves GetSummarySection
  // null.
  RemoveAllSections();
  uint8_t header[kSetHeaderSize];
  if (!reader.Read(header, sizeof header)) return false;
  m_wByteOrder = platform::LoadLE16(header);
  m_wFormat = platform::LoadLE16(header + 2);
  m_dwOSVersion = platform::LoadLE32(header + 4);
  m_clsid = GuidAt(header + 8);
  // The count comes from the stream unchecked; the loop is bounded by the entry reads and by the
  // budget.
  m_nSections = platform::LoadLE32(header + 24);

  for (uint32_t i = 0; i < m_nSections; ++i) {
    reader.Seek(setStart + kSetHeaderSize + uint64_t{i} * kSectionEntrySize);
    uint8_t entry[kSectionEntrySize];
    if (!reader.Read(entry, sizeof entry)) return false;
    if (!reader.Charge(kObjectCost)) return false;
    reader.Seek(setStart + platform::LoadLE32(entry + 16));
    auto section = std::make_unique<CPropertySection>(GuidAt(entry));
    const bool read = section->ReadFromStream(reader);
    // The section is kept even when its read failed, so partly read data stays visible through
    // GetSections.
    m_sections.push_back(std::move(section));
    if (!read) return false;
  }
  // When the stream has no summary section, an empty one is appended and m_nSections grows by one.
  // For example, a header naming one other section leaves a count of 2.
  m_pSummarySection = GetSection(FMTID_SummaryInformation);
  return true;
}
