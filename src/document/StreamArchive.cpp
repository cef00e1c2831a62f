#include "document/StreamArchive.h"

#include <exception>

#include "archive/XMLValueText.h"
#include "classlib/StreamByteSource.h"
#include "system/Text.h"

uint64_t ReadWholeArchive(platform::ByteSource& source, CObjectStore& store, CObject* pDocument,
                          const std::function<void(CArchive&)>& read) {
  CArchive ar(source, store, pDocument);
  read(ar);
  ar.Close();
  return source.Remaining().value_or(0);
}

std::u16string UnreadBytesReason(uint64_t unread) {
  return u"its reading ended " + DecimalText(unread) + u" bytes before the stream's end";
}

std::u16string UnreadEndWhat(uint64_t unread, std::u16string_view stream) {
  return u"the last " + DecimalText(unread) + u" bytes of " + std::u16string(stream);
}

std::u16string UnreadEndReason() { return u"the stream is damaged: its reading ended before them"; }

bool LoadArchive(platform::ByteSource& source, CObjectStore& store, const std::function<void(CArchive&)>& read,
                 std::u16string* failure, uint64_t* unread) {
  if (unread != nullptr) *unread = 0;
  uint64_t left = 0;
  try {
    left = ReadWholeArchive(source, store, nullptr, read);
  } catch (const std::exception& error) {
    if (failure != nullptr) *failure = platform::Utf8ToUtf16(error.what());
    return false;
  } catch (...) {
    if (failure != nullptr) *failure = u"unknown error";
    return false;
  }
  if (left == 0) return true;
  if (failure != nullptr) *failure = UnreadBytesReason(left);
  if (unread != nullptr) *unread = left;
  return false;
}

bool LoadStreamArchive(const platform::Storage& storage, std::u16string_view name, CObjectStore& store,
                       const std::function<void(CArchive&)>& read, std::u16string* failure, uint64_t* unread) {
  if (unread != nullptr) *unread = 0;
  const std::unique_ptr<platform::Stream> stream = storage.OpenStream(name);
  if (!stream) return false;
  platform::StreamByteSource source(*stream);
  return LoadArchive(source, store, read, failure, unread);
}
