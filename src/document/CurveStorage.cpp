#include "document/CurveStorage.h"

#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "document/StreamArchive.h"

namespace {

constexpr std::u16string_view kCurveIndexName = u"TABLE000";

}  // namespace

std::unique_ptr<platform::Storage> OpenCurveStorage(platform::Storage& root, std::u16string_view name) {
  std::unique_ptr<platform::Storage> storage = std::as_const(root).OpenStorage(name);
  // A root open for reading only gains nothing.
  if (!storage && root.Access() == platform::StorageAccess::ReadWrite) storage = root.CreateStorage(name);
  return storage;
}

bool ReadIndexStream(const platform::Storage& storage, std::vector<std::u16string>& names, bool* whole) {
  std::vector<std::u16string> read;
  CObjectStore store;
  uint64_t unread = 0;
  const bool loaded = LoadStreamArchive(
      storage, kCurveIndexName, store, [&read](CArchive& ar) { ar.ReadStrings(read); }, nullptr, &unread);
  // A count lowered below the names the stream holds still lists the first of them rightly.
  if (!loaded && unread == 0) return false;
  names = std::move(read);
  if (whole != nullptr) *whole = loaded;
  return true;
}

CurveStreams CurveStreamNames(const platform::Storage& storage) {
  std::vector<std::u16string> elements;
  std::vector<uint32_t> types;
  ListStorageElements(storage, elements, types);
  std::unordered_set<std::u16string> streams;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (types[i] == static_cast<uint32_t>(platform::ElementType::Stream))
      streams.insert(platform::FoldCase(elements[i]));
  }
  CurveStreams result;
  std::vector<std::u16string>& names = result.names;
  std::unordered_set<std::u16string> seen;
  bool complete = false;
  ReadIndexStream(storage, names, &complete);
  std::erase_if(names, [&seen, &streams, &complete](const std::u16string& name) {
    const std::u16string folded = platform::FoldCase(name);
    if (!seen.insert(folded).second) return true;
    if (!streams.contains(folded)) complete = false;
    return false;
  });
  result.listed = names.size();
  if (complete) return result;
  // Without an index, or with a damaged one, every stream it does not list is tried too.
  seen.insert(platform::FoldCase(std::u16string(kCurveIndexName)));
  for (size_t i = 0; i < elements.size(); ++i) {
    if (types[i] != static_cast<uint32_t>(platform::ElementType::Stream)) continue;
    if (seen.insert(platform::FoldCase(elements[i])).second) names.push_back(std::move(elements[i]));
  }
  return result;
}
