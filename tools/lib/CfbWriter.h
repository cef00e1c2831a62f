#pragma once
// Compound-file writer for tests and fixture tools: nested storages, mini and regular streams,
// versions 3 (512-byte sectors) and 4 (4096-byte sectors), and the allocation index (DIFAT)
// that files of more than about 7 MB (version 3) need. Output is deterministic.
//
// Layout, in sector order: the regular streams' data (streams in directory-entry order, each
// contiguous), the mini stream, the mini allocation table, the directory, the allocation table,
// the allocation index; SetDirectoryFirst moves the directory before the streams' data, as some
// other writers place it. Entry ids: the root is 0, then a depth-first walk, each storage's
// children in the format's name order. Streams under 4096 bytes live in the mini stream.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the writer put things, for tests that damage a file on purpose. Paths use "/" between
// storage names; the root is "".
struct CfbLayout {
  uint32_t sectorSize = 512;
  std::vector<uint32_t> fatSectors;
  std::vector<uint32_t> difatSectors;
  uint32_t firstDirSector = 0;
  uint32_t dirSectorCount = 0;
  uint32_t firstMiniFatSector = 0;  // end-of-chain marker when there is no mini stream
  uint32_t miniFatSectorCount = 0;
  uint32_t miniStreamStart = 0;  // end-of-chain marker when there is no mini stream
  std::map<std::u16string, uint32_t> entryIds;
  std::map<std::u16string, uint32_t> startSectors;  // streams: first sector, or first mini sector

  uint64_t SectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) * sectorSize; }
  // File offset of the allocation-table entry of a sector, or of the mini-table entry of a mini
  // sector.
  uint64_t FatEntryOffset(uint32_t sector) const;
  uint64_t MiniFatEntryOffset(uint32_t miniSector) const;
  // File offset of a directory entry, by id or by path.
  uint64_t EntryOffset(uint32_t id) const;
  uint64_t EntryOffset(const std::u16string& path) const { return EntryOffset(entryIds.at(path)); }
};

class CfbWriter {
 public:
  // Produces count bytes of a stream, starting at offset.
  using Filler = std::function<void(uint64_t offset, char* out, size_t count)>;

  explicit CfbWriter(unsigned version = 3);
  ~CfbWriter();

  // Adds a storage; storages on the way are made as needed. Adding an existing one is a no-op.
  void AddStorage(std::u16string_view path);
  void AddStream(std::u16string_view path, std::string bytes);
  // A stream whose bytes are made while the file is written, so big files need little memory.
  void AddStream(std::u16string_view path, uint64_t size, Filler fill);

  // The directory right after the header instead of after the mini allocation table.
  void SetDirectoryFirst() { m_directoryFirst = true; }

  CfbLayout Layout() const;
  std::string Build() const;
  void Write(const std::filesystem::path& path) const;

 private:
  struct Node;
  struct Plan;
  Node& StorageAt(std::u16string_view path);
  Plan MakePlan() const;
  void Emit(const std::function<void(const char*, size_t)>& sink) const;

  unsigned m_version;
  bool m_directoryFirst = false;
  std::unique_ptr<Node> m_root;
};
