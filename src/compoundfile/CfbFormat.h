#pragma once
// Byte layout of compound files, shared by the reader, the in-place writer and the test-side
// writer: constants, field offsets, the name order and the sibling tree.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "system/LittleEndian.h"

namespace platform::cfb {

inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Sector numbers above kMaxRegSect are markers.
inline constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
inline constexpr uint32_t kDifSect = 0xFFFFFFFC;
inline constexpr uint32_t kFatSect = 0xFFFFFFFD;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFreeSect = 0xFFFFFFFF;
inline constexpr uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr uint32_t kHeaderSize = 512;
inline constexpr uint32_t kHeaderDifatSlots = 109;
inline constexpr uint32_t kMiniStreamCutoff = 4096;
inline constexpr uint32_t kMiniSectorSize = 64;
inline constexpr uint32_t kEntrySize = 128;
inline constexpr size_t kMaxNameChars = 31;

enum EntryType : uint8_t { kTypeUnused = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5 };
enum EntryColor : uint8_t { kRed = 0, kBlack = 1 };

// Header fields (byte offsets).
namespace hdr {
inline constexpr size_t kMinorVersion = 0x18;
inline constexpr size_t kMajorVersion = 0x1A;
inline constexpr size_t kByteOrder = 0x1C;
inline constexpr size_t kSectorShift = 0x1E;
inline constexpr size_t kMiniSectorShift = 0x20;
inline constexpr size_t kDirSectorCount = 0x28;
inline constexpr size_t kFatSectorCount = 0x2C;
inline constexpr size_t kFirstDirSector = 0x30;
inline constexpr size_t kMiniCutoff = 0x38;
inline constexpr size_t kFirstMiniFatSector = 0x3C;
inline constexpr size_t kMiniFatSectorCount = 0x40;
inline constexpr size_t kFirstDifatSector = 0x44;
inline constexpr size_t kDifatSectorCount = 0x48;
inline constexpr size_t kDifat = 0x4C;
}  // namespace hdr

// Directory entry fields (byte offsets inside the 128-byte entry).
namespace ent {
inline constexpr size_t kName = 0x00;
inline constexpr size_t kNameLength = 0x40;
inline constexpr size_t kType = 0x42;
inline constexpr size_t kColor = 0x43;
inline constexpr size_t kLeft = 0x44;
inline constexpr size_t kRight = 0x48;
inline constexpr size_t kChild = 0x4C;
inline constexpr size_t kStart = 0x74;
inline constexpr size_t kSize = 0x78;
}  // namespace ent

// Upper case of one UTF-16 unit as the format's name comparison uses it (simple case mapping of
// the Latin, Greek and Cyrillic letters).
char16_t UpperCase(char16_t c);
// The format's name order: shorter names first, then unit by unit upper-cased. <0, 0 or >0.
int CompareNames(std::u16string_view a, std::u16string_view b);
// 1 to 31 units, none of / \ : !
bool IsValidName(std::u16string_view name);

// Writes a directory entry of that name and type; links NOSTREAM, start and size 0, all else 0.
void PutEntry(std::span<uint8_t, kEntrySize> entry, std::u16string_view name, EntryType type);
// An unused entry: all zero but the three links, which are NOSTREAM.
void PutUnusedEntry(std::span<uint8_t, kEntrySize> entry);

struct TreeLinks {
  uint32_t left = kNoStream;
  uint32_t right = kNoStream;
  EntryColor color = kBlack;
};
// Lays out entries, given in the format's name order, as a balanced red-black tree: black down
// to the last full level, red below it. links receives one element per id; returns the root id
// (kNoStream for none).
uint32_t BuildSiblingTree(std::span<const uint32_t> sortedIds, std::vector<TreeLinks>& links);

}  // namespace platform::cfb
