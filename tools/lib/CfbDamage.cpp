#include "lib/CfbDamage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "compoundfile/CfbFormat.h"

namespace {

using namespace platform::cfb;

std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + seed + i / 251);
  return bytes;
}

void Put32(std::string& bytes, uint64_t offset, uint32_t value) {
  platform::StoreLE32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

}  // namespace

const std::vector<ToleratedDamageCase>& ToleratedDamages() {
  static const std::vector<ToleratedDamageCase> cases = {
      {ToleratedDamage::kChainRunsIntoAnother, "directory chain runs into a stream's"},
      {ToleratedDamage::kIndexSlotNamesData, "index slot names a data sector"},
      {ToleratedDamage::kCutInLastSector, "file cut inside its last sector"},
      {ToleratedDamage::kEntryOverlapsDirectory, "entry overlaps the directory"},
      {ToleratedDamage::kStreamHasChild, "stream has a child"},
      {ToleratedDamage::kStreamChildIsItself, "stream is its own child"},
      {ToleratedDamage::kStreamChildIsSibling, "stream's child is its sibling"},
      {ToleratedDamage::kUnreachableEntry, "entry reached from nowhere"},
  };
  return cases;
}

std::string BuildWithDamage(CfbWriter& writer, ToleratedDamage damage) {
  writer.AddStream(u"Left", Pattern(5000, 1));
  writer.AddStream(u"Right", Pattern(5000, 2));
  writer.AddStream(u"Over", Pattern(10, 3));
  const bool lost = damage == ToleratedDamage::kStreamHasChild || damage == ToleratedDamage::kUnreachableEntry;
  if (lost) writer.AddStream(u"Attic/Lost", Pattern(20, 4));
  const CfbLayout layout = writer.Layout();
  std::string bytes = writer.Build();
  const uint32_t left = layout.startSectors.at(u"Left");
  const uint32_t right = layout.startSectors.at(u"Right");
  const uint32_t sectorsOf5000 = (5000 + layout.sectorSize - 1) / layout.sectorSize;
  switch (damage) {
    case ToleratedDamage::kChainRunsIntoAnother:
      // The directory's last sector leads on into Right's chain: the reader takes Right's data
      // for unused entries, and Right still reads its 5000 bytes.
      Put32(bytes, layout.FatEntryOffset(layout.firstDirSector + layout.dirSectorCount - 1), right);
      break;
    case ToleratedDamage::kIndexSlotNamesData: {
      // The table gains a sector that is Left's second: all free entries, describing sectors that
      // only trailing bytes after the last sector the table covered hold.
      const uint32_t count = static_cast<uint32_t>(layout.fatSectors.size());
      const uint32_t perSector = layout.sectorSize / 4;
      Put32(bytes, hdr::kFatSectorCount, count + 1);
      Put32(bytes, hdr::kDifat + 4 * count, left + 1);
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(layout.SectorOffset(left + 1)), layout.sectorSize,
                  '\xFF');
      bytes.resize(std::max<size_t>(bytes.size(), layout.SectorOffset(count * perSector + 2)), '\0');
      break;
    }
    case ToleratedDamage::kCutInLastSector: {
      // Right's last sector moves to a new last sector of the file, of which only 300 bytes
      // remain: Right reads that much of it.
      const uint32_t last = right + sectorsOf5000 - 1;
      const uint32_t moved = static_cast<uint32_t>(bytes.size() / layout.sectorSize - 1);
      bytes += bytes.substr(layout.SectorOffset(last), layout.sectorSize);
      Put32(bytes, layout.FatEntryOffset(last - 1), moved);
      Put32(bytes, layout.FatEntryOffset(moved), kEndOfChain);
      Put32(bytes, layout.FatEntryOffset(last), kFreeSect);
      bytes.resize(bytes.size() - (layout.sectorSize - 300));
      break;
    }
    case ToleratedDamage::kEntryOverlapsDirectory:
      // "Over" starts at the directory and claims eight sectors; its chain is the directory's.
      Put32(bytes, layout.EntryOffset(u"Over") + ent::kStart, layout.firstDirSector);
      Put32(bytes, layout.EntryOffset(u"Over") + ent::kSize, 8 * layout.sectorSize);
      break;
    case ToleratedDamage::kStreamHasChild:
      // The reader, as the format says, sees neither "Lost" nor any child of "Over".
      Put32(bytes, layout.EntryOffset(u"Attic") + ent::kChild, kNoStream);
      Put32(bytes, layout.EntryOffset(u"Over") + ent::kChild, layout.entryIds.at(u"Attic/Lost"));
      break;
    case ToleratedDamage::kStreamChildIsItself:
      Put32(bytes, layout.EntryOffset(u"Over") + ent::kChild, layout.entryIds.at(u"Over"));
      break;
    case ToleratedDamage::kStreamChildIsSibling:
      Put32(bytes, layout.EntryOffset(u"Over") + ent::kChild, layout.entryIds.at(u"Left"));
      break;
    case ToleratedDamage::kUnreachableEntry: Put32(bytes, layout.EntryOffset(u"Attic") + ent::kChild, kNoStream); break;
  }
  return bytes;
}
