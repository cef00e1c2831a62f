#include "document/StreamArchive.h"

#include <exception>

#include "classlib/StreamByteSource.h"
#include "system/Text.h"

bool LoadArchive(platform::ByteSource& source, CObjectStore& store, const std::function<void(CArchive&)>& read,
                 std::u16string* failure) {
  try {
    CArchive ar(source, store);
    read(ar);
    ar.Close();
  } catch (const std::exception& error) {
    if (failure != nullptr) *failure = platform::Utf8ToUtf16(error.what());
    return false;
  } catch (...) {
    if (failure != nullptr) *failure = u"unknown error";
    return false;
  }
  return true;
}

bool LoadStreamArchive(const platform::Storage& storage, std::u16string_view name, CObjectStore& store,
                       const std::function<void(CArchive&)>& read, std::u16string* failure) {
  const std::unique_ptr<platform::Stream> stream = storage.OpenStream(name);
  if (!stream) return false;
  platform::StreamByteSource source(*stream);
  return LoadArchive(source, store, read, failure);
}
