#include "lib/CfbWriter.h"

#include "compoundfile/CfbFormat.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

using namespace platform::cfb;
using platform::StoreLE16;
using platform::StoreLE32;
using platform::StoreLE64;

struct CfbWriter::Node {
  std::u16string name;
  bool storage = true;
  std::vector<std::unique_ptr<Node>> children;  // kept in the format's name order
  uint64_t size = 0;
  std::string bytes;
  Filler fill;
};

namespace {

uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find(u'/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::u16string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

uint64_t CfbLayout::FatEntryOffset(uint32_t sector) const {
  const uint32_t perSector = sectorSize / 4;
  return SectorOffset(fatSectors.at(sector / perSector)) + 4 * (sector % perSector);
}

uint64_t CfbLayout::MiniFatEntryOffset(uint32_t miniSector) const {
  const uint32_t perSector = sectorSize / 4;
  return SectorOffset(firstMiniFatSector + miniSector / perSector) + 4 * (miniSector % perSector);
}

uint64_t CfbLayout::EntryOffset(uint32_t id) const {
  const uint32_t perSector = sectorSize / kEntrySize;
  return SectorOffset(firstDirSector + id / perSector) + kEntrySize * (id % perSector);
}

CfbWriter::CfbWriter(unsigned version) : m_version(version), m_root(std::make_unique<Node>()) {
  if (version != 3 && version != 4) throw std::invalid_argument("compound-file version 3 or 4");
  m_root->name = u"Root Entry";
}

CfbWriter::~CfbWriter() = default;

CfbWriter::Node& CfbWriter::StorageAt(std::u16string_view path) {
  Node* node = m_root.get();
  for (std::u16string_view name : SplitPath(path)) {
    auto& children = node->children;
    auto at = std::lower_bound(children.begin(), children.end(), name, [](const auto& child, std::u16string_view n) {
      return CompareNames(child->name, n) < 0;
    });
    if (at == children.end() || CompareNames((*at)->name, name) != 0) {
      if (!IsValidName(name)) throw std::invalid_argument("invalid element name");
      auto child = std::make_unique<Node>();
      child->name = name;
      at = children.insert(at, std::move(child));
    }
    if (!(*at)->storage) throw std::invalid_argument("a stream is in the way of a storage path");
    node = at->get();
  }
  return *node;
}

void CfbWriter::AddStorage(std::u16string_view path) { StorageAt(path); }

void CfbWriter::AddStream(std::u16string_view path, std::string bytes) {
  const uint64_t size = bytes.size();
  auto data = std::make_shared<std::string>(std::move(bytes));
  AddStream(path, size,
            [data](uint64_t offset, char* out, size_t count) { std::copy_n(data->data() + offset, count, out); });
}

void CfbWriter::AddStream(std::u16string_view path, uint64_t size, Filler fill) {
  const size_t slash = path.rfind(u'/');
  Node& parent = StorageAt(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash));
  const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (!IsValidName(name)) throw std::invalid_argument("invalid element name");
  if (m_version == 3 && size > 0xFFFFFFFFu) throw std::invalid_argument("version 3 streams stay under 4 GB");
  auto& children = parent.children;
  const auto at =
      std::lower_bound(children.begin(), children.end(), name,
                       [](const auto& child, std::u16string_view n) { return CompareNames(child->name, n) < 0; });
  if (at != children.end() && CompareNames((*at)->name, name) == 0) throw std::invalid_argument("element exists");
  auto stream = std::make_unique<Node>();
  stream->name = name;
  stream->storage = false;
  stream->size = size;
  stream->fill = std::move(fill);
  children.insert(at, std::move(stream));
}

struct CfbWriter::Plan {
  struct Entry {
    const Node* node;
    std::u16string path;
    uint32_t start = kEndOfChain;
    uint32_t child = kNoStream;
    TreeLinks links;
  };
  CfbLayout layout;
  std::vector<Entry> entries;
  std::vector<uint32_t> regular;  // entry ids of the streams in regular sectors, in order
  std::vector<uint32_t> mini;     // entry ids of the streams in the mini stream, in order
  uint64_t miniStreamSize = 0;
  uint32_t totalSectors = 0;
  std::vector<uint32_t> fat;
  std::vector<uint32_t> miniFat;
};

CfbWriter::Plan CfbWriter::MakePlan() const {
  Plan plan;
  CfbLayout& layout = plan.layout;
  layout.sectorSize = m_version == 3 ? 512 : 4096;
  const uint32_t ss = layout.sectorSize;
  const uint32_t perSector = ss / 4;

  // Entry ids: depth-first, children in name order; then each storage's sibling tree.
  std::vector<std::pair<const Node*, std::u16string>> pending{{m_root.get(), u""}};
  std::vector<uint32_t> storageIds;
  while (!pending.empty()) {
    auto [node, path] = pending.back();
    pending.pop_back();
    layout.entryIds[path] = static_cast<uint32_t>(plan.entries.size());
    plan.entries.push_back({node, path, kEndOfChain, kNoStream, {}});
    if (node->storage) storageIds.push_back(static_cast<uint32_t>(plan.entries.size() - 1));
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      pending.emplace_back(it->get(), path.empty() ? (*it)->name : path + u"/" + (*it)->name);
  }
  for (uint32_t id : storageIds) {
    const Plan::Entry& storage = plan.entries[id];
    std::vector<uint32_t> ids;
    for (const auto& child : storage.node->children)
      ids.push_back(layout.entryIds.at(storage.path.empty() ? child->name : storage.path + u"/" + child->name));
    std::vector<TreeLinks> links;
    plan.entries[id].child = BuildSiblingTree(ids, links);
    for (size_t i = 0; i < ids.size(); ++i) plan.entries[ids[i]].links = links[i];
  }

  // Sectors in file order; the allocation table is filled as they are placed.
  uint32_t next = 0;
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // first sector, count: chained runs
  const auto placeDirectory = [&] {
    layout.dirSectorCount = static_cast<uint32_t>(CeilDiv(uint64_t{plan.entries.size()} * kEntrySize, ss));
    layout.firstDirSector = next;
    runs.emplace_back(next, layout.dirSectorCount);
    next += layout.dirSectorCount;
  };
  if (m_directoryFirst) placeDirectory();
  for (uint32_t id = 1; id < plan.entries.size(); ++id) {
    const Node* node = plan.entries[id].node;
    if (node->storage || node->size == 0) continue;
    if (node->size < kMiniStreamCutoff) {
      plan.mini.push_back(id);
      continue;
    }
    plan.regular.push_back(id);
    const uint32_t count = static_cast<uint32_t>(CeilDiv(node->size, ss));
    plan.entries[id].start = next;
    runs.emplace_back(next, count);
    next += count;
  }
  uint32_t miniNext = 0;
  std::vector<std::pair<uint32_t, uint32_t>> miniRuns;
  for (uint32_t id : plan.mini) {
    const uint32_t count = static_cast<uint32_t>(CeilDiv(plan.entries[id].node->size, kMiniSectorSize));
    plan.entries[id].start = miniNext;
    miniRuns.emplace_back(miniNext, count);
    miniNext += count;
  }
  plan.miniStreamSize = uint64_t{miniNext} * kMiniSectorSize;
  layout.miniStreamStart = kEndOfChain;
  layout.firstMiniFatSector = kEndOfChain;
  if (miniNext > 0) {
    const uint32_t count = static_cast<uint32_t>(CeilDiv(plan.miniStreamSize, ss));
    layout.miniStreamStart = next;
    runs.emplace_back(next, count);
    next += count;
    layout.miniFatSectorCount = static_cast<uint32_t>(CeilDiv(miniNext, perSector));
    layout.firstMiniFatSector = next;
    runs.emplace_back(next, layout.miniFatSectorCount);
    next += layout.miniFatSectorCount;
  }
  plan.entries[0].start = layout.miniStreamStart;
  if (!m_directoryFirst) placeDirectory();

  uint32_t fatCount = 0;
  uint32_t difatCount = 0;
  for (;;) {
    const uint64_t total = uint64_t{next} + fatCount + difatCount;
    const uint32_t needFat = static_cast<uint32_t>(CeilDiv(total, perSector));
    const uint32_t needDifat =
        needFat > kHeaderDifatSlots ? static_cast<uint32_t>(CeilDiv(needFat - kHeaderDifatSlots, perSector - 1)) : 0;
    if (needFat <= fatCount && needDifat <= difatCount) break;
    fatCount = std::max(fatCount, needFat);
    difatCount = std::max(difatCount, needDifat);
  }
  plan.fat.assign(size_t{fatCount} * perSector, kFreeSect);
  for (const auto& [first, count] : runs)
    for (uint32_t i = 0; i < count; ++i) plan.fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
  for (uint32_t i = 0; i < fatCount; ++i, ++next) {
    layout.fatSectors.push_back(next);
    plan.fat[next] = kFatSect;
  }
  for (uint32_t i = 0; i < difatCount; ++i, ++next) {
    layout.difatSectors.push_back(next);
    plan.fat[next] = kDifSect;
  }
  plan.totalSectors = next;

  plan.miniFat.assign(size_t{layout.miniFatSectorCount} * perSector, kFreeSect);
  for (const auto& [first, count] : miniRuns)
    for (uint32_t i = 0; i < count; ++i) plan.miniFat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
  for (const Plan::Entry& entry : plan.entries)
    if (!entry.node->storage && entry.node->size > 0) layout.startSectors[entry.path] = entry.start;
  return plan;
}

CfbLayout CfbWriter::Layout() const { return MakePlan().layout; }

void CfbWriter::Emit(const std::function<void(const char*, size_t)>& sink) const {
  const Plan plan = MakePlan();
  const CfbLayout& layout = plan.layout;
  const uint32_t ss = layout.sectorSize;
  const uint32_t perSector = ss / 4;
  const std::vector<char> zeros(ss, 0);
  uint64_t written = 0;
  const auto put = [&](const void* data, size_t count) {
    sink(static_cast<const char*>(data), count);
    written += count;
  };
  const auto padTo = [&](uint64_t multiple) {
    while (written % multiple != 0) put(zeros.data(), std::min<uint64_t>(zeros.size(), multiple - written % multiple));
  };
  const auto putWords = [&](const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i) StoreLE32(&bytes[4 * i], words[i]);
    put(bytes.data(), bytes.size());
  };
  const auto putStream = [&](const Node& node) {
    std::vector<char> buffer(std::min<uint64_t>(node.size, 1 << 20));
    for (uint64_t at = 0; at < node.size;) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), node.size - at));
      node.fill(at, buffer.data(), count);
      put(buffer.data(), count);
      at += count;
    }
  };

  std::vector<uint8_t> header(kHeaderSize, 0);
  std::copy(std::begin(kSignature), std::end(kSignature), header.begin());
  StoreLE16(&header[hdr::kMinorVersion], 0x3E);
  StoreLE16(&header[hdr::kMajorVersion], static_cast<uint16_t>(m_version));
  StoreLE16(&header[hdr::kByteOrder], 0xFFFE);
  StoreLE16(&header[hdr::kSectorShift], m_version == 3 ? 9 : 12);
  StoreLE16(&header[hdr::kMiniSectorShift], 6);
  StoreLE32(&header[hdr::kDirSectorCount], m_version == 3 ? 0 : layout.dirSectorCount);
  StoreLE32(&header[hdr::kFatSectorCount], static_cast<uint32_t>(layout.fatSectors.size()));
  StoreLE32(&header[hdr::kFirstDirSector], layout.firstDirSector);
  StoreLE32(&header[hdr::kMiniCutoff], kMiniStreamCutoff);
  StoreLE32(&header[hdr::kFirstMiniFatSector], layout.firstMiniFatSector);
  StoreLE32(&header[hdr::kMiniFatSectorCount], layout.miniFatSectorCount);
  StoreLE32(&header[hdr::kFirstDifatSector], layout.difatSectors.empty() ? kEndOfChain : layout.difatSectors[0]);
  StoreLE32(&header[hdr::kDifatSectorCount], static_cast<uint32_t>(layout.difatSectors.size()));
  for (uint32_t i = 0; i < kHeaderDifatSlots; ++i)
    StoreLE32(&header[hdr::kDifat + 4 * i], i < layout.fatSectors.size() ? layout.fatSectors[i] : kFreeSect);
  put(header.data(), header.size());
  padTo(ss);

  const auto putDirectory = [&] {
    std::vector<uint8_t> directory(size_t{layout.dirSectorCount} * ss);
    for (uint32_t id = 0; id < layout.dirSectorCount * (ss / kEntrySize); ++id) {
      const std::span<uint8_t, kEntrySize> entry(&directory[size_t{id} * kEntrySize], kEntrySize);
      if (id >= plan.entries.size()) {
        PutUnusedEntry(entry);
        continue;
      }
      const Plan::Entry& e = plan.entries[id];
      PutEntry(entry, e.node->name, id == 0 ? kTypeRoot : e.node->storage ? kTypeStorage : kTypeStream);
      StoreLE32(&entry[ent::kLeft], e.links.left);
      StoreLE32(&entry[ent::kRight], e.links.right);
      entry[ent::kColor] = e.links.color;
      StoreLE32(&entry[ent::kChild], e.child);
      if (id == 0) {
        StoreLE32(&entry[ent::kStart], e.start);
        StoreLE64(&entry[ent::kSize], plan.miniStreamSize);
      } else if (!e.node->storage) {
        StoreLE32(&entry[ent::kStart], e.start);
        StoreLE64(&entry[ent::kSize], e.node->size);
      }
    }
    put(directory.data(), directory.size());
  };
  if (m_directoryFirst) putDirectory();

  for (uint32_t id : plan.regular) {
    putStream(*plan.entries[id].node);
    padTo(ss);
  }
  for (uint32_t id : plan.mini) {
    putStream(*plan.entries[id].node);
    padTo(kMiniSectorSize);
  }
  padTo(ss);
  putWords(plan.miniFat);

  if (!m_directoryFirst) putDirectory();
  putWords(plan.fat);

  for (size_t i = 0; i < layout.difatSectors.size(); ++i) {
    std::vector<uint32_t> words(perSector, kFreeSect);
    for (uint32_t k = 0; k + 1 < perSector; ++k) {
      const size_t slot = kHeaderDifatSlots + i * (perSector - 1) + k;
      if (slot < layout.fatSectors.size()) words[k] = layout.fatSectors[slot];
    }
    words[perSector - 1] = i + 1 < layout.difatSectors.size() ? layout.difatSectors[i + 1] : kEndOfChain;
    putWords(words);
  }
}

std::string CfbWriter::Build() const {
  std::string out;
  Emit([&out](const char* data, size_t count) { out.append(data, count); });
  return out;
}

void CfbWriter::Write(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  Emit([&out](const char* data, size_t count) { out.write(data, static_cast<std::streamsize>(count)); });
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}
