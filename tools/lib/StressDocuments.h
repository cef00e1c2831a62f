#pragma once
// Old documents made to stress the converter: many pictures in one storage, and channels whose
// records are far larger than the stream that should hold them.

#include <cstdint>
#include <filesystem>

namespace qxtools {

// Bytes of each picture of WriteManyPicturesDocument.
inline constexpr uint32_t kStressPictureBytes = 96;
// Bins of each channel of WriteWideChannelDocument, of 16 bytes each (storage 6).
inline constexpr uint16_t kWideChannelBins = 65535;

// The main archive lists `count` unnamed JPEG pictures, ids 1 on, each a stream "JPEG <id>" of
// kStressPictureBytes bytes in the storage "JPEG".
void WriteManyPicturesDocument(const std::filesystem::path& path, uint32_t count);

// Measurement 1 of one block of `records` records and `channels` channels of kWideChannelBins
// bins of 16 bytes each (a record of channels x 1 MB), whose stream "B0/S" holds only
// `streamBytes` bytes.
void WriteWideChannelDocument(const std::filesystem::path& path, uint32_t channels, int32_t records = 1000,
                              uint32_t streamBytes = 64);

}  // namespace qxtools
