#include "platform/CfbFile.h"

#include "platform/CompoundFile.h"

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

[[noreturn]] void FailErrno(const char* what) {
  Fail(std::string(what) + ": " + std::strerror(errno));
}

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

File::File(const std::filesystem::path& path, bool writable) : writable_(writable) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it changes nothing for a regular file.
  fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) FailErrno("cannot open the file");
  try {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) FailErrno("cannot examine the file");
    if (!S_ISREG(info.st_mode)) Fail("not a regular file");
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) Fail("the file is in use");
      FailErrno("cannot lock the file");
    }
    fileSize_ = static_cast<uint64_t>(info.st_size);

    if (ReadAt(0, header_.data(), header_.size()) != header_.size() ||
        !std::equal(std::begin(kSignature), std::end(kSignature), header_.begin()))
      Fail("not a compound file");
    version_ = LoadLE16(&header_[hdr::kMajorVersion]);
    if (version_ != 3 && version_ != 4) Fail("unknown compound-file version " + std::to_string(version_));
    if (LoadLE16(&header_[hdr::kByteOrder]) != 0xFFFE) Fail("bad byte-order mark");
    shift_ = LoadLE16(&header_[hdr::kSectorShift]);
    if (shift_ != 9 && shift_ != 12) Fail("bad sector size");
    sectorSize_ = uint32_t{1} << shift_;
    fileSectors_ = fileSize_ > sectorSize_ ? CeilDiv(fileSize_ - sectorSize_, sectorSize_) : 0;

    LoadAllocationTable();
    LoadDirectory();
    LoadMiniTable();
    CheckTree();
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

File::~File() { ::close(fd_); }

size_t File::ReadAt(uint64_t offset, uint8_t* out, size_t count) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("cannot read the file");
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void File::WriteAt(uint64_t offset, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("cannot write the file");
    }
    done += static_cast<size_t>(n);
  }
}

void File::Flush() {
  if (writable_ && ::fsync(fd_) != 0) FailErrno("cannot flush the file");
}

std::vector<uint8_t> File::ReadSector(uint32_t sector, uint8_t fill, const char* what) const {
  if (sector >= fileSectors_) Fail(std::string(what) + ": sector past the end of the file");
  std::vector<uint8_t> bytes(sectorSize_, fill);
  ReadAt(SectorOffset(sector), bytes.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> File::ReadRun(uint32_t first, size_t count, uint8_t fill) const {
  std::vector<uint8_t> bytes(count * sectorSize_);
  const size_t got = ReadAt(SectorOffset(first), bytes.data(), bytes.size());
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), fill);
  return bytes;
}

template <typename Take>
void File::ReadSectors(const std::vector<uint32_t>& sectors, uint8_t fill, Take take) const {
  const size_t most = std::max<size_t>(1, kRunBytes / sectorSize_);
  for (size_t i = 0; i < sectors.size();) {
    size_t count = 1;
    while (count < most && i + count < sectors.size() && sectors[i + count] == sectors[i] + count) ++count;
    const std::vector<uint8_t> bytes = ReadRun(sectors[i], count, fill);
    for (size_t k = 0; k < count; ++k) take(&bytes[k * sectorSize_]);
    i += count;
  }
}

std::vector<uint32_t> File::FollowChain(uint32_t start, uint64_t maxCount, const char* what) const {
  // A sector met twice means the chain loops: each is marked as it is met, and the marks are
  // cleared again before returning.
  if (inChain_.size() < fat_.size()) inChain_.resize(fat_.size());
  std::vector<uint32_t> chain;
  const char* fault = nullptr;
  for (uint32_t sector = start; sector != kEndOfChain && chain.size() < maxCount; sector = fat_[sector]) {
    if (sector > kMaxRegSect) fault = "chain holds a marker, not a sector";
    else if (sector >= fat_.size()) fault = "sector beyond the allocation table";
    else if (sector >= fileSectors_) fault = "sector past the end of the file";
    else if (inChain_[sector]) fault = "sector chain loops";
    if (fault) break;
    inChain_[sector] = true;
    chain.push_back(sector);
  }
  for (uint32_t sector : chain) inChain_[sector] = false;
  if (fault) Fail(std::string(what) + ": " + fault);
  return chain;
}

void File::LoadAllocationTable() {
  const uint32_t fatCount = LoadLE32(&header_[hdr::kFatSectorCount]);
  if (fatCount > fileSectors_) Fail("allocation table larger than the file");
  const uint32_t perSector = sectorSize_ / 4;

  fatSectors_.reserve(fatCount);
  for (uint32_t i = 0; i < std::min(fatCount, kHeaderDifatSlots); ++i)
    fatSectors_.push_back(LoadLE32(&header_[hdr::kDifat + 4 * i]));
  uint32_t next = LoadLE32(&header_[hdr::kFirstDifatSector]);
  std::vector<bool> seen;
  // The index's sectors usually follow one another: a run of as many as are still needed is read
  // at once, and its sectors are taken from it while the chain stays inside.
  std::vector<uint8_t> run;
  uint32_t runFirst = 0;
  size_t runCount = 0;
  while (fatSectors_.size() < fatCount) {
    if (next >= fileSectors_) Fail("allocation index ends early or leaves the file");
    seen.resize(fileSectors_);
    if (seen[next]) Fail("allocation index: sector chain loops");
    seen[next] = true;
    difatSectors_.push_back(next);
    if (next < runFirst || next - runFirst >= runCount) {
      const uint64_t needed = CeilDiv(fatCount - fatSectors_.size(), perSector - 1);
      runCount = static_cast<size_t>(std::min<uint64_t>({needed, fileSectors_ - next, kRunBytes / sectorSize_}));
      runFirst = next;
      run = ReadRun(runFirst, runCount, 0xFF);
    }
    const uint8_t* bytes = &run[size_t{next - runFirst} * sectorSize_];
    for (uint32_t i = 0; i + 1 < perSector && fatSectors_.size() < fatCount; ++i)
      fatSectors_.push_back(LoadLE32(&bytes[4 * i]));
    next = LoadLE32(&bytes[4 * (perSector - 1)]);
  }

  for (uint32_t sector : fatSectors_)
    if (sector >= fileSectors_) Fail("allocation table sector past the end of the file");
  fat_.reserve(size_t{fatCount} * perSector);
  ReadSectors(fatSectors_, 0xFF, [&](const uint8_t* bytes) {
    for (uint32_t i = 0; i < perSector; ++i) fat_.push_back(LoadLE32(&bytes[4 * i]));
  });
}

void File::LoadDirectory() {
  dirSectors_ = FollowChain(LoadLE32(&header_[hdr::kFirstDirSector]), fileSectors_, "directory");
  if (dirSectors_.empty()) Fail("no directory");
  directory_.reserve(dirSectors_.size() * sectorSize_);
  ReadSectors(dirSectors_, 0, [&](const uint8_t* bytes) { directory_.insert(directory_.end(), bytes, bytes + sectorSize_); });
  if (Entry(0)[ent::kType] != kTypeRoot) Fail("directory: first entry is not the root");
}

void File::LoadMiniTable() {
  const uint64_t count = std::min<uint64_t>(LoadLE32(&header_[hdr::kMiniFatSectorCount]), fileSectors_);
  const uint32_t first = LoadLE32(&header_[hdr::kFirstMiniFatSector]);
  if (count == 0 || first == kEndOfChain) return;
  ReadSectors(FollowChain(first, count, "mini allocation table"), 0xFF, [&](const uint8_t* bytes) {
    for (uint32_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(LoadLE32(&bytes[4 * i]));
  });
}

std::u16string File::EntryName(uint32_t id) const {
  const uint8_t* entry = Entry(id);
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
  return version_ == 3 ? LoadLE32(entry + ent::kSize) : LoadLE64(entry + ent::kSize);
}

void File::CheckTree() {
  const uint32_t count = static_cast<uint32_t>(directory_.size() / kEntrySize);
  std::vector<bool> reached(count);
  reached[0] = true;
  std::vector<uint32_t> storages{0};
  std::vector<uint32_t> path;
  while (!storages.empty()) {
    const uint32_t storage = storages.back();
    storages.pop_back();
    std::vector<uint32_t>& children = children_[storage];
    // In-order walk of the storage's sibling tree, checking each entry as it is first reached.
    uint32_t node = LoadLE32(Entry(storage) + ent::kChild);
    while (node != kNoStream || !path.empty()) {
      while (node != kNoStream) {
        if (node >= count) Fail("directory: entry number out of range");
        if (reached[node]) Fail("directory: entry reached twice");
        reached[node] = true;
        const uint8_t* entry = Entry(node);
        if (entry[ent::kType] != kTypeStorage && entry[ent::kType] != kTypeStream)
          Fail("directory: invalid entry type");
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

const std::vector<uint32_t>& File::Children(uint32_t storage) const { return children_.at(storage); }

uint32_t File::FindChild(uint32_t storage, std::u16string_view name) const {
  const std::vector<uint32_t>& children = Children(storage);
  auto [at, isNew] = childIndex_.try_emplace(storage);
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
  data->mini = id != 0 && data->declaredSize < kMiniStreamCutoff;
  return data;
}

void File::Resolve(StreamData& data) {
  if (data.resolved) return;
  const uint32_t start = LoadLE32(Entry(data.entry) + ent::kStart);
  if (data.declaredSize == 0) {
    data.resolved = true;
    return;
  }
  // The size is never trusted for an allocation: chains are bounded by the tables.
  if (!data.mini) {
    const uint64_t wanted = std::min<uint64_t>(CeilDiv(data.declaredSize, sectorSize_), fat_.size());
    data.sectors = FollowChain(start, wanted, "stream");
    uint64_t size = uint64_t{data.sectors.size()} << shift_;
    for (size_t i = 0; i < data.sectors.size(); ++i) {
      const uint64_t end = SectorOffset(data.sectors[i]) + sectorSize_;
      if (end > fileSize_) {  // the file's cut last sector
        size = (uint64_t{i} << shift_) + (sectorSize_ - (end - fileSize_));
        break;
      }
    }
    data.size = std::min(data.declaredSize, size);
    data.resolved = true;
    return;
  }

  if (!miniStream_) miniStream_ = MakeStreamData(0);
  Resolve(*miniStream_);
  const uint64_t wanted = std::min<uint64_t>(CeilDiv(data.declaredSize, kMiniSectorSize), miniFat_.size());
  if (inMiniChain_.size() < miniFat_.size()) inMiniChain_.resize(miniFat_.size());
  std::vector<uint32_t> sectors;
  const char* fault = nullptr;
  for (uint32_t sector = start; sector != kEndOfChain && sectors.size() < wanted; sector = miniFat_[sector]) {
    if (sector >= miniFat_.size()) fault = "stream: mini sector beyond the mini allocation table";
    else if (uint64_t{sector} * kMiniSectorSize >= miniStream_->size)
      fault = "stream: mini sector past the end of the mini stream";
    else if (inMiniChain_[sector]) fault = "stream: sector chain loops";
    if (fault) break;
    inMiniChain_[sector] = true;
    sectors.push_back(sector);
  }
  for (uint32_t sector : sectors) inMiniChain_[sector] = false;
  if (fault) Fail(fault);
  uint64_t size = sectors.size() * uint64_t{kMiniSectorSize};
  for (size_t i = 0; i < sectors.size(); ++i) {
    const uint64_t end = (uint64_t{sectors[i]} + 1) * kMiniSectorSize;
    if (end > miniStream_->size) {
      size = i * uint64_t{kMiniSectorSize} + (kMiniSectorSize - (end - miniStream_->size));
      break;
    }
  }
  data.sectors = std::move(sectors);
  data.size = std::min(data.declaredSize, size);
  data.resolved = true;
}

size_t File::Read(StreamData& data, uint64_t position, uint8_t* out, size_t count) {
  Resolve(data);
  if (position >= data.size) return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, data.size - position));
  if (data.mini) return ReadMini(data, position, out, count);
  size_t done = 0;
  while (done < count) {
    const uint64_t at = position + done;
    size_t index = static_cast<size_t>(at >> shift_);
    const uint32_t first = data.sectors[index];
    const size_t within = static_cast<size_t>(at & (sectorSize_ - 1));
    // One read over the run of consecutive sectors the request covers.
    size_t run = sectorSize_ - within;
    while (run < count - done && index + 1 < data.sectors.size() &&
           data.sectors[index + 1] == data.sectors[index] + 1) {
      run += sectorSize_;
      ++index;
    }
    const size_t want = std::min(run, count - done);
    const size_t got = ReadAt(SectorOffset(first) + within, out + done, want);
    done += got;
    if (got < want) break;
  }
  return done;
}

size_t File::ReadMini(StreamData& data, uint64_t position, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const uint64_t at = position + done;
    const uint64_t within = at % kMiniSectorSize;
    const uint64_t inMiniStream = uint64_t{data.sectors[at / kMiniSectorSize]} * kMiniSectorSize + within;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize - within, count - done));
    const size_t got = Read(*miniStream_, inMiniStream, out + done, want);
    done += got;
    if (got < want) break;
  }
  return done;
}

std::vector<uint8_t> File::FatSectorBytes(const std::vector<uint32_t>& fat, size_t index) const {
  const size_t perSector = sectorSize_ / 4;
  std::vector<uint8_t> bytes(sectorSize_);
  for (size_t i = 0; i < perSector; ++i) StoreLE32(&bytes[4 * i], fat[index * perSector + i]);
  return bytes;
}

std::vector<uint8_t> File::DifatSectorBytes(const std::vector<uint32_t>& fatSectors,
                                            const std::vector<uint32_t>& difatSectors,
                                            size_t index) const {
  const size_t perSector = sectorSize_ / 4 - 1;
  std::vector<uint8_t> bytes(sectorSize_);
  for (size_t i = 0; i < perSector; ++i) {
    const size_t slot = kHeaderDifatSlots + index * perSector + i;
    StoreLE32(&bytes[4 * i], slot < fatSectors.size() ? fatSectors[slot] : kFreeSect);
  }
  StoreLE32(&bytes[4 * perSector], index + 1 < difatSectors.size() ? difatSectors[index + 1] : kEndOfChain);
  return bytes;
}

void File::CheckStructure() const {
  CheckTreeForChange();
  const auto refuse = [](const std::string& why) { Fail("damaged structure: " + why); };
  const uint64_t whole = WholeSectors();
  std::vector<bool> taken(fat_.size());
  const auto take = [&](uint32_t sector, const char* what) {
    if (sector > kMaxRegSect) refuse(std::string(what) + ": chain holds a marker, not a sector");
    if (sector >= fat_.size()) refuse(std::string(what) + ": sector beyond the allocation table");
    if (sector >= whole) refuse(std::string(what) + ": sector not wholly inside the file");
    if (taken[sector]) refuse(std::string(what) + ": sector used twice");
    taken[sector] = true;
  };
  // Followed to its end-of-chain marker, however long; a loop meets a sector already taken.
  const auto chain = [&](uint32_t start, uint64_t needed, const char* what) {
    uint64_t length = 0;
    for (uint32_t sector = start; sector != kEndOfChain; sector = fat_[sector]) {
      take(sector, what);
      ++length;
    }
    if (length < needed) refuse(std::string(what) + ": chain shorter than its size");
    return length;
  };

  for (uint32_t sector : fatSectors_) {
    take(sector, "allocation table");
    if (fat_[sector] != kFatSect) refuse("allocation table: sector not marked as a table sector");
  }
  if (difatSectors_.size() != LoadLE32(&header_[hdr::kDifatSectorCount]))
    refuse("allocation index: count differs from its chain");
  for (uint32_t sector : difatSectors_) take(sector, "allocation index");
  const uint32_t indexEnd =
      difatSectors_.empty()
          ? LoadLE32(&header_[hdr::kFirstDifatSector])
          : LoadLE32(&ReadSector(difatSectors_.back(), 0xFF, "allocation index")[sectorSize_ - 4]);
  if (indexEnd != kEndOfChain && indexEnd != kFreeSect) refuse("allocation index: chain does not end");

  chain(LoadLE32(&header_[hdr::kFirstDirSector]), dirSectors_.size(), "directory");
  const uint32_t miniTableCount = LoadLE32(&header_[hdr::kMiniFatSectorCount]);
  const uint32_t miniTableStart = LoadLE32(&header_[hdr::kFirstMiniFatSector]);
  if (miniTableCount == 0) {
    if (miniTableStart != kEndOfChain && miniTableStart != kFreeSect)
      refuse("mini allocation table: chain without a count");
  } else if (chain(miniTableStart, miniTableCount, "mini allocation table") != miniTableCount) {
    refuse("mini allocation table: chain longer than its count");
  }
  const uint64_t miniStreamSize = DeclaredSize(Entry(0));
  if (miniStreamSize > 0) chain(LoadLE32(Entry(0) + ent::kStart), CeilDiv(miniStreamSize, sectorSize_), "mini stream");

  std::vector<bool> miniTaken(miniFat_.size());
  for (const auto& [storage, children] : children_) {
    std::vector<std::u16string> names;
    for (uint32_t id : children) names.push_back(EntryName(id));
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return CompareNames(a, b) < 0; });
    if (std::adjacent_find(names.begin(), names.end(), [](const auto& a, const auto& b) {
          return CompareNames(a, b) == 0;
        }) != names.end())
      refuse("directory: two elements of one storage share a name");

    for (uint32_t id : children) {
      const uint64_t size = DeclaredSize(Entry(id));
      if (TypeOf(id) != kTypeStream || size == 0) continue;
      const uint32_t start = LoadLE32(Entry(id) + ent::kStart);
      if (size >= kMiniStreamCutoff) {
        chain(start, CeilDiv(size, sectorSize_), "stream");
        continue;
      }
      uint64_t length = 0;
      for (uint32_t sector = start; sector != kEndOfChain; sector = miniFat_[sector]) {
        if (sector >= miniFat_.size()) refuse("stream: mini sector beyond the mini allocation table");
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
  std::vector<bool> reached(directory_.size() / kEntrySize);
  reached[0] = true;
  for (const auto& [storage, children] : children_) {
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
  CheckStructure();
  Addition add;
  add.storage = storage;
  add.name = name;
  add.type = type;
  PlaceNewEntry(add);
  RelinkSiblingTree(add);
  RefuseGrowingOverDamage();
  PlanNewSectors(add);

  WriteNewSectors(add);
  RewriteChangedTableSectors(add);
  SwitchHeader(add);
  const std::vector<uint32_t> oldDirSectors = dirSectors_;
  Adopt(add);
  FreeSectors(oldDirSectors);
  return add.id;
}

// A copy of the directory with the new entry in its first unused slot, or in a new directory
// sector when every slot is taken.
void File::PlaceNewEntry(Addition& add) const {
  add.directory = directory_;
  const uint32_t count = static_cast<uint32_t>(add.directory.size() / kEntrySize);
  std::vector<bool> reached(count);
  reached[0] = true;
  for (const auto& [parent, children] : children_)
    for (uint32_t child : children) reached[child] = true;
  uint32_t id = 0;
  while (id < count && (reached[id] || add.directory[size_t{id} * kEntrySize + ent::kType] != kTypeUnused)) ++id;
  if (id == count) {
    add.directory.resize(add.directory.size() + sectorSize_);
    for (uint32_t i = 0; i < sectorSize_ / kEntrySize; ++i)
      PutUnusedEntry(std::span<uint8_t, kEntrySize>(&add.directory[(size_t{id} + i) * kEntrySize], kEntrySize));
  }
  const std::span<uint8_t, kEntrySize> entry(&add.directory[size_t{id} * kEntrySize], kEntrySize);
  PutEntry(entry, add.name, add.type);
  if (add.type == kTypeStream) StoreLE32(&entry[ent::kStart], kEndOfChain);
  add.id = id;
}

// The storage's sibling tree laid out again, balanced, with the new entry in name order.
void File::RelinkSiblingTree(Addition& add) const {
  add.children = Children(add.storage);
  std::unordered_map<uint32_t, std::u16string> names;
  for (uint32_t child : add.children) names[child] = EntryName(child);
  names[add.id] = add.name;
  add.children.push_back(add.id);
  std::stable_sort(add.children.begin(), add.children.end(), [&names](uint32_t a, uint32_t b) {
    return CompareNames(names.at(a), names.at(b)) < 0;
  });
  std::vector<TreeLinks> links;
  const uint32_t root = BuildSiblingTree(add.children, links);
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
  const uint64_t first = fileSectors_;
  const auto pastEnd = [first](uint32_t sector) { return sector >= first && sector <= kMaxRegSect; };
  bool leadsPastEnd = std::any_of(fat_.begin(), fat_.end(), pastEnd) || pastEnd(LoadLE32(Entry(0) + ent::kStart));
  for (const auto& [parent, children] : children_)
    for (uint32_t child : children)
      leadsPastEnd = leadsPastEnd || (TypeOf(child) == kTypeStream && DeclaredSize(Entry(child)) >= kMiniStreamCutoff &&
                                      pastEnd(LoadLE32(Entry(child) + ent::kStart)));
  if (leadsPastEnd) Fail("the file leads to sectors past its end; cannot grow it");
}

// After the file's end: the new directory, then the table sectors and index sectors it needs; the
// table and its index grow until they cover themselves.
void File::PlanNewSectors(Addition& add) const {
  const uint32_t perSector = sectorSize_ / 4;
  const uint64_t first = fileSectors_;
  const size_t dirCount = add.directory.size() / sectorSize_;
  const size_t oldFatCount = fatSectors_.size();
  const size_t oldDifatCount = difatSectors_.size();
  size_t fatCount = oldFatCount;
  size_t difatCount = oldDifatCount;
  for (;;) {
    add.end = first + dirCount + (fatCount - oldFatCount) + (difatCount - oldDifatCount);
    const size_t needFat = static_cast<size_t>(CeilDiv(add.end, perSector));
    const size_t needDifat =
        needFat > kHeaderDifatSlots ? static_cast<size_t>(CeilDiv(needFat - kHeaderDifatSlots, perSector - 1)) : 0;
    if (needFat <= fatCount && needDifat <= difatCount) break;
    fatCount = std::max(fatCount, needFat);
    difatCount = std::max(difatCount, needDifat);
  }
  if (add.end > kMaxRegSect) Fail("the file is too large to grow");
  if (difatCount > oldDifatCount && oldDifatCount != LoadLE32(&header_[hdr::kDifatSectorCount]))
    Fail("the allocation index is damaged; cannot grow it");

  add.fat = fat_;
  add.fat.resize(fatCount * perSector, kFreeSect);
  add.fatSectors = fatSectors_;
  add.difatSectors = difatSectors_;
  uint32_t sector = static_cast<uint32_t>(first);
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
  std::vector<uint8_t> block(add.directory);
  for (size_t i = fatSectors_.size(); i < add.fatSectors.size(); ++i) {
    const std::vector<uint8_t> bytes = FatSectorBytes(add.fat, i);
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  for (size_t i = difatSectors_.size(); i < add.difatSectors.size(); ++i) {
    const std::vector<uint8_t> bytes = DifatSectorBytes(add.fatSectors, add.difatSectors, i);
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  WriteAt(SectorOffset(add.dirSectors.front()), block.data(), block.size());
  Flush();
}

// 2. Existing table sectors: only entries no chain uses change, so old readers see no change.
void File::RewriteChangedTableSectors(const Addition& add) {
  const uint32_t perSector = sectorSize_ / 4;
  for (size_t i = 0; i < fatSectors_.size(); ++i) {
    const auto from = static_cast<std::ptrdiff_t>(i * perSector);
    if (!std::equal(add.fat.begin() + from, add.fat.begin() + from + perSector, fat_.begin() + from)) {
      const std::vector<uint8_t> bytes = FatSectorBytes(add.fat, i);
      WriteAt(SectorOffset(add.fatSectors[i]), bytes.data(), bytes.size());
    }
  }
  for (size_t i = 0; i < difatSectors_.size(); ++i) {
    const std::vector<uint8_t> bytes = DifatSectorBytes(add.fatSectors, add.difatSectors, i);
    if (bytes != DifatSectorBytes(fatSectors_, difatSectors_, i))
      WriteAt(SectorOffset(add.difatSectors[i]), bytes.data(), bytes.size());
  }
  Flush();
}

// 3. The header switches to the new directory and tables in one write.
void File::SwitchHeader(const Addition& add) {
  std::array<uint8_t, kHeaderSize> header = header_;
  StoreLE32(&header[hdr::kFatSectorCount], static_cast<uint32_t>(add.fatSectors.size()));
  StoreLE32(&header[hdr::kFirstDirSector], add.dirSectors.front());
  if (version_ == 4) StoreLE32(&header[hdr::kDirSectorCount], static_cast<uint32_t>(add.dirSectors.size()));
  for (uint32_t i = 0; i < kHeaderDifatSlots; ++i)
    StoreLE32(&header[hdr::kDifat + 4 * i], i < add.fatSectors.size() ? add.fatSectors[i] : kFreeSect);
  if (add.difatSectors.size() > difatSectors_.size()) {
    StoreLE32(&header[hdr::kFirstDifatSector], add.difatSectors.front());
    StoreLE32(&header[hdr::kDifatSectorCount], static_cast<uint32_t>(add.difatSectors.size()));
  }
  WriteAt(0, header.data(), header.size());
  Flush();
  header_ = header;
}

// The file as the new header describes it.
void File::Adopt(Addition& add) {
  fat_ = std::move(add.fat);
  fatSectors_ = std::move(add.fatSectors);
  difatSectors_ = std::move(add.difatSectors);
  dirSectors_ = std::move(add.dirSectors);
  directory_ = std::move(add.directory);
  fileSectors_ = std::max(fileSectors_, add.end);
  fileSize_ = std::max(fileSize_, SectorOffset(static_cast<uint32_t>(add.end)));
  children_[add.storage] = std::move(add.children);
  if (const auto index = childIndex_.find(add.storage); index != childIndex_.end())
    index->second.try_emplace(NameKey(add.name), add.id);
  if (add.type == kTypeStorage) {
    children_.try_emplace(add.id);
    childIndex_.erase(add.id);
  }
}

// 4. Sectors no chain uses any more are marked free; until this is written they are merely unused.
void File::FreeSectors(const std::vector<uint32_t>& sectors) {
  const uint32_t perSector = sectorSize_ / 4;
  const std::vector<uint32_t> before = fat_;
  for (uint32_t sector : sectors) fat_[sector] = kFreeSect;
  for (size_t i = 0; i < fatSectors_.size(); ++i) {
    const auto from = static_cast<std::ptrdiff_t>(i * perSector);
    if (!std::equal(fat_.begin() + from, fat_.begin() + from + perSector, before.begin() + from)) {
      const std::vector<uint8_t> bytes = FatSectorBytes(fat_, i);
      WriteAt(SectorOffset(fatSectors_[i]), bytes.data(), bytes.size());
    }
  }
}

}  // namespace platform::cfb
