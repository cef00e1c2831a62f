/*
 * Reads an archive through a buffer over a ByteSource: m_buffer holds the bytes [m_pos, m_end) not
 * yet read, and every scalar, count, string and object read goes through Read or ReadBytes. Counts
 * and lengths are checked against BytesLeft before anything is sized; for a source without a
 * bound, ReadAhead pulls the needed bytes into a buffer grown for the purpose. Class and object
 * tags index m_loadMap, which gains one entry per new class record and per new object, so a later
 * tag can refer back to either. Flush gives unread buffered bytes back to the source, and Close
 * then makes every further Source call throw.
 */
#include "classlib/CArchive.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "system/Text.h"

namespace {

// A WORD tag equal to kBigTagEscape is followed by the whole DWORD tag; a WORD 0xFFFF starts a new
// class record; bit 31 of a tag marks a class rather than an object; a DWORD time equal to
// kLongTimeMarker is followed by a 64-bit time; a 0xFF string length followed by kUnicodeMarker
// marks UTF-16 text.
constexpr uint16_t kBigTagEscape = 0x7FFF;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint32_t kClassTagBit = 0x80000000u;
constexpr uint32_t kLongTimeMarker = 0x8000000Au;
constexpr uint16_t kUnicodeMarker = 0xFFFE;
// Least step by which read-ahead grows the buffer, for sources that cannot bound their size.
constexpr size_t kReadAheadChunk = size_t{1} << 20;

}  // namespace

// The buffer is allocated at its normal size here, and m_pos and m_end start at zero, so the first
// read fills it.
CArchive::CArchive(platform::ByteSource& source, CObjectStore& store, CObject* pDocument, const CClassRegistry& classes)
    : m_source(source),
      m_store(store),
      m_classes(classes),
      m_pDocument(pDocument),
      m_codePage(platform::AnsiCodePage()),
      m_buffer(kBufferSize) {}

void CArchive::Fail(CArchiveException::Cause cause) { throw CArchiveException(cause); }

// A linear search over a few keys; a key set back to null reads the same as one never set.
CObject* CArchive::GetLoadContext(const CRuntimeClass* key) const {
  for (const auto& [entryKey, obj] : m_loadContext) {
    if (entryKey == key) return obj;
  }
  return nullptr;
}

void CArchive::SetLoadContext(const CRuntimeClass* key, CObject* obj) {
  for (auto& [entryKey, entry] : m_loadContext) {
    if (entryKey != key) continue;
    entry = obj;
    return;
  }
  m_loadContext.emplace_back(key, obj);
}

// Every access to the stream goes through here, so any read after Close throws instead of touching
// the source.
platform::ByteSource& CArchive::Source() const {
  if (m_closed) throw std::logic_error("read from a closed archive");
  return m_source;
}

// Moves the unread bytes to the front: with m_pos 4000 and m_end 4096, 96 bytes move, leaving
// m_pos 0 and m_end 96.
void CArchive::CompactBuffer() {
  if (m_pos == 0) return;
  std::copy(m_buffer.begin() + static_cast<ptrdiff_t>(m_pos), m_buffer.begin() + static_cast<ptrdiff_t>(m_end),
            m_buffer.begin());
  m_end -= m_pos;
  m_pos = 0;
}

// When the buffer is full, this asks for zero bytes and reports false, so callers check for a full
// buffer first.
bool CArchive::ReadMore() {
  const size_t got = Source().Read(m_buffer.data() + m_end, m_buffer.size() - m_end);
  m_end += got;
  return got > 0;
}

bool CArchive::FillBuffer() {
  CompactBuffer();
  // A buffer grown by read-ahead returns to its normal size once it is used up.
  if (m_end == 0 && m_buffer.size() > kBufferSize) {
    m_buffer.resize(kBufferSize);
    m_buffer.shrink_to_fit();
  }
  // A buffer already full of unread bytes counts as filled without a read; only one read is made,
  // so it may add fewer bytes than fit.
  return m_end == m_buffer.size() || ReadMore();
}

// Example: n = 3 MiB with 4096 bytes held in a full buffer grows it to max(8192, 4096 + 1 MiB) =
// 1052672 bytes. Each later round grows it again once it is full, never past n. Returns false when
// the stream ends first; the bytes received stay buffered.
bool CArchive::ReadAhead(uint64_t n) {
  CompactBuffer();
  while (m_end < n) {
    // Grows only once the buffer is full of real data, so it stays within twice what exists.
    if (m_end == m_buffer.size()) {
      const uint64_t grown = std::max<uint64_t>(2 * uint64_t{m_end}, m_end + kReadAheadChunk);
      m_buffer.resize(static_cast<size_t>(std::min<uint64_t>(n, grown)));
    }
    if (!ReadMore()) return false;
  }
  return true;
}

// Adds the unread buffered bytes to the source's bound, saturating at the largest uint64 instead
// of wrapping.
std::optional<uint64_t> CArchive::BytesLeft() const {
  const std::optional<uint64_t> inSource = Source().Remaining();
  if (!inSource) return std::nullopt;
  const uint64_t buffered = m_end - m_pos;
  return *inSource > std::numeric_limits<uint64_t>::max() - buffered ? std::numeric_limits<uint64_t>::max()
                                                                     : *inSource + buffered;
}

// Example: n = 10000 with 100 bytes buffered copies those 100, reads 8192 directly into the
// caller's memory, and takes the last 1708 through the buffer.
size_t CArchive::Read(void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = std::min(n, m_end - m_pos);
  if (done > 0) std::copy_n(m_buffer.data() + m_pos, done, out);
  m_pos += done;
  size_t rest = n - done;
  if (rest == 0) return done;

  // The buffer is empty now: whole buffer-sized blocks go straight to the caller.
  if (rest >= kBufferSize) {
    const size_t direct = rest - rest % kBufferSize;
    size_t got = 0;
    while (got < direct) {
      const size_t once = Source().Read(out + done + got, direct - got);
      if (once == 0) break;
      got += once;
    }
    done += got;
    if (got < direct) return done;
    rest -= got;
  }
  while (rest > 0 && FillBuffer()) {
    const size_t take = std::min(rest, m_end - m_pos);
    std::copy_n(m_buffer.data() + m_pos, take, out + done);
    m_pos += take;
    done += take;
    rest -= take;
  }
  return done;
}

// The bytes of a short read stay consumed when endOfFile is thrown.
void CArchive::ReadBytes(void* buffer, size_t n) {
  if (Read(buffer, n) < n) Fail(CArchiveException::endOfFile);
}

void CArchive::EnsureAvailable(uint64_t count, uint64_t bytesPerElement) {
  Require(count, bytesPerElement, "count", false);
}

// A zero count or size always passes. A product that overflows uint64 always fails. Because
// Remaining is only an upper bound, passing here does not ensure that a later ReadBytes succeeds.
// Example: a wide string of length 5 with 7 bytes left needs 10 and fails as "string length 5 of 2
// bytes each exceeds the 7 bytes left".
void CArchive::Require(uint64_t count, uint64_t bytesPerElement, std::string_view what, bool exact) {
  if (count == 0 || bytesPerElement == 0) return;
  std::optional<uint64_t> left = BytesLeft();
  if (count <= std::numeric_limits<uint64_t>::max() / bytesPerElement) {
    const uint64_t needed = count * bytesPerElement;
    if (left) {
      if (needed <= *left) return;
    } else {
      if (ReadAhead(needed)) return;
      // The read-ahead holds everything the stream had left.
      left = m_end - m_pos;
    }
  }
  std::string text = std::string(what) + " " + std::to_string(count);
  if (bytesPerElement > 1) text += (exact ? " of " : " of at least ") + std::to_string(bytesPerElement) + " bytes each";
  if (!left) {
    text += " exceeds what the stream holds";
  } else {
    text += " exceeds the " + std::to_string(*left) + (*left == 1 ? " byte left" : " bytes left");
  }
  throw CArchiveException(CArchiveException::endOfFile, std::move(text));
}

// Example: bytes FF FF 10 00 00 00 give 16. A QWORD count is returned without a check.
uint64_t CArchive::ReadCount() {
  const uint16_t word = ReadWord();
  if (word != 0xFFFF) return word;
  const uint32_t dword = ReadDWord();
  if (dword != 0xFFFFFFFFu) return dword;
  return ReadQWord();
}

uint64_t CArchive::ReadCountOf(uint64_t minBytesPerElement) {
  const uint64_t count = ReadCount();
  EnsureAvailable(count, minBytesPerElement);
  return count;
}

// The sign is checked before the cast, so -1 cannot become a huge unsigned count.
size_t CArchive::CheckedCount(int64_t count, uint64_t minBytesPerElement) {
  if (count < 0) throw CInvalidArgException("count " + std::to_string(count) + " is negative");
  EnsureAvailable(static_cast<uint64_t>(count), minBytesPerElement);
  return static_cast<size_t>(count);
}

// Example: FF FE FF 03 followed by six bytes is a wide string of three characters. The byte after
// the marker may itself be 0xFF and escape to a WORD, then a DWORD, then a QWORD.
std::u16string CArchive::ReadString() {
  bool wide = false;
  uint64_t length = ReadByte();
  if (length == 0xFF) {
    uint16_t word = ReadWord();
    bool lengthInWord = true;
    if (word == kUnicodeMarker) {
      wide = true;
      length = ReadByte();
      lengthInWord = length == 0xFF;
      if (lengthInWord) word = ReadWord();
    }
    if (lengthInWord) {
      if (word != 0xFFFF) {
        length = word;
      } else {
        const uint32_t dword = ReadDWord();
        length = dword != 0xFFFFFFFFu ? dword : ReadQWord();
      }
    }
  }
  return ReadStringChars(length, wide);
}

// The length is checked before the string is allocated, so a huge stored length fails without
// allocating. Wide characters are copied as stored; 8-bit text is converted through the archive's
// code page.
std::u16string CArchive::ReadStringChars(uint64_t length, bool wide) {
  Require(length, wide ? 2 : 1, "string length", true);
  if (wide) {
    std::u16string text(static_cast<size_t>(length), u'\0');
    ReadBytes(text.data(), text.size() * 2);
    return text;
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  ReadBytes(bytes.data(), bytes.size());
  return platform::AnsiToUtf16(bytes, m_codePage);
}

// Each string takes at least its length byte, hence the minimum of one byte per element.
void CArchive::ReadStrings(std::vector<std::u16string>& out) {
  const uint64_t count = ReadCountOf(1);
  for (uint64_t i = 0; i < count; ++i) out.push_back(ReadString());
}

// A 32-bit time is sign-extended.
int64_t CArchive::ReadTime() {
  const uint32_t value = ReadDWord();
  if (value == kLongTimeMarker) return ReadLongLong();
  return static_cast<int32_t>(value);
}

// Refuses a class that is not persistent before any byte is read.
void CArchive::CheckRequestable(const CRuntimeClass* pRequested) const {
  if (pRequested && !pRequested->IsPersistent()) throw CNotSupportedException();
}

// The limit is checked before the push, so the map never holds more than m_maxMapEntries and every
// index fits in 32 bits.
uint32_t CArchive::AddMapEntry(const LoadEntry& entry) {
  if (m_loadMap.size() >= m_maxMapEntries) Fail(CArchiveException::badIndex);
  m_loadMap.push_back(entry);
  return static_cast<uint32_t>(m_loadMap.size() - 1);
}

// The name length is bounded before the fixed stack buffer is filled. A class without a factory is
// refused. The stored schema must equal the registered one unless the registered schema has
// VERSIONABLE_SCHEMA set.
const CRuntimeClass* CArchive::ReadNewClassRecord() {
  const uint16_t storedSchema = ReadWord();
  const uint16_t length = ReadWord();
  char name[kMaxClassNameLength];
  if (length > kMaxClassNameLength || Read(name, length) < length) Fail(CArchiveException::badClass);
  const CRuntimeClass* cls = m_classes.Find(std::string_view(name, length));
  if (!cls || !cls->factory) Fail(CArchiveException::badClass);
  const uint32_t registered = cls->schema & ~VERSIONABLE_SCHEMA;
  if (storedSchema != registered && !(cls->schema & VERSIONABLE_SCHEMA)) Fail(CArchiveException::badSchema);
  return cls;
}

// Entry 0, of type None, stands for the null object. Example: WORD 0x8001 gives tag 0x80000001,
// class index 1; WORD 0x0003 is object index 3. Class index 0 and indices of non-class entries are
// refused.
const CRuntimeClass* CArchive::ReadClassTag(const CRuntimeClass* pRequested, uint32_t* pObjectIndex) {
  if (m_loadMap.empty()) m_loadMap.push_back(LoadEntry{});

  const uint16_t word = ReadWord();
  uint32_t tag = 0;
  if (word == kBigTagEscape) {
    tag = ReadDWord();
  } else {
    tag = (static_cast<uint32_t>(word & 0x8000u) << 16) | (word & 0x7FFFu);
  }

  if (!(tag & kClassTagBit)) {
    if (!pObjectIndex || tag >= m_loadMap.size() || m_loadMap[tag].type == LoadArrayObjType::Class) {
      Fail(CArchiveException::badIndex);
    }
    *pObjectIndex = tag;
    return nullptr;
  }

  const CRuntimeClass* cls = nullptr;
  if (word == kNewClassTag) {
    cls = ReadNewClassRecord();
    // The new class takes its map index before the derivation check below.
    AddMapEntry(LoadEntry{LoadArrayObjType::Class, ObjectState::Finished, cls, nullptr});
  } else {
    const uint32_t index = tag & ~kClassTagBit;
    if (index == 0 || index >= m_loadMap.size() || m_loadMap[index].type != LoadArrayObjType::Class) {
      Fail(CArchiveException::badIndex);
    }
    cls = m_loadMap[index].cls;
  }
  if (pRequested && !cls->IsDerivedFrom(pRequested)) Fail(CArchiveException::badClass);
  return cls;
}

// With no object index to return, every object tag, the null tag included, fails as badIndex.
const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pRequested) {
  CheckRequestable(pRequested);
  return ReadClassTag(pRequested, nullptr);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pRequested) { return ReadObjectTagged(pRequested, false); }

CObject* CArchive::ReadElement(const CRuntimeClass* pRequested) { return ReadObjectTagged(pRequested, true); }

// m_depth counts the objects whose Serialize is running, so 256 levels can nest and the 257th
// fails. The store adopts the object before Serialize, so it outlives a failed read. Its map state
// records whether later references may return it.
CObject* CArchive::ReadObjectTagged(const CRuntimeClass* pRequested, bool requireFinished) {
  CheckRequestable(pRequested);
  uint32_t objectIndex = 0;
  const CRuntimeClass* cls = ReadClassTag(pRequested, &objectIndex);

  if (!cls) {
    const LoadEntry& entry = m_loadMap[objectIndex];
    if (entry.type == LoadArrayObjType::None) return nullptr;
    // A failed object is never handed out again; one still reading its data only as a back
    // reference, never as an element that its container would walk.
    if (entry.state == ObjectState::Failed || (requireFinished && entry.state == ObjectState::Reading)) {
      Fail(CArchiveException::badIndex);
    }
    if (pRequested && !entry.obj->IsKindOf(pRequested)) Fail(CArchiveException::badClass);
    return entry.obj;
  }

  // Nesting is bounded so that hostile input cannot exhaust the stack.
  if (m_depth >= kMaxObjectDepth) Fail(CArchiveException::genericException);
  std::unique_ptr<CObject> made = cls->CreateObject();
  if (!made) throw CMemoryException();
  // The index is taken before the data is read, so that the data may refer back to the object.
  const uint32_t index = AddMapEntry(LoadEntry{LoadArrayObjType::Object, ObjectState::Reading, cls, made.get()});
  CObject* obj = m_store.Adopt(std::move(made));

  ++m_depth;
  try {
    obj->Serialize(*this);
  } catch (...) {
    --m_depth;
    m_loadMap[index].state = ObjectState::Failed;
    throw;
  }
  --m_depth;
  m_loadMap[index].state = ObjectState::Finished;
  return obj;
}

// With m_end at zero afterwards, the next FillBuffer also shrinks a buffer that read-ahead had
// grown.
void CArchive::Flush() {
  if (m_end > m_pos) Source().SeekBack(m_end - m_pos);
  m_pos = m_end = 0;
}

// Flush runs before m_closed is set because it reads through Source; a second Close does nothing.
void CArchive::Close() {
  if (m_closed) return;
  Flush();
  m_closed = true;
}
