#include "document/CurveStorage.h"

#include "document/CKTDoc.h"
#include "document/StreamArchive.h"
#include "classlib/CArchive.h"

std::unique_ptr<platform::Storage> OpenCurveStorage(platform::Storage& root, std::u16string_view name) {
  std::unique_ptr<platform::Storage> storage = std::as_const(root).OpenStorage(name);
  // A root open for reading only gains nothing.
  if (!storage && root.Access() == platform::StorageAccess::ReadWrite) storage = root.CreateStorage(name);
  return storage;
}

bool ReadIndexStream(const platform::Storage& storage, std::vector<std::u16string>& names) {
  std::vector<std::u16string> read;
  CObjectStore store;
  if (!LoadStreamArchive(storage, u"TABLE000", store, [&read](CArchive& ar) { ar.ReadStrings(read); })) return false;
  names = std::move(read);
  return true;
}

std::vector<std::u16string> CurveStreamNames(const platform::Storage& storage) {
  std::vector<std::u16string> listed;
  if (!ReadIndexStream(storage, listed)) {
    // A damaged index loses nothing either: every element is tried.
    std::vector<uint32_t> types;
    ListStorageElements(storage, listed, types);
  }
  std::vector<std::u16string> names;
  std::unordered_set<std::u16string> seen;
  for (std::u16string& name : listed) {
    if (seen.insert(platform::FoldCase(name)).second) names.push_back(std::move(name));
  }
  return names;
}
