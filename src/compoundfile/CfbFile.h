#pragma once
// The open compound file behind Storage and Stream objects: header, allocation tables, the
// checked directory tree, stream chains, and the in-place addition of empty elements.

#include "compoundfile/CfbFormat.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "system/FileStatus.h"

namespace platform::cfb {

// One stream's bytes; shared by a stream and its clones. The chain is resolved once, on first use.
struct StreamData {
  uint32_t entry = 0;
  std::u16string name;
  uint64_t declaredSize = 0;
  bool mini = false;
  bool resolved = false;
  uint64_t size = 0;              // valid once resolved
  std::vector<uint32_t> sectors;  // regular or mini sector numbers, in stream order
};

class File {
 public:
  // Opens and locks the file and checks its header, tables and directory tree. Throws
  // CompoundFileError.
  File(const std::filesystem::path& path, bool writable);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The identity of the file opened, taken from the open descriptor.
  std::optional<FileIdentity> Identity() const;

  std::u16string EntryName(uint32_t id) const;
  EntryType TypeOf(uint32_t id) const;
  // Children of a storage in its tree's in-order.
  const std::vector<uint32_t>& Children(uint32_t storage) const;
  // The child whose name matches by the format's comparison (the first in the tree's order when
  // a damaged storage holds two); kNoStream when none. Constant time after the storage's first
  // lookup, which indexes its children.
  uint32_t FindChild(uint32_t storage, std::u16string_view name) const;

  std::shared_ptr<StreamData> MakeStreamData(uint32_t id) const;
  // Builds the chain and the real size. Throws CompoundFileError on a damaged chain.
  void Resolve(StreamData& data);
  // Reads up to count bytes at position of a resolved stream; fewer only at its end.
  size_t Read(StreamData& data, uint64_t position, uint8_t* out, size_t count);

  // Adds an empty storage or stream (valid, unused name) under storage; returns its id.
  // Throws CompoundFileError; the file reads as before unless the call returned. A file whose
  // structure does not check out (CheckStructure) is refused before anything is written.
  uint32_t AddElement(uint32_t storage, std::u16string_view name, EntryType type);
  // Throws CompoundFileError ("damaged structure: ...") unless every chain of the tables, the
  // directory, the mini stream and the reachable streams ends properly, holds at least the
  // sectors its size needs, lies wholly inside the file and shares no sector with another chain
  // or table, every table sector is marked as one, no stream has a child and every entry in use
  // is reached exactly once from the root. Only such a file may be changed: the reader tolerates
  // the rest, but rewriting tables or trees over it would change what this or another reader
  // sees.
  void CheckStructure() const;
  void Flush();

 private:
  uint64_t SectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) << m_shift; }
  size_t ReadAt(uint64_t offset, uint8_t* out, size_t count) const;
  void WriteAt(uint64_t offset, const uint8_t* data, size_t count);
  std::vector<uint8_t> ReadSector(uint32_t sector, uint8_t fill, const char* what) const;
  // count consecutive sectors from first, all inside the file; bytes past its end read as fill.
  std::vector<uint8_t> ReadRun(uint32_t first, size_t count, uint8_t fill) const;
  // Hands each sector's bytes to take, in order, reading runs of consecutive sectors at once.
  template <typename Take>
  void ReadSectors(const std::vector<uint32_t>& sectors, uint8_t fill, Take take) const;
  std::vector<uint32_t> FollowChain(uint32_t start, uint64_t maxCount, const char* what) const;
  // Every sector wholly inside the file.
  uint64_t WholeSectors() const { return m_fileSize >= m_sectorSize ? m_fileSize / m_sectorSize - 1 : 0; }

  void LoadAllocationTable();
  void LoadDirectory();
  void LoadMiniTable();
  void CheckTree();
  void CheckTreeForChange() const;
  const uint8_t* Entry(uint32_t id) const { return &m_directory[size_t{id} * kEntrySize]; }
  uint64_t DeclaredSize(const uint8_t* entry) const;
  size_t ReadMini(StreamData& data, uint64_t position, uint8_t* out, size_t count);

  // An in-place addition, planned in full before anything is written.
  struct Addition {
    uint32_t storage = 0;
    uint32_t id = 0;  // the new entry
    std::u16string_view name;
    EntryType type = kTypeStream;
    std::vector<uint8_t> directory;  // the whole new directory
    std::vector<uint32_t> children;  // the storage's children, the new one included, in name order
    uint64_t end = 0;                // sectors of the grown file
    std::vector<uint32_t> fat;       // the grown allocation table
    std::vector<uint32_t> dirSectors;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;
  };
  void PlaceNewEntry(Addition& add) const;
  void RelinkSiblingTree(Addition& add) const;
  void RefuseGrowingOverDamage() const;
  void PlanNewSectors(Addition& add) const;
  void WriteNewSectors(const Addition& add);
  void RewriteChangedTableSectors(const Addition& add);
  void SwitchHeader(const Addition& add);
  void Adopt(Addition& add);
  void FreeSectors(const std::vector<uint32_t>& sectors);

  std::vector<uint8_t> FatSectorBytes(const std::vector<uint32_t>& fat, size_t index) const;
  std::vector<uint8_t> DifatSectorBytes(const std::vector<uint32_t>& fatSectors,
                                        const std::vector<uint32_t>& difatSectors, size_t index) const;

  int m_fd = -1;
  bool m_writable = false;
  uint64_t m_fileSize = 0;
  std::array<uint8_t, kHeaderSize> m_header{};
  unsigned m_version = 3;
  unsigned m_shift = 9;
  uint32_t m_sectorSize = 512;
  uint64_t m_fileSectors = 0;  // sectors wholly or partly inside the file

  std::vector<uint32_t> m_fat;
  std::vector<uint32_t> m_fatSectors;
  std::vector<uint32_t> m_difatSectors;
  std::vector<uint32_t> m_miniFat;
  std::vector<uint32_t> m_dirSectors;
  std::vector<uint8_t> m_directory;
  std::unordered_map<uint32_t, std::vector<uint32_t>> m_children;
  // Per storage, once looked up in: each child's name as the format compares names -> its id.
  mutable std::unordered_map<uint32_t, std::unordered_map<std::u16string, uint32_t>> m_childIndex;
  // Sectors of the chain being followed; clear between calls.
  mutable std::vector<bool> m_inChain;
  mutable std::vector<bool> m_inMiniChain;
  std::shared_ptr<StreamData> m_miniStream;
};

}  // namespace platform::cfb
