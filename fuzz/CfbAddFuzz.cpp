// Fuzz target of the in-place addition to a compound file: the input is a whole file. Every
// element is read first; then, one opening each, an empty stream "Contents" and a storage "Weight"
// are added to the root and an empty stream "W1" to "Weight", as the converter adds them.
// After each opening, either the file is byte for byte as it was, or, opened anew, every stream
// that read before reads the same bytes, every storage is still there and the new element exists.
// An addition that throws or refuses must leave the file byte for byte as it was.

#include "compoundfile/CompoundFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::CompoundFileError;
using platform::ElementType;
using platform::Storage;
using platform::StorageAccess;

using ElementPath = std::vector<std::u16string>;

// A stream's length and the FNV-1a hash of its bytes; nothing for a stream that did not read, and
// a storage is marked by the largest length.
struct Element {
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const Element&) const = default;
};
constexpr uint64_t kStorageMark = UINT64_MAX;

using Snapshot = std::map<ElementPath, std::optional<Element>>;

std::optional<Element> ReadWhole(platform::Stream& stream) {
  try {
    Element element{0, 14695981039346656037ull};
    uint8_t buffer[4096];
    while (const size_t n = stream.Read(buffer, sizeof buffer)) {
      for (size_t i = 0; i < n; ++i) element.hash = (element.hash ^ buffer[i]) * 1099511628211ull;
      element.size += n;
    }
    return element;
  } catch (const CompoundFileError&) {
    return std::nullopt;
  }
}

void Walk(const Storage& storage, ElementPath& path, Snapshot& snapshot) {
  for (const auto& element : storage.EnumElements()) {
    path.push_back(element.name);
    // A name given twice in one storage keeps what the first of them read.
    if (snapshot.count(path) == 0) {
      if (element.type == ElementType::Storage) {
        snapshot[path] = Element{kStorageMark, 0};
        if (const auto child = storage.OpenStorage(element.name)) Walk(*child, path, snapshot);
      } else if (const auto stream = storage.OpenStream(element.name)) {
        snapshot[path] = ReadWhole(*stream);
      }
    }
    path.pop_back();
  }
}

std::optional<Snapshot> Take(const std::string& file) {
  const auto root = platform::StgOpenStorageEx(file, StorageAccess::Read);
  if (!root) return std::nullopt;
  Snapshot snapshot;
  ElementPath path;
  Walk(*root, path, snapshot);
  return snapshot;
}

std::string Bytes(int fd) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// One opening for writing that adds one element (through add, which says whether it did). The
// file is then either as it was or, opened anew, reads as before with the element added.
template <class Add>
void Opening(int fd, const std::string& file, const ElementPath& added, Add add) {
  const std::optional<Snapshot> before = Take(file);
  if (!before) return;
  const std::string bytes = Bytes(fd);
  bool done = false;
  {
    const auto root = platform::StgOpenStorageEx(file, StorageAccess::ReadWrite);
    if (!root) return;
    try {
      done = add(*root);
    } catch (const CompoundFileError&) {
      done = false;
    }
  }
  if (!done) {
    Check(Bytes(fd) == bytes);
    return;
  }
  const std::optional<Snapshot> after = Take(file);
  Check(after.has_value());
  for (const auto& [path, element] : *before) {
    if (!element) continue;
    const auto found = after->find(path);
    Check(found != after->end() && found->second == element);
  }
  Check(after->count(added) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("cfb-add-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::string file = "/proc/self/fd/" + std::to_string(fd);
    Opening(fd, file, {u"Contents"}, [](Storage& root) {
      const auto stream = root.CreateStream(u"Contents");
      return stream && stream->Stat() == 0;
    });
    Opening(fd, file, {u"Weight"}, [](Storage& root) { return root.CreateStorage(u"Weight") != nullptr; });
    Opening(fd, file, {u"Weight", u"W1"}, [](Storage& root) {
      const auto storage = root.OpenStorage(u"Weight", StorageAccess::ReadWrite);
      return storage && storage->CreateStream(u"W1") != nullptr;
    });
  }
  ::close(fd);
  return 0;
}
