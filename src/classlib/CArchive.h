#pragma once
// The loading half of the class library's binary object archive: little-endian scalars, counts,
// strings, times, and objects with their class tags, read through a 4096-byte buffer from a byte
// source. Every failure throws CArchiveException (or one of the errors of CException.h); an archive
// that failed is not read further.
//
// A reader's Serialize, for an invented class that stores a version, a half-resolution width, a
// colour, a name, a shared object and three arrays:
//
//   void CSketch::Serialize(CArchive& ar) {
//     int32_t version = 0;
//     ar >> version;
//     if (version < 1 || version > 2) throw CArchiveException::UnsupportedVersion(version, "CSketch");
//     ar >> m_nWidth >> m_crColor;
//     m_nWidth *= 2;                               // stored at half resolution
//     m_strName = ar.ReadString();
//     m_pStyle = ar.ReadObjectAs<CSketchStyle>();  // shared objects come back as the same pointer
//     ar.ReadObjects<CSketch>(m_children);         // CObArray / CObList form, one class family
//     ar.ReadArray(m_values);                      // CArray of numbers
//     if (version >= 2) ar.ReadRecords(m_points);  // CArray of plain records (POINT, ...)
//     m_marks.resize(ar.CheckedCount(ar.ReadLong(), 8));  // own count: checked before sizing
//   }
//
// Objects the archive makes belong to the CObjectStore given at construction; nobody deletes them.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/ByteSource.h"
#include "classlib/CArchiveException.h"
#include "classlib/CClassRegistry.h"
#include "classlib/CObject.h"
#include "classlib/CObjectStore.h"
#include "classlib/ColorRef.h"

// Stored values are little-endian and are copied as they are.
static_assert(std::endian::native == std::endian::little);

class CArchive {
 public:
  static constexpr size_t kBufferSize = 4096;
  // Entries of the load map, index 0 (the null object) included.
  static constexpr uint32_t kMaxMapEntries = 0x3FFFFFFE;
  // How deeply objects may nest inside objects being read.
  static constexpr int kMaxObjectDepth = 256;

  enum class NullEntries { Keep, Skip };

  // The document pointer starts as pDocument; the 8-bit code page is the process's ANSI page.
  CArchive(platform::ByteSource& source, CObjectStore& store, CObject* pDocument = nullptr,
           const CClassRegistry& classes = PersistentClasses());
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  ~CArchive() = default;

  bool IsLoading() const { return true; }
  bool IsStoring() const { return false; }

  // Context of nested reads: the document being loaded, or a measurement while its blocks read.
  CObject* GetDocument() const { return m_pDocument; }
  void SetDocument(CObject* pDocument) { m_pDocument = pDocument; }

  unsigned GetCodePage() const { return m_codePage; }
  void SetCodePage(unsigned codePage) { m_codePage = codePage; }

  CObjectStore& GetStore() const { return m_store; }
  // The stream under the archive; read it directly only after Flush.
  platform::ByteSource& GetSource() const { return m_source; }

  // Raw bytes: up to n, fewer only at the end of the stream, without an error.
  size_t Read(void* buffer, size_t n);
  // Exactly n bytes, else endOfFile.
  void ReadBytes(void* buffer, size_t n);

  // Scalars, little-endian and unaligned; endOfFile when the stream ends inside one.
  uint8_t ReadByte() { return ReadScalar<uint8_t>(); }
  uint16_t ReadWord() { return ReadScalar<uint16_t>(); }
  uint32_t ReadDWord() { return ReadScalar<uint32_t>(); }
  uint64_t ReadQWord() { return ReadScalar<uint64_t>(); }
  int16_t ReadShort() { return ReadScalar<int16_t>(); }
  int32_t ReadLong() { return ReadScalar<int32_t>(); }
  int64_t ReadLongLong() { return ReadScalar<int64_t>(); }
  float ReadFloat() { return ReadScalar<float>(); }
  double ReadDouble() { return ReadScalar<double>(); }

  // ar >> x for every fixed-width integer, char, char16_t, float and double.
  template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, long> &&
           !std::is_same_v<T, unsigned long> && !std::is_same_v<T, wchar_t>) CArchive&
  operator>>(T& value) {
    value = ReadScalar<T>();
    return *this;
  }
  // A colour is stored as its DWORD.
  CArchive& operator>>(COLORREF& value) {
    value = COLORREF{ReadDWord()};
    return *this;
  }
  CArchive& operator>>(std::u16string& value) {
    value = ReadString();
    return *this;
  }

  // WORD, else 0xFFFF and DWORD, else 0xFFFFFFFF and QWORD.
  uint64_t ReadCount();
  std::u16string ReadString();
  // Seconds since 1970, UTC.
  int64_t ReadTime();

  // An object tag and, for a new object, its data. Null for the null tag. With a requested class,
  // anything not of that class or derived from it is refused (badClass) before its data is read.
  // An object still reading its own data (a back reference) is returned as it is.
  CObject* ReadObject(const CRuntimeClass* pRequested);
  // As ReadObject, for an element of a container that will walk it: an object whose reading has
  // not finished is refused (badIndex).
  CObject* ReadElement(const CRuntimeClass* pRequested);
  // A class tag alone; an object reference (the null tag too) is refused (badIndex).
  const CRuntimeClass* ReadClass(const CRuntimeClass* pRequested = nullptr);

  // T is the requested class; CObject stands for none.
  template <class T>
  T* ReadObjectAs() {
    return static_cast<T*>(ReadObject(RequestedClass<T>()));
  }
  template <class T>
  T* ReadElementAs() {
    return static_cast<T*>(ReadElement(RequestedClass<T>()));
  }

  // The object array and list form: a count, then that many objects of class T (or derived; any
  // class for CObject), appended to out (anything with push_back(T*)). With NullEntries::Skip a
  // null tag adds nothing.
  template <class T, class Container>
  void ReadObjects(Container& out, NullEntries nulls = NullEntries::Keep) {
    const uint64_t count = ReadCountOf(kMinObjectBytes);
    for (uint64_t i = 0; i < count; ++i) {
      T* element = ReadElementAs<T>();
      if (element || nulls == NullEntries::Keep) out.push_back(element);
    }
  }

  // The string array form: a count, then that many strings, appended to out.
  void ReadStrings(std::vector<std::u16string>& out);

  // The plain-element array form (byte, DWORD, number arrays): a count, then the elements' images,
  // appended to out.
  template <class T>
  requires std::is_arithmetic_v<T>
  void ReadArray(std::vector<T>& out) { ReadImages(out); }

  // The plain-record array form (POINT, KT_FPOINT and the like): a count, then the records'
  // images, appended to out. A record's memory image must be its stored one: fixed-width fields
  // without padding.
  template <class T>
  requires(std::is_trivially_copyable_v<T>&& std::is_standard_layout_v<T> &&
           !std::is_arithmetic_v<T>) void ReadRecords(std::vector<T>& out) {
    ReadImages(out);
  }

  // ReadCount, checked: the stream must still hold count × minBytesPerElement bytes, else
  // endOfFile. Use it before sizing anything by a count.
  uint64_t ReadCountOf(uint64_t minBytesPerElement);
  // Checks a count a reader read itself (an int32 count) before it sizes an array by it: negative
  // is an invalid argument (CInvalidArgException, "count -1 is negative"), more than the stream
  // can hold is endOfFile.
  size_t CheckedCount(int64_t count, uint64_t minBytesPerElement);
  // endOfFile unless the stream still holds count × bytesPerElement bytes; its text says so, as in
  // "count 4294967295 exceeds the 12 bytes left" or "count 3 of at least 8 bytes each exceeds the
  // 12 bytes left".
  void EnsureAvailable(uint64_t count, uint64_t bytesPerElement);

  // Gives the buffered but unread bytes back to the stream, so that a direct read of the stream
  // continues at the archive's position.
  void Flush();
  // Flush, then detach from the stream; reading afterwards is a programming error.
  void Close();

  // Objects that readers nested inside another object's read look up, one per key (the graph
  // being read, for its axes and data sources): null when none is set. They belong to this load,
  // so two loads never see each other's.
  CObject* GetLoadContext(const CRuntimeClass* key) const;
  void SetLoadContext(const CRuntimeClass* key, CObject* obj);

  // Lowers the map limit, so that tests can reach a full map.
  void SetMaxMapEntries(uint32_t limit) { m_maxMapEntries = limit; }

  // Sets the document pointer for the scope's lifetime and restores the previous one.
  class DocumentScope {
   public:
    DocumentScope(CArchive& ar, CObject* pDocument) : m_ar(ar), m_previous(ar.GetDocument()) {
      ar.SetDocument(pDocument);
    }
    ~DocumentScope() { m_ar.SetDocument(m_previous); }
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;

   private:
    CArchive& m_ar;
    CObject* m_previous;
  };

  // Sets the load context of a key for the scope's lifetime and restores the previous one, also
  // when the read fails.
  class LoadContextScope {
   public:
    LoadContextScope(CArchive& ar, const CRuntimeClass* key, CObject* obj)
        : m_ar(ar), m_key(key), m_previous(ar.GetLoadContext(key)) {
      ar.SetLoadContext(key, obj);
    }
    ~LoadContextScope() { m_ar.SetLoadContext(m_key, m_previous); }
    LoadContextScope(const LoadContextScope&) = delete;
    LoadContextScope& operator=(const LoadContextScope&) = delete;

   private:
    CArchive& m_ar;
    const CRuntimeClass* m_key;
    CObject* m_previous;
  };

 private:
  // Least bytes an object element takes: its WORD tag.
  static constexpr uint64_t kMinObjectBytes = 2;

  enum class LoadArrayObjType : uint8_t { None = 0, Class = 1, Object = 2 };
  enum class ObjectState : uint8_t { Reading, Finished, Failed };
  struct LoadEntry {
    LoadArrayObjType type = LoadArrayObjType::None;
    ObjectState state = ObjectState::Finished;
    const CRuntimeClass* cls = nullptr;
    CObject* obj = nullptr;
  };

  template <class T>
  static constexpr const CRuntimeClass* RequestedClass() {
    return std::is_same_v<T, CObject> ? nullptr : RuntimeClassOf<T>();
  }

  // A count, checked against the bytes left before anything is sized, then count images of T.
  template <class T>
  void ReadImages(std::vector<T>& out) {
    const uint64_t count = ReadCountOf(sizeof(T));
    const size_t first = out.size();
    out.resize(first + static_cast<size_t>(count));
    ReadBytes(out.data() + first, static_cast<size_t>(count) * sizeof(T));
  }

  template <class T>
  T ReadScalar() {
    T value;
    if (m_end - m_pos >= sizeof(T)) {
      std::memcpy(&value, m_buffer.data() + m_pos, sizeof(T));
      m_pos += sizeof(T);
    } else {
      ReadBytes(&value, sizeof(T));
    }
    return value;
  }

  CObject* ReadObjectTagged(const CRuntimeClass* pRequested, bool requireFinished);
  // Reads a tag; returns the class of a class tag, or null with the object index in *pObjectIndex.
  const CRuntimeClass* ReadClassTag(const CRuntimeClass* pRequested, uint32_t* pObjectIndex);
  const CRuntimeClass* ReadNewClassRecord();
  uint32_t AddMapEntry(const LoadEntry& entry);
  void CheckRequestable(const CRuntimeClass* pRequested) const;
  std::u16string ReadStringChars(uint64_t length, bool wide);
  // endOfFile, named by what ("count", "string length"), unless the stream still holds count ×
  // bytesPerElement bytes; exact when each element takes exactly that many bytes.
  void Require(uint64_t count, uint64_t bytesPerElement, std::string_view what, bool exact);
  std::optional<uint64_t> BytesLeft() const;
  void CompactBuffer();
  // Appends what the stream gives to the free end of the buffer; false at the end of the stream.
  bool ReadMore();
  // Refills the buffer; returns false at the end of the stream.
  bool FillBuffer();
  // Makes at least n bytes available in the buffer when the stream holds them; for sources that
  // cannot bound their size.
  bool ReadAhead(uint64_t n);
  platform::ByteSource& Source() const;
  [[noreturn]] static void Fail(CArchiveException::Cause cause);

  platform::ByteSource& m_source;
  CObjectStore& m_store;
  const CClassRegistry& m_classes;
  CObject* m_pDocument;
  std::vector<std::pair<const CRuntimeClass*, CObject*>> m_loadContext;
  unsigned m_codePage;
  bool m_closed = false;

  std::vector<uint8_t> m_buffer;
  size_t m_pos = 0;  // next unread byte of m_buffer
  size_t m_end = 0;  // end of the valid bytes of m_buffer

  std::vector<LoadEntry> m_loadMap;  // empty until the first object or class tag
  uint32_t m_maxMapEntries = kMaxMapEntries;
  int m_depth = 0;
};
