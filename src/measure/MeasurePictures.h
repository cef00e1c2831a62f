#pragma once
// The pictures of a measurement: one record per picture stream of its storages "Metafile",
// "Bitmap", "TIFF" and "JPEG". (A stand-in that keeps what the picture records will hold, until
// the document's picture records serve measurements too.)

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
class Storage;
}

struct MeasurePicture {
  int32_t type = 0;
  uint32_t size = 0;
  uint32_t crc32 = 0;
  uint32_t id = 0;
};

class MeasurePictureList {
 public:
  std::vector<MeasurePicture> m_records;
  // The storage the picture streams lie in.
  platform::Storage* m_pStorage = nullptr;
  int32_t m_nNextId = 0;

  size_t GetCount() const { return m_records.size(); }
};
