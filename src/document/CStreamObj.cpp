/*
 * Reads embedded-picture records from the old archive and fetches each picture's bytes. A record's
 * type and id name its sub-storage and stream. ReadPictureData opens that stream and holds it only
 * while reading up to the stored size. For a bitmap, it then puts the 14-byte file header from
 * BitmapFileHeader in front of the bytes. That header's bits offset adds the file header, the
 * bitmap's own header, its colour table and any colour masks. CStreamObjList reads the next
 * picture id and then the records as an object list.
 */
#include "document/CStreamObj.h"

#include <algorithm>

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLValueText.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "document/DeclaredSizeRead.h"
#include "document/XMLRecordArrays.h"
#include "system/LittleEndian.h"

QX_IMPLEMENT_SERIAL(CStreamObj, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// A bitmap file header holds "BM", the file size, two reserved words and the bits offset.
constexpr size_t kFileHeaderSize = 14;
// This is the size of BITMAPINFOHEADER.
constexpr uint32_t kInfoHeaderSize = 40;
// This is the size of BITMAPCOREHEADER.
constexpr uint32_t kCoreHeaderSize = 12;
// This is the compression value BI_BITFIELDS.
constexpr uint32_t kBitFields = 3;

// Bytes of the colour table that follows a bitmap's header.
uint32_t ColourTableSize(const std::vector<uint8_t>& packed, uint32_t headerSize) {
  // In a core header the bit count sits at offset 10, and each colour takes a 3-byte RGBTRIPLE, so
  // 8 bits give 256 × 3 = 768 bytes.
  if (headerSize == kCoreHeaderSize) {
    switch (platform::LoadLE16(packed.data() + 10)) {
      case 1: return 2 * 3;
      case 4: return 16 * 3;
      case 8: return 256 * 3;
      default: return 0;
    }
  }
  // A header size between 12 and 40 gets no colour table.
  if (headerSize < kInfoHeaderSize) return 0;
  // Larger headers begin with the 40-byte one and place their colour table the same way.
  const uint32_t coloursUsed = platform::LoadLE32(packed.data() + 32);
  if (coloursUsed != 0) return coloursUsed * 4;
  // With biClrUsed zero, the bit count at offset 14 gives a full table for 1, 4 or 8 bits, and
  // none for deeper pixels.
  switch (platform::LoadLE16(packed.data() + 14)) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
  }
}

}  // namespace

CStreamObj::CStreamObj(int32_t type, uint32_t size, uint32_t id, uint32_t crc32)
    : m_nType(type), m_dwCRC32(crc32), m_dwSize(size), m_dwID(id) {}

void CStreamObj::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  if (version < 1 || version > 4) throw CArchiveException::UnsupportedVersion(version, "CStreamObj");
  const uint16_t code = ar.ReadWord();
  // The last two decimal digits of the code carry the type and, from version 4, the hundreds carry
  // a subtype: code 302 gives type 2 (bitmap) and subtype 3.
  m_nType = code % 100;
  m_nSubType = version == 4 ? code / 100 : 0;
  m_dwSize = ar.ReadDWord();
  m_dwCRC32 = ar.ReadDWord();
  m_dwID = ar.ReadDWord();
  // Only versions 3 and 4 store a name.
  if (version >= 3) m_strName = ar.ReadString();
}

void CStreamObj::SerializeXML(CKTAXMLArchive& ar) {
  // The subtype, the new row id and the stream name are not among the keys.
  ar.SerializeInt("type", m_nType);
  ar.SerializeDWORD("size", m_dwSize);
  ar.SerializeDWORD("crc32", m_dwCRC32);
  ar.SerializeDWORD("id", m_dwID);
  ar.SerializeText("name", m_strName);
}

std::u16string CStreamObj::StorageName(int32_t type) {
  switch (type) {
    case Metafile: return u"Metafile";
    case Bitmap: return u"Bitmap";
    case TIFF: return u"TIFF";
    case JPEG: return u"JPEG";
    default: return {};
  }
}

std::u16string CStreamObj::StreamName() const {
  if (!m_strStreamName.empty()) return m_strStreamName;
  // For example, type 1 with id 3 gives "Metafile 3".
  return StorageName(m_nType) + u' ' + DecimalText(m_dwID);
}

std::u16string_view CStreamObj::Extension(int32_t type) {
  switch (type) {
    case Metafile: return u"emf";
    case Bitmap: return u"bmp";
    case TIFF: return u"tif";
    case JPEG: return u"jpg";
    default: return {};
  }
}

std::u16string CStreamObj::RowName() const {
  constexpr std::u16string_view kWhiteSpace = u" \t\n\v\f\r";
  const size_t first = m_strName.find_first_not_of(kWhiteSpace);
  if (first != std::u16string::npos) {
    // Both ends are trimmed, so "  pic " gives "pic", while a name of white space alone falls
    // through, giving "IMG7.bmp" for bitmap id 7.
    return m_strName.substr(first, m_strName.find_last_not_of(kWhiteSpace) - first + 1);
  }
  return u"IMG" + DecimalText(m_dwID) + u'.' + std::u16string(Extension(m_nType));
}

bool CStreamObj::OpenPictureStream(const platform::Storage& storage) {
  // A stream held from an earlier call is released first.
  ClosePictureStream();
  const std::u16string storageName = StorageName(m_nType);
  if (storageName.empty()) return false;
  m_pSubStorage = storage.OpenStorage(storageName);
  if (m_pSubStorage) m_pStream = m_pSubStorage->OpenStream(StreamName());
  // If the stream is missing, the opened sub-storage is released as well, so nothing stays held.
  if (!m_pStream) ClosePictureStream();
  return m_pStream != nullptr;
}

void CStreamObj::ClosePictureStream() {
  m_pStream.reset();
  m_pSubStorage.reset();
}

std::optional<std::vector<uint8_t>> CStreamObj::ReadPictureData(const platform::Storage& storage,
                                                                std::u16string* shortfall) {
  // The reason is cleared first, so it stays empty unless the stream turns out short.
  if (shortfall != nullptr) shortfall->clear();
  if (!OpenPictureStream(storage)) return std::nullopt;
  std::vector<uint8_t> bytes;
  try {
    // The stored size is trusted only as far as the stream really reaches.
    DeclaredSizeRead read(*m_pStream, m_dwSize, 1, u"bytes");
    bytes = read.ReadHeld();
    if (shortfall != nullptr) *shortfall = read.Shortfall(bytes.size()).value_or(u"");
  } catch (const platform::CompoundFileError&) {
    ClosePictureStream();
    return std::nullopt;
  }
  ClosePictureStream();
  // Only bitmaps are stored without their file header, so other types are returned as read.
  if (m_nType != Bitmap) return bytes;
  std::optional<std::vector<uint8_t>> file = BitmapFileHeader(bytes);
  // A bitmap shorter than its own header is returned without a file header.
  if (!file) return bytes;
  file->insert(file->end(), bytes.begin(), bytes.end());
  return file;
}

std::optional<std::vector<uint8_t>> CStreamObj::BitmapFileHeader(const std::vector<uint8_t>& packed) {
  // At least the 4-byte header size field must be present.
  if (packed.size() < 4) return std::nullopt;
  const uint32_t headerSize = platform::LoadLE32(packed.data());
  if (packed.size() < headerSize) return std::nullopt;
  // The offset wraps like the 32-bit field it is stored in.
  uint32_t bitsOffset = static_cast<uint32_t>(kFileHeaderSize) + headerSize + ColourTableSize(packed, headerSize);
  // Three colour masks follow a 40-byte header whose compression is BI_BITFIELDS.
  if (headerSize == kInfoHeaderSize && platform::LoadLE32(packed.data() + 16) == kBitFields) bitsOffset += 12;
  // The two reserved words stay zero.
  std::vector<uint8_t> header(kFileHeaderSize, 0);
  header[0] = 'B';
  header[1] = 'M';
  // The file size is the packed size plus 14.
  platform::StoreLE32(header.data() + 2, static_cast<uint32_t>(packed.size() + kFileHeaderSize));
  platform::StoreLE32(header.data() + 10, bitsOffset);
  return header;
}

void CStreamObjList::Serialize(CArchive& ar) {
  // The next id comes before the records in the stream.
  m_nNextID = ar.ReadLong();
  // A null record stands for no picture at all.
  ar.ReadObjects<CStreamObj>(m_list, CArchive::NullEntries::Skip);
}

void CStreamObjList::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeDWORD("nextid", m_nNextID);
  SerializeObjectArray(ar, m_list, "streamlist", "streamnode");
}

// The records are only forgotten here, since the load's store frees them.
void CStreamObjList::RemoveAll() {
  m_list.clear();
  m_nNextID = 0;
}
