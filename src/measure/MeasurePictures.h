#pragma once
// The pictures of a measurement: one record per picture stream of its storages "Metafile",
// "Bitmap", "TIFF" and "JPEG". (A stand-in that keeps what the picture records will hold, until
// the document's picture records serve measurements too.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Storage;
}

struct MeasurePicture {
  int32_t type = 0;
  uint32_t size = 0;
  uint32_t crc32 = 0;
  uint32_t id = 0;
  // The picture's row in the new document; -1 until written.
  int32_t m_nNewID = -1;

  // "<kind> <id>" in the sub-storage named after the kind ("Metafile 3" in "Metafile").
  std::u16string StreamName() const;
  // The picture's bytes in file form, or nothing when its stream does not open: up to `size`
  // bytes of the stream, a bitmap with a bitmap file header in front.
  std::optional<std::vector<uint8_t>> ReadPictureData(const platform::Storage& storage) const;
};

class MeasurePictureList {
 public:
  std::vector<MeasurePicture> m_records;
  // The storage the picture streams lie in.
  platform::Storage* m_pStorage = nullptr;
  int32_t m_nNextId = 0;

  size_t GetCount() const { return m_records.size(); }
};

// The storage of a picture kind (1 to 4); empty for another kind.
std::u16string PictureStorageName(int32_t type);
