/*
 * Reads a compound file and adds entries to it. The constructor opens and locks the file, checks
 * the header, loads the allocation table, the directory and the mini table, then walks every
 * storage's sibling tree into a list of its children. A stream's chain is found on its first read,
 * bounded by the tables rather than by its declared size; Read and ReadMini copy bytes from runs
 * of consecutive sectors, mini streams through the root's mini stream. AddElement first checks the
 * whole structure, then writes new sectors past the end, changed table sectors, the header, and
 * last frees the old directory.
 */
#include "compoundfile/CfbFile.h"

#include "compoundfile/CompoundFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::cfb {

namespace {

[[noreturn]] void Fail(const std::string& message) { throw CompoundFileError(message); }

[[noreturn]] void FailErrno(const char* what) { Fail(std::string(what) + ": " + std::strerror(errno)); }

// Division rounded up, for b above zero: CeilDiv(1025, 512) is 2 plus 1 for the remainder, so 3.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

// Sectors read at once from a run of consecutive ones.
constexpr size_t kRunBytes = size_t{1} << 20;

// The name as the format compares names: two names compare equal exactly when their keys do.
std::u16string NameKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) c = UpperCase(c);
  return key;
}

}  // namespace

File::File(const std::filesystem::path& path, bool writable) : m_writable(writable) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it changes nothing for a regular file.
  m_fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) FailErrno(writable ? "cannot open the file for writing" : "cannot open the file");
  // The destructor does not run for a constructor that throws, so every failure after the open
  // closes the descriptor here and rethrows.
  try {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) FailErrno("cannot examine the file");
    // Directories, devices and FIFOs are refused here; a FIFO got this far only because O_NONBLOCK
    // let its open return.
    if (!S_ISREG(info.st_mode)) Fail("not a regular file");
    // A file whose mode lets nobody write it is left as it is, also by root, who may write any.
    if (writable && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      errno = EACCES;
      FailErrno("cannot open the file for writing");
    }
    // The lock is exclusive and does not wait: a file another descriptor holds locked fails at
    // once as in use. It lasts as long as the descriptor.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) Fail("the file is in use");
      FailErrno("cannot lock the file");
    }
    m_fileSize = static_cast<uint64_t>(info.st_size);

    // A file shorter than the header, or one that does not begin with the signature, is refused
    // before any field is trusted.
    if (ReadAt(0, m_header.data(), m_header.size()) != m_header.size() ||
        !std::equal(std::begin(kSignature), std::end(kSignature), m_header.begin()))
      Fail("not a compound file");
    m_version = LoadLE16(&m_header[hdr::kMajorVersion]);
    if (m_version != 3 && m_version != 4) Fail("unknown compound-file version " + std::to_string(m_version));
    if (LoadLE16(&m_header[hdr::kByteOrder]) != 0xFFFE) Fail("bad byte-order mark");
    m_shift = LoadLE16(&m_header[hdr::kSectorShift]);
    // A shift of 9 gives 512-byte sectors and a shift of 12 gives 4096-byte sectors; nothing else
    // is read.
    if (m_shift != 9 && m_shift != 12) Fail("bad sector size");
    m_sectorSize = uint32_t{1} << m_shift;
    // The first sector's worth of bytes is the header, so sectors are counted after it. A
    // 2000-byte file with 512-byte sectors holds CeilDiv(1488, 512) = 3 sectors, the last one cut
    // short. A file no larger than one sector holds none.
    m_fileSectors = m_fileSize > m_sectorSize ? CeilDiv(m_fileSize - m_sectorSize, m_sectorSize) : 0;

    // The order is needed: the directory and mini-table chains are followed through the allocation
    // table, and CheckTree reads the loaded directory.
    LoadAllocationTable();
    LoadDirectory();
    LoadMiniTable();
    CheckTree();
  } catch (...) {
    ::close(m_fd);
    throw;
  }
}

File::~File() { ::close(m_fd); }

std::optional<FileIdentity> File::Identity() const { return GetFileIdentity(m_fd); }

// Loops over partial reads and retries on EINTR. It stops early at the end of the file, so the
// count it returns may be short, and each caller decides what a short read means.
size_t File::ReadAt(uint64_t offset, uint8_t* out, size_t count) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("cannot read the file");
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Loops until every byte is written, retrying on EINTR. Any other error throws, and what was
// already written stays in the file.
void File::WriteAt(uint64_t offset, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(m_fd, data + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("cannot write the file");
    }
    done += static_cast<size_t>(n);
  }
}

void File::Flush() {
  // Only a file opened for writing is synced; a read-only one has nothing to flush.
  if (m_writable && ::fsync(m_fd) != 0) FailErrno("cannot flush the file");
}

std::vector<uint8_t> File::ReadSector(uint32_t sector, uint8_t fill, const char* what) const {
  // Only sectors that begin inside the file are read. The cut last sector keeps fill in the bytes
  // the file lacks.
  if (sector >= m_fileSectors) Fail(std::string(what) + ": sector past the end of the file");
  std::vector<uint8_t> bytes(m_sectorSize, fill);
  ReadAt(SectorOffset(sector), bytes.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> File::ReadRun(uint32_t first, size_t count, uint8_t fill) const {
  // The run is read in one call, and every byte the file does not reach is set to fill, so a run
  // that ends past the file reads as padded.
  std::vector<uint8_t> bytes(count * m_sectorSize);
  const size_t got = ReadAt(SectorOffset(first), bytes.data(), bytes.size());
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), fill);
  return bytes;
}

template <typename Take>
void File::ReadSectors(const std::vector<uint32_t>& sectors, uint8_t fill, Take take) const {
  // Consecutive sector numbers are gathered into runs of at most 1 MiB, so a contiguous table or
  // directory needs few reads. With 512-byte sectors a run holds up to 2048 sectors. take sees
  // each sector in the order the list gives.
  const size_t most = std::max<size_t>(1, kRunBytes / m_sectorSize);
  for (size_t i = 0; i < sectors.size();) {
    size_t count = 1;
    while (count < most && i + count < sectors.size() && sectors[i + count] == sectors[i] + count) ++count;
    const std::vector<uint8_t> bytes = ReadRun(sectors[i], count, fill);
    for (size_t k = 0; k < count; ++k) take(&bytes[k * m_sectorSize]);
    i += count;
  }
}

// The walk stops at end-of-chain or after maxCount sectors, whichever comes first. A chain longer
// than asked for is cut, not refused.
std::vector<uint32_t> File::FollowChain(uint32_t start, uint64_t maxCount, const char* what) const {
  // A sector met twice means the chain loops: each is marked as it is met, and the marks are
  // cleared again before returning.
  if (m_inChain.size() < m_fat.size()) m_inChain.resize(m_fat.size());
  std::vector<uint32_t> chain;
  const char* fault = nullptr;
  for (uint32_t sector = start; sector != kEndOfChain && chain.size() < maxCount; sector = m_fat[sector]) {
    // Free, end-of-chain and table markers lie above the largest regular sector number.
    // End-of-chain stops the loop before this test, so any marker met here is an error.
    if (sector > kMaxRegSect)
      fault = "chain holds a marker, not a sector";
    else if (sector >= m_fat.size())
      fault = "sector beyond the allocation table";
    else if (sector >= m_fileSectors)
      fault = "sector past the end of the file";
    else if (m_inChain[sector])
      fault = "sector chain loops";
    if (fault) break;
    m_inChain[sector] = true;
    chain.push_back(sector);
  }
  // The marks are cleared before the throw as well, so a failed walk leaves none for the next one.
  for (uint32_t sector : chain) m_inChain[sector] = false;
  if (fault) Fail(std::string(what) + ": " + fault);
  return chain;
}

// The table's sector numbers come first from the header slots, then from index sectors chained
// through their last word. Each index sector gives perSector - 1 numbers, so 127 with 512-byte
// sectors.
void File::LoadAllocationTable() {
  const uint32_t fatCount = LoadLE32(&m_header[hdr::kFatSectorCount]);
  // A count above the file's sector count cannot be real. It is refused before it sizes the
  // reserve below.
  if (fatCount > m_fileSectors) Fail("allocation table larger than the file");
  const uint32_t perSector = m_sectorSize / 4;

  m_fatSectors.reserve(fatCount);
  for (uint32_t i = 0; i < std::min(fatCount, kHeaderDifatSlots); ++i)
    m_fatSectors.push_back(LoadLE32(&m_header[hdr::kDifat + 4 * i]));
  uint32_t next = LoadLE32(&m_header[hdr::kFirstDifatSector]);
  std::vector<bool> seen;
  // The index is small (a few hundred sectors in a 2 GB file): one read each.
  while (m_fatSectors.size() < fatCount) {
    // The index chain must supply as many numbers as the header counts. A chain that ends early
    // gives end-of-chain or another marker, and such a number names no sector of the file, so it
    // fails here.
    if (next >= m_fileSectors) Fail("allocation index ends early or leaves the file");
    seen.resize(m_fileSectors);
    // Each index sector is marked when visited, so a chain that loops is refused instead of being
    // walked forever.
    if (seen[next]) Fail("allocation index: sector chain loops");
    seen[next] = true;
    m_difatSectors.push_back(next);
    // The cut last sector pads with all-ones words.
    const std::vector<uint8_t> bytes = ReadSector(next, 0xFF, "allocation index");
    for (uint32_t i = 0; i + 1 < perSector && m_fatSectors.size() < fatCount; ++i)
      m_fatSectors.push_back(LoadLE32(&bytes[4 * i]));
    // The last word of each index sector names the next index sector.
    next = LoadLE32(&bytes[4 * (perSector - 1)]);
  }

  // Every table sector is checked to begin inside the file before the bulk read.
  for (uint32_t sector : m_fatSectors)
    if (sector >= m_fileSectors) Fail("allocation table sector past the end of the file");
  m_fat.reserve(size_t{fatCount} * perSector);
  ReadSectors(m_fatSectors, 0xFF, [&](const uint8_t* bytes) {
    // Each table sector gives perSector entries, so a table of fatCount sectors has fatCount *
    // perSector entries, matching the reserve.
    for (uint32_t i = 0; i < perSector; ++i) m_fat.push_back(LoadLE32(&bytes[4 * i]));
  });
}

void File::LoadDirectory() {
  // The directory chain may be as long as the file has sectors. A chain that loops or leaves the
  // file throws from FollowChain. A cut last sector pads with zero bytes.
  m_dirSectors = FollowChain(LoadLE32(&m_header[hdr::kFirstDirSector]), m_fileSectors, "directory");
  if (m_dirSectors.empty()) Fail("no directory");
  m_directory.reserve(m_dirSectors.size() * m_sectorSize);
  ReadSectors(m_dirSectors, 0,
              [&](const uint8_t* bytes) { m_directory.insert(m_directory.end(), bytes, bytes + m_sectorSize); });
  // Entry 0 must be the root; CheckTree and the mini stream both start from it.
  if (Entry(0)[ent::kType] != kTypeRoot) Fail("directory: first entry is not the root");
}

void File::LoadMiniTable() {
  // The header's count is capped at the file's sector count, so a huge count cannot drive a long
  // walk. A count of zero, or an end-of-chain start, leaves the mini table empty.
  const uint64_t count = std::min<uint64_t>(LoadLE32(&m_header[hdr::kMiniFatSectorCount]), m_fileSectors);
  const uint32_t first = LoadLE32(&m_header[hdr::kFirstMiniFatSector]);
  if (count == 0 || first == kEndOfChain) return;
  ReadSectors(FollowChain(first, count, "mini allocation table"), 0xFF, [&](const uint8_t* bytes) {
    for (uint32_t i = 0; i < m_sectorSize / 4; ++i) m_miniFat.push_back(LoadLE32(&bytes[4 * i]));
  });
}

std::u16string File::EntryName(uint32_t id) const {
  const uint8_t* entry = Entry(id);
  // The stored length counts bytes and is halved to code units. At most 32 code units are read,
  // and the first zero ends the name earlier.
  const size_t chars = LoadLE16(entry + ent::kNameLength) / 2;
  std::u16string name;
  for (size_t i = 0; i < chars && i < 32; ++i) {
    const char16_t c = LoadLE16(entry + ent::kName + 2 * i);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

EntryType File::TypeOf(uint32_t id) const { return static_cast<EntryType>(Entry(id)[ent::kType]); }

uint64_t File::DeclaredSize(const uint8_t* entry) const {
  // Version 3 files may hold anything in the upper half of the size.
  return m_version == 3 ? LoadLE32(entry + ent::kSize) : LoadLE64(entry + ent::kSize);
}

// From the root, each storage's sibling tree is walked in order, entered through the storage's
// child field and linked by left and right. Each child is added to the storage's list, and each
// storage found is queued to be walked in turn. An entry reached twice or out of range, a bad
// type, or an over-long name is refused. So no later walk loops, and every listed id indexes the
// directory.
void File::CheckTree() {
  const uint32_t count = static_cast<uint32_t>(m_directory.size() / kEntrySize);
  std::vector<bool> reached(count);
  reached[0] = true;
  std::vector<uint32_t> storages{0};
  std::vector<uint32_t> path;
  while (!storages.empty()) {
    const uint32_t storage = storages.back();
    storages.pop_back();
    // operator[] creates the list, so a storage with no children still gets an empty one, which
    // Children needs.
    std::vector<uint32_t>& children = m_children[storage];
    // In-order walk of the storage's sibling tree, checking each entry as it is first reached.
    uint32_t node = LoadLE32(Entry(storage) + ent::kChild);
    // The walk is in order and uses an explicit stack held in path: it goes left as far as it can,
    // takes the node, then turns right.
    while (node != kNoStream || !path.empty()) {
      while (node != kNoStream) {
        if (node >= count) Fail("directory: entry number out of range");
        if (reached[node]) Fail("directory: entry reached twice");
        reached[node] = true;
        const uint8_t* entry = Entry(node);
        if (entry[ent::kType] != kTypeStorage && entry[ent::kType] != kTypeStream)
          Fail("directory: invalid entry type");
        // The length counts bytes, so 64 is 32 UTF-16 code units, the size of the name field.
        if (LoadLE16(entry + ent::kNameLength) > 64) Fail("directory: name too long");
        path.push_back(node);
        node = LoadLE32(entry + ent::kLeft);
      }
      node = path.back();
      path.pop_back();
      children.push_back(node);
      if (TypeOf(node) == kTypeStorage) storages.push_back(node);
      node = LoadLE32(Entry(node) + ent::kRight);
    }
  }
}

// at() throws std::out_of_range for an id that is not a storage listed by CheckTree or by Adopt.
const std::vector<uint32_t>& File::Children(uint32_t storage) const { return m_children.at(storage); }

// The storage's name index is built on first use and kept. Names match by their upper-cased keys,
// and when two children share a key the first in tree order wins. kNoStream means no child
// matches.
uint32_t File::FindChild(uint32_t storage, std::u16string_view name) const {
  const std::vector<uint32_t>& children = Children(storage);
  auto [at, isNew] = m_childIndex.try_emplace(storage);
  if (isNew)
    for (uint32_t id : children) at->second.try_emplace(NameKey(EntryName(id)), id);
  const auto found = at->second.find(NameKey(name));
  return found == at->second.end() ? kNoStream : found->second;
}

std::shared_ptr<StreamData> File::MakeStreamData(uint32_t id) const {
  auto data = std::make_shared<StreamData>();
  data->entry = id;
  data->name = EntryName(id);
  data->declaredSize = DeclaredSize(Entry(id));
  // The root is never mini, because its data is the mini stream itself, held in ordinary sectors.
  // Any other entry below the cutoff lives inside that mini stream.
  data->mini = id != 0 && data->declaredSize < kMiniStreamCutoff;
  return data;
}

void File::Resolve(StreamData& data) {
  // Resolution happens once per stream; later calls return at once.
  if (data.resolved) return;
  const uint32_t start = LoadLE32(Entry(data.entry) + ent::kStart);
  // An empty stream needs no chain, whatever its start field holds.
  if (data.declaredSize == 0) {
    data.resolved = true;
    return;
  }
  // The size is never trusted for an allocation: chains are bounded by the tables.
  if (!data.mini) {
    // Only as many sectors as the declared size needs are asked for, capped at the table's size. A
    // false huge size therefore neither allocates much nor walks past the table.
    const uint64_t wanted = std::min<uint64_t>(CeilDiv(data.declaredSize, m_sectorSize), m_fat.size());
    data.sectors = FollowChain(start, wanted, "stream");
    uint64_t size = uint64_t{data.sectors.size()} << m_shift;
    for (size_t i = 0; i < data.sectors.size(); ++i) {
      const uint64_t end = SectorOffset(data.sectors[i]) + m_sectorSize;
      // A sector that runs past the file's end gives only its bytes inside the file. With 512-byte
      // sectors and the third sector ending 100 bytes past the end, size = 2 * 512 + 412 = 1436.
      if (end > m_fileSize) {  // the file's cut last sector
        size = (uint64_t{i} << m_shift) + (m_sectorSize - (end - m_fileSize));
        break;
      }
    }
    // The size is the smaller of the declared size and what the chain reaches. A chain cut short
    // gives a shorter stream, not an error.
    data.size = std::min(data.declaredSize, size);
    data.resolved = true;
    return;
  }

  // The root's mini stream is made and resolved on first need, as an ordinary stream, because
  // every mini sector is read through it.
  if (!m_miniStream) m_miniStream = MakeStreamData(0);
  Resolve(*m_miniStream);
  const uint64_t wanted = std::min<uint64_t>(CeilDiv(data.declaredSize, kMiniSectorSize), m_miniFat.size());
  if (m_inMiniChain.size() < m_miniFat.size()) m_inMiniChain.resize(m_miniFat.size());
  std::vector<uint32_t> sectors;
  const char* fault = nullptr;
  // This follows the same rules as FollowChain, but over the mini table, and bounded by the mini
  // stream's resolved size rather than by the file.
  for (uint32_t sector = start; sector != kEndOfChain && sectors.size() < wanted; sector = m_miniFat[sector]) {
    if (sector >= m_miniFat.size())
      fault = "stream: mini sector beyond the mini allocation table";
    else if (uint64_t{sector} * kMiniSectorSize >= m_miniStream->size)
      fault = "stream: mini sector past the end of the mini stream";
    else if (m_inMiniChain[sector])
      fault = "stream: sector chain loops";
    if (fault) break;
    m_inMiniChain[sector] = true;
    sectors.push_back(sector);
  }
  for (uint32_t sector : sectors) m_inMiniChain[sector] = false;
  if (fault) Fail(fault);
  uint64_t size = sectors.size() * uint64_t{kMiniSectorSize};
  for (size_t i = 0; i < sectors.size(); ++i) {
    const uint64_t end = (uint64_t{sectors[i]} + 1) * kMiniSectorSize;
    if (end > m_miniStream->size) {
      // A mini sector that runs past the mini stream's end keeps only its bytes inside it, the
      // same arithmetic as for a cut file sector.
      size = i * uint64_t{kMiniSectorSize} + (kMiniSectorSize - (end - m_miniStream->size));
      break;
    }
  }
  data.sectors = std::move(sectors);
  data.size = std::min(data.declaredSize, size);
  data.resolved = true;
}

// The stream is resolved on first read. A position at or past the size returns 0, and the count
// returned is short at the stream's end or when the file ends early.
size_t File::Read(StreamData& data, uint64_t position, uint8_t* out, size_t count) {
  Resolve(data);
  if (position >= data.size) return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, data.size - position));
  if (data.mini) return ReadMini(data, position, out, count);
  size_t done = 0;
  while (done < count) {
    const uint64_t at = position + done;
    // index stays inside the chain, because position + done is below size, and size never exceeds
    // the chain's sector count times the sector size.
    size_t index = static_cast<size_t>(at >> m_shift);
    const uint32_t first = data.sectors[index];
    const size_t within = static_cast<size_t>(at & (m_sectorSize - 1));
    // One read over the run of consecutive sectors the request covers.
    size_t run = m_sectorSize - within;
    while (run < count - done && index + 1 < data.sectors.size() &&
           data.sectors[index + 1] == data.sectors[index] + 1) {
      run += m_sectorSize;
      ++index;
    }
    const size_t want = std::min(run, count - done);
    const size_t got = ReadAt(SectorOffset(first) + within, out + done, want);
    done += got;
    // A short read means the file ended inside the run, so nothing after it can be read either.
    if (got < want) break;
  }
  return done;
}

size_t File::ReadMini(StreamData& data, uint64_t position, uint8_t* out, size_t count) {
  size_t done = 0;
  // Each step reads at most to the end of the current mini sector, from the matching offset in the
  // mini stream. Going through Read applies the mini stream's own chain and cut end.
  while (done < count) {
    const uint64_t at = position + done;
    const uint64_t within = at % kMiniSectorSize;
    const uint64_t inMiniStream = uint64_t{data.sectors[at / kMiniSectorSize]} * kMiniSectorSize + within;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize - within, count - done));
    const size_t got = Read(*m_miniStream, inMiniStream, out + done, want);
    done += got;
    if (got < want) break;
  }
  return done;
}

// Serializes the table sector at index from an in-memory table. The table must hold at least
// (index + 1) * perSector entries.
std::vector<uint8_t> File::FatSectorBytes(const std::vector<uint32_t>& fat, size_t index) const {
  const size_t perSector = m_sectorSize / 4;
  std::vector<uint8_t> bytes(m_sectorSize);
  for (size_t i = 0; i < perSector; ++i) StoreLE32(&bytes[4 * i], fat[index * perSector + i]);
  return bytes;
}

// The index sector at index lists, perSector - 1 to a sector, the table sectors that follow those
// in the header slots, with free wherever none is left. It ends with the next index sector, or
// end-of-chain for the last. With 512-byte sectors, sector 1 starts at slot kHeaderDifatSlots +
// 127.
std::vector<uint8_t> File::DifatSectorBytes(const std::vector<uint32_t>& fatSectors,
                                            const std::vector<uint32_t>& difatSectors, size_t index) const {
  const size_t perSector = m_sectorSize / 4 - 1;
  std::vector<uint8_t> bytes(m_sectorSize);
  for (size_t i = 0; i < perSector; ++i) {
    const size_t slot = kHeaderDifatSlots + index * perSector + i;
    StoreLE32(&bytes[4 * i], slot < fatSectors.size() ? fatSectors[slot] : kFreeSect);
  }
  StoreLE32(&bytes[4 * perSector], index + 1 < difatSectors.size() ? difatSectors[index + 1] : kEndOfChain);
  return bytes;
}

// This is stricter than loading. Every chain must be followed to its end-of-chain marker, no
// sector may belong to two chains, each sector must lie wholly in the file, and the header's
// counts must match the chains. It runs before any change, so a damaged file is refused rather
// than extended.
void File::CheckStructure() const {
  CheckTreeForChange();
  const auto refuse = [](const std::string& why) { Fail("damaged structure: " + why); };
  const uint64_t whole = WholeSectors();
  std::vector<bool> taken(m_fat.size());
  const auto take = [&](uint32_t sector, const char* what) {
    if (sector > kMaxRegSect) refuse(std::string(what) + ": chain holds a marker, not a sector");
    if (sector >= m_fat.size()) refuse(std::string(what) + ": sector beyond the allocation table");
    if (sector >= whole) refuse(std::string(what) + ": sector not wholly inside the file");
    // taken is shared by every chain, table and index below, so two structures that claim one
    // sector are caught, as is a chain that loops back into itself.
    if (taken[sector]) refuse(std::string(what) + ": sector used twice");
    taken[sector] = true;
  };
  // Followed to its end-of-chain marker, however long; a loop meets a sector already taken.
  const auto chain = [&](uint32_t start, uint64_t needed, const char* what) {
    uint64_t length = 0;
    for (uint32_t sector = start; sector != kEndOfChain; sector = m_fat[sector]) {
      take(sector, what);
      ++length;
    }
    if (length < needed) refuse(std::string(what) + ": chain shorter than its size");
    return length;
  };

  for (uint32_t sector : m_fatSectors) {
    take(sector, "allocation table");
    // Each table sector must be marked as one in the table itself.
    if (m_fat[sector] != kFatSect) refuse("allocation table: sector not marked as a table sector");
  }
  if (m_difatSectors.size() != LoadLE32(&m_header[hdr::kDifatSectorCount]))
    refuse("allocation index: count differs from its chain");
  for (uint32_t sector : m_difatSectors) take(sector, "allocation index");
  // The index chain must end: the last index sector's last word, or the header's first-index field
  // when there are no index sectors, must be end-of-chain or free.
  const uint32_t indexEnd =
      m_difatSectors.empty() ? LoadLE32(&m_header[hdr::kFirstDifatSector])
                             : LoadLE32(&ReadSector(m_difatSectors.back(), 0xFF, "allocation index")[m_sectorSize - 4]);
  if (indexEnd != kEndOfChain && indexEnd != kFreeSect) refuse("allocation index: chain does not end");

  // Loading cut the directory chain at the file's sector count; here it must reach its marker, and
  // be at least as long as what was loaded.
  chain(LoadLE32(&m_header[hdr::kFirstDirSector]), m_dirSectors.size(), "directory");
  const uint32_t miniTableCount = LoadLE32(&m_header[hdr::kMiniFatSectorCount]);
  const uint32_t miniTableStart = LoadLE32(&m_header[hdr::kFirstMiniFatSector]);
  if (miniTableCount == 0) {
    if (miniTableStart != kEndOfChain && miniTableStart != kFreeSect)
      refuse("mini allocation table: chain without a count");
  } else if (chain(miniTableStart, miniTableCount, "mini allocation table") != miniTableCount) {
    refuse("mini allocation table: chain longer than its count");
  }
  // The root's declared size is the mini stream's size, and it bounds every mini sector below.
  const uint64_t miniStreamSize = DeclaredSize(Entry(0));
  if (miniStreamSize > 0) chain(LoadLE32(Entry(0) + ent::kStart), CeilDiv(miniStreamSize, m_sectorSize), "mini stream");

  std::vector<bool> miniTaken(m_miniFat.size());
  for (const auto& [storage, children] : m_children) {
    std::vector<std::u16string> names;
    for (uint32_t id : children) names.push_back(EntryName(id));
    // Sorting with CompareNames puts names the format counts as equal next to each other, where
    // adjacent_find finds them.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return CompareNames(a, b) < 0; });
    if (std::adjacent_find(names.begin(), names.end(),
                           [](const auto& a, const auto& b) { return CompareNames(a, b) == 0; }) != names.end())
      refuse("directory: two elements of one storage share a name");

    for (uint32_t id : children) {
      const uint64_t size = DeclaredSize(Entry(id));
      if (TypeOf(id) != kTypeStream || size == 0) continue;
      const uint32_t start = LoadLE32(Entry(id) + ent::kStart);
      // Streams at or above the cutoff use the allocation table. Smaller ones use the mini table,
      // whose sectors miniTaken tracks across every storage.
      if (size >= kMiniStreamCutoff) {
        chain(start, CeilDiv(size, m_sectorSize), "stream");
        continue;
      }
      uint64_t length = 0;
      for (uint32_t sector = start; sector != kEndOfChain; sector = m_miniFat[sector]) {
        if (sector >= m_miniFat.size()) refuse("stream: mini sector beyond the mini allocation table");
        // Unlike at load, a mini sector must lie wholly inside the mini stream.
        if ((uint64_t{sector} + 1) * kMiniSectorSize > miniStreamSize)
          refuse("stream: mini sector past the end of the mini stream");
        if (miniTaken[sector]) refuse("stream: mini sector used twice");
        miniTaken[sector] = true;
        ++length;
      }
      if (length < CeilDiv(size, kMiniSectorSize)) refuse("stream: chain shorter than its size");
    }
  }
}

// The reader follows storages' trees only, and refuses a file whose trees loop or meet an entry
// twice. Another reader may follow a stream's child too, or list entries that no tree holds: a
// sibling tree laid out again would change what it sees.
void File::CheckTreeForChange() const {
  std::vector<bool> reached(m_directory.size() / kEntrySize);
  // Entry 0 is the root, which no storage holds.
  reached[0] = true;
  for (const auto& [storage, children] : m_children) {
    for (uint32_t id : children) {
      reached[id] = true;
      if (TypeOf(id) == kTypeStream && LoadLE32(Entry(id) + ent::kChild) != kNoStream)
        Fail("damaged structure: directory: a stream has a child");
    }
  }
  for (uint32_t id = 0; id < reached.size(); ++id)
    if (!reached[id] && TypeOf(id) != kTypeUnused) Fail("damaged structure: directory: an entry no storage holds");
}

// The addition writes nothing that the old header describes before the header switches to the
// new directory and tables, so the file reads as before until that one write, and as after it.
uint32_t File::AddElement(uint32_t storage, std::u16string_view name, EntryType type) {
  // A damaged file is refused before anything is planned or written.
  CheckStructure();
  Addition add;
  add.storage = storage;
  add.name = name;
  add.type = type;
  PlaceNewEntry(add);
  RelinkSiblingTree(add);
  RefuseGrowingOverDamage();
  PlanNewSectors(add);

  // If any write throws before or during SwitchHeader, the members still describe the old file,
  // because only Adopt changes them.
  WriteNewSectors(add);
  RewriteChangedTableSectors(add);
  SwitchHeader(add);
  // The old directory sectors are saved before Adopt replaces m_dirSectors. They are freed only
  // after the header no longer names them.
  const std::vector<uint32_t> oldDirSectors = m_dirSectors;
  Adopt(add);
  FreeSectors(oldDirSectors);
  return add.id;
}

// A copy of the directory with the new entry in its first unused slot, or in a new directory
// sector when every slot is taken. The structure check has made sure that no storage holds an
// unused entry and that every other entry is held.
void File::PlaceNewEntry(Addition& add) const {
  // The work is done on a copy; m_directory changes only in Adopt.
  add.directory = m_directory;
  const uint32_t count = static_cast<uint32_t>(add.directory.size() / kEntrySize);
  uint32_t id = 0;
  while (id < count && add.directory[size_t{id} * kEntrySize + ent::kType] != kTypeUnused) ++id;
  // Every slot is taken, so a whole sector of unused entries is appended. id, equal to the old
  // count, is its first slot.
  if (id == count) {
    add.directory.resize(add.directory.size() + m_sectorSize);
    for (uint32_t i = 0; i < m_sectorSize / kEntrySize; ++i)
      PutUnusedEntry(std::span<uint8_t, kEntrySize>(&add.directory[(size_t{id} + i) * kEntrySize], kEntrySize));
  }
  const std::span<uint8_t, kEntrySize> entry(&add.directory[size_t{id} * kEntrySize], kEntrySize);
  PutEntry(entry, add.name, add.type);
  // A new stream holds no sectors yet.
  if (add.type == kTypeStream) StoreLE32(&entry[ent::kStart], kEndOfChain);
  add.id = id;
}

// The storage's sibling tree laid out again, balanced, with the new entry in name order.
void File::RelinkSiblingTree(Addition& add) const {
  // The children are copied, so the file's own list is untouched until Adopt.
  add.children = Children(add.storage);
  std::unordered_map<uint32_t, std::u16string> names;
  for (uint32_t child : add.children) names[child] = EntryName(child);
  // The new id's name comes from the addition, because EntryName reads m_directory, which does not
  // yet hold the new entry.
  names[add.id] = add.name;
  add.children.push_back(add.id);
  std::stable_sort(add.children.begin(), add.children.end(),
                   [&names](uint32_t a, uint32_t b) { return CompareNames(names.at(a), names.at(b)) < 0; });
  std::vector<TreeLinks> links;
  const uint32_t root = BuildSiblingTree(add.children, links);
  // Links and colours are written into the copy only; the storage's child field then points at the
  // new tree's root.
  const auto entryAt = [&add](uint32_t n) { return &add.directory[size_t{n} * kEntrySize]; };
  for (size_t i = 0; i < add.children.size(); ++i) {
    uint8_t* entry = entryAt(add.children[i]);
    StoreLE32(&entry[ent::kLeft], links[i].left);
    StoreLE32(&entry[ent::kRight], links[i].right);
    entry[ent::kColor] = links[i].color;
  }
  StoreLE32(&entryAt(add.storage)[ent::kChild], root);
}

// New sectors go after the file's end, where nothing may lead yet: a chain or a stream that did
// would read them.
void File::RefuseGrowingOverDamage() const {
  // A sector number at or past the file's end, up to the largest regular one, counts as leading
  // past the end; markers do not.
  const uint64_t first = m_fileSectors;
  const auto pastEnd = [first](uint32_t sector) { return sector >= first && sector <= kMaxRegSect; };
  // Checked here: every table entry, the mini stream's start, and each large stream's start. Small
  // streams start in the mini table, so their start fields name mini sectors and are not checked.
  bool leadsPastEnd = std::any_of(m_fat.begin(), m_fat.end(), pastEnd) || pastEnd(LoadLE32(Entry(0) + ent::kStart));
  for (const auto& [parent, children] : m_children)
    for (uint32_t child : children)
      leadsPastEnd = leadsPastEnd || (TypeOf(child) == kTypeStream && DeclaredSize(Entry(child)) >= kMiniStreamCutoff &&
                                      pastEnd(LoadLE32(Entry(child) + ent::kStart)));
  if (leadsPastEnd) Fail("the file leads to sectors past its end; cannot grow it");
}

// After the file's end: the new directory, then the table sectors and index sectors it needs; the
// table and its index grow until they cover themselves.
void File::PlanNewSectors(Addition& add) const {
  const uint32_t perSector = m_sectorSize / 4;
  const uint64_t first = m_fileSectors;
  const size_t dirCount = add.directory.size() / m_sectorSize;
  const size_t oldFatCount = m_fatSectors.size();
  const size_t oldDifatCount = m_difatSectors.size();
  size_t fatCount = oldFatCount;
  size_t difatCount = oldDifatCount;
  for (;;) {
    // Each added table or index sector moves the end, which may need more table sectors, so the
    // counts grow until they cover it. Take 512-byte sectors (128 entries each), one table sector,
    // 128 file sectors, a one-sector directory, and header slots that suffice. Then end = 129
    // needs 2 table sectors, end = 130 still needs 2, and the loop stops.
    add.end = first + dirCount + (fatCount - oldFatCount) + (difatCount - oldDifatCount);
    const size_t needFat = static_cast<size_t>(CeilDiv(add.end, perSector));
    const size_t needDifat =
        needFat > kHeaderDifatSlots ? static_cast<size_t>(CeilDiv(needFat - kHeaderDifatSlots, perSector - 1)) : 0;
    if (needFat <= fatCount && needDifat <= difatCount) break;
    fatCount = std::max(fatCount, needFat);
    difatCount = std::max(difatCount, needDifat);
  }
  if (add.end > kMaxRegSect) Fail("the file is too large to grow");
  if (difatCount > oldDifatCount && oldDifatCount != LoadLE32(&m_header[hdr::kDifatSectorCount]))
    Fail("the allocation index is damaged; cannot grow it");

  add.fat = m_fat;
  // The table grows to whole sectors, and the entries that are not new are free.
  add.fat.resize(fatCount * perSector, kFreeSect);
  add.fatSectors = m_fatSectors;
  add.difatSectors = m_difatSectors;
  uint32_t sector = static_cast<uint32_t>(first);
  // New sectors are laid out as directory, then table sectors, then index sectors, the same order
  // WriteNewSectors writes them in one block. Each directory sector chains to the next.
  for (size_t i = 0; i < dirCount; ++i, ++sector) {
    add.dirSectors.push_back(sector);
    add.fat[sector] = i + 1 < dirCount ? sector + 1 : kEndOfChain;
  }
  for (size_t i = oldFatCount; i < fatCount; ++i, ++sector) {
    add.fatSectors.push_back(sector);
    add.fat[sector] = kFatSect;
  }
  for (size_t i = oldDifatCount; i < difatCount; ++i, ++sector) {
    add.difatSectors.push_back(sector);
    add.fat[sector] = kDifSect;
  }
}

// 1. The new sectors, all after the end of what the old header describes.
void File::WriteNewSectors(const Addition& add) {
  // The whole new directory, old entries and new, comes first, so the block starts at
  // add.dirSectors.front() and continues with the new table and index sectors in one contiguous
  // write.
  std::vector<uint8_t> block(add.directory);
  for (size_t i = m_fatSectors.size(); i < add.fatSectors.size(); ++i) {
    const std::vector<uint8_t> bytes = FatSectorBytes(add.fat, i);
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  for (size_t i = m_difatSectors.size(); i < add.difatSectors.size(); ++i) {
    const std::vector<uint8_t> bytes = DifatSectorBytes(add.fatSectors, add.difatSectors, i);
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  WriteAt(SectorOffset(add.dirSectors.front()), block.data(), block.size());
  // This is flushed before any existing sector changes, so the header can never name sectors that
  // are not yet on disk.
  Flush();
}

// 2. Existing table sectors: only entries no chain uses change, so old readers see no change.
void File::RewriteChangedTableSectors(const Addition& add) {
  const uint32_t perSector = m_sectorSize / 4;
  for (size_t i = 0; i < m_fatSectors.size(); ++i) {
    const auto from = static_cast<std::ptrdiff_t>(i * perSector);
    // The old span of add.fat is compared with m_fat, so only table sectors that gained entries
    // are rewritten.
    if (!std::equal(add.fat.begin() + from, add.fat.begin() + from + perSector, m_fat.begin() + from)) {
      const std::vector<uint8_t> bytes = FatSectorBytes(add.fat, i);
      WriteAt(SectorOffset(add.fatSectors[i]), bytes.data(), bytes.size());
    }
  }
  for (size_t i = 0; i < m_difatSectors.size(); ++i) {
    const std::vector<uint8_t> bytes = DifatSectorBytes(add.fatSectors, add.difatSectors, i);
    // Each index sector is compared with what the old lists would give, not with what is on disk.
    if (bytes != DifatSectorBytes(m_fatSectors, m_difatSectors, i))
      WriteAt(SectorOffset(add.difatSectors[i]), bytes.data(), bytes.size());
  }
  Flush();
}

// 3. The header switches to the new directory and tables in one write.
void File::SwitchHeader(const Addition& add) {
  std::array<uint8_t, kHeaderSize> header = m_header;
  StoreLE32(&header[hdr::kFatSectorCount], static_cast<uint32_t>(add.fatSectors.size()));
  StoreLE32(&header[hdr::kFirstDirSector], add.dirSectors.front());
  if (m_version == 4) StoreLE32(&header[hdr::kDirSectorCount], static_cast<uint32_t>(add.dirSectors.size()));
  // The header slots take the first table sectors, and free fills the slots beyond them.
  for (uint32_t i = 0; i < kHeaderDifatSlots; ++i)
    StoreLE32(&header[hdr::kDifat + 4 * i], i < add.fatSectors.size() ? add.fatSectors[i] : kFreeSect);
  // The index start and count change only when index sectors were added; otherwise the old chain
  // stays as it was.
  if (add.difatSectors.size() > m_difatSectors.size()) {
    StoreLE32(&header[hdr::kFirstDifatSector], add.difatSectors.front());
    StoreLE32(&header[hdr::kDifatSectorCount], static_cast<uint32_t>(add.difatSectors.size()));
  }
  WriteAt(0, header.data(), header.size());
  Flush();
  // m_header changes only after the write and the flush succeed.
  m_header = header;
}

// The file as the new header describes it.
void File::Adopt(Addition& add) {
  m_fat = std::move(add.fat);
  m_fatSectors = std::move(add.fatSectors);
  m_difatSectors = std::move(add.difatSectors);
  m_dirSectors = std::move(add.dirSectors);
  m_directory = std::move(add.directory);
  m_fileSectors = std::max(m_fileSectors, add.end);
  m_fileSize = std::max(m_fileSize, SectorOffset(static_cast<uint32_t>(add.end)));
  m_children[add.storage] = std::move(add.children);
  // An index already built for the storage gains the new name. One not yet built will be built
  // from the new list of children.
  if (const auto index = m_childIndex.find(add.storage); index != m_childIndex.end())
    index->second.try_emplace(NameKey(add.name), add.id);
  // A new storage gets an empty list, so Children and FindChild work on it at once.
  if (add.type == kTypeStorage) m_children.try_emplace(add.id);
}

// 4. Sectors no chain uses any more are marked free; until this is written they are merely unused.
void File::FreeSectors(const std::vector<uint32_t>& sectors) {
  const uint32_t perSector = m_sectorSize / 4;
  std::vector<size_t> changed;
  // Sectors already free are skipped. Each table sector that changed is written once, after sort
  // and unique remove repeats.
  for (uint32_t sector : sectors) {
    if (m_fat[sector] == kFreeSect) continue;
    m_fat[sector] = kFreeSect;
    changed.push_back(sector / perSector);
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (const size_t i : changed) {
    const std::vector<uint8_t> bytes = FatSectorBytes(m_fat, i);
    WriteAt(SectorOffset(m_fatSectors[i]), bytes.data(), bytes.size());
  }
}

}  // namespace platform::cfb
