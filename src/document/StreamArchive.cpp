#include "document/StreamArchive.h"

#include "classlib/StreamByteSource.h"

bool LoadArchive(platform::ByteSource& source, CObjectStore& store, const std::function<void(CArchive&)>& read) {
  try {
    CArchive ar(source, store);
    read(ar);
    ar.Close();
  } catch (...) {
    return false;
  }
  return true;
}

bool LoadStreamArchive(const platform::Storage& storage, std::u16string_view name, CObjectStore& store,
                       const std::function<void(CArchive&)>& read) {
  const std::unique_ptr<platform::Stream> stream = storage.OpenStream(name);
  if (!stream) return false;
  platform::StreamByteSource source(*stream);
  return LoadArchive(source, store, read);
}
