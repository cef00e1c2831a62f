/*
 * Finds a measurement picture's stream by its kind and id and reads its bytes. A bitmap is stored
 * packed, without a file header, so it gets a 14-byte "BM" header in front. That header's pixel
 * offset covers the info header and the colour table.
 */
#include "measure/MeasurePictures.h"

#include <algorithm>
#include <string>

#include "platform/CompoundFile.h"
#include "platform/LittleEndian.h"
#include "platform/Text.h"

namespace {

constexpr int32_t kBitmap = 2;
constexpr uint32_t kFileHeaderSize = 14;
constexpr size_t kReadPiece = 65536;

// Bytes of the colour table behind a packed bitmap's header.
uint32_t ColourTableSize(const std::vector<uint8_t>& bitmap, uint32_t headerSize) {
  // A bit count that lies past the data reads as 0, which gives no colour table.
  const auto bitCount = [&bitmap](size_t at) { return at + 2 <= bitmap.size() ? platform::LoadLE16(bitmap.data() + at) : 0; };
  if (headerSize == 40) {
    // Example: a 40-byte header with 0 colours used and 8 bits per pixel gives 1024 bytes. The
    // pixel offset is then 14 + 40 + 1024 = 1078.
    const uint32_t used = bitmap.size() >= 36 ? platform::LoadLE32(bitmap.data() + 32) : 0;
    if (used != 0) return used * 4;
    switch (bitCount(14)) {
      case 1: return 8;
      case 4: return 64;
      case 8: return 1024;
      default: return 0;
    }
  }
  // A 12-byte header has 3-byte colour entries, with the bit count at offset 10.
  if (headerSize == 12) {
    switch (bitCount(10)) {
      case 1: return 2 * 3;
      case 4: return 16 * 3;
      case 8: return 256 * 3;
      default: return 0;
    }
  }
  return 0;
}

}  // namespace

std::u16string PictureStorageName(int32_t type) {
  switch (type) {
    case 1: return u"Metafile";
    case 2: return u"Bitmap";
    case 3: return u"TIFF";
    case 4: return u"JPEG";
    default: return {};
  }
}

std::u16string MeasurePicture::StreamName() const {
  // Example: type 2 with id 7 is the stream "Bitmap 7" inside the storage "Bitmap".
  return PictureStorageName(type) + u" " + platform::Widen(std::to_string(id));
}

std::optional<std::vector<uint8_t>> MeasurePicture::ReadPictureData(const platform::Storage& storage) const {
  const std::u16string kind = PictureStorageName(type);
  if (kind.empty()) return std::nullopt;
  const std::unique_ptr<platform::Storage> pictures = storage.OpenStorage(kind);
  const std::unique_ptr<platform::Stream> stream = pictures ? pictures->OpenStream(StreamName()) : nullptr;
  if (!stream) return std::nullopt;
  // The stored size counts only as far as the stream reaches.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(size, stream->Stat())));
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t got = stream->Read(bytes.data() + done, std::min(kReadPiece, bytes.size() - done));
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  if (type != kBitmap) return bytes;

  // Fewer than 4 bytes give a header size of 0, so the offset is the 14 bytes of the file header
  // alone.
  const uint32_t headerSize = bytes.size() >= 4 ? platform::LoadLE32(bytes.data()) : 0;
  std::vector<uint8_t> file(kFileHeaderSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  // Both fields wrap like the 32-bit fields they are.
  platform::StoreLE32(file.data() + 2, static_cast<uint32_t>(bytes.size() + kFileHeaderSize));
  platform::StoreLE32(file.data() + 10, kFileHeaderSize + headerSize + ColourTableSize(bytes, headerSize));
  file.insert(file.end(), bytes.begin(), bytes.end());
  return file;
}
