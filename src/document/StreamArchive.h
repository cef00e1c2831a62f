#pragma once
// Reading an object that ends with its stream (or any byte source) through one loading archive.
// A read that stops before the stream's end has misread a damaged count or length on the way:
// every reader of such an object learns it here, as the bytes it left unread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "compoundfile/CompoundFile.h"

// Runs read over an archive on the source (its objects going to the store, the document pointer
// pDocument) and closes the archive; the bytes of the source that the read left unread. The
// reader's errors pass on.
uint64_t ReadWholeArchive(platform::ByteSource& source, CObjectStore& store, CObject* pDocument,
                          const std::function<void(CArchive&)>& read);

// Why a read that left bytes unread is not trusted: "its reading ended 37 bytes before the
// stream's end".
std::u16string UnreadBytesReason(uint64_t unread);

// A read that keeps what it read names the end of its stream it left unread: what is left out ("the
// last 70 bytes of <stream>"), and why.
std::u16string UnreadEndWhat(uint64_t unread, std::u16string_view stream);
std::u16string UnreadEndReason();

// For readers whose failures end only their own part of the load: ReadWholeArchive without a
// document, false, whatever the error, when read fails or leaves bytes unread (what it read stays,
// for the caller to drop), with the error's text or UnreadBytesReason in *failure. *unread gets
// the bytes a read that ran to its end left unread (0 when it failed).
bool LoadArchive(platform::ByteSource& source, CObjectStore& store, const std::function<void(CArchive&)>& read,
                 std::u16string* failure = nullptr, uint64_t* unread = nullptr);

// The same over the stream of that name of the storage; false also when there is no such stream
// (*failure then stays empty).
bool LoadStreamArchive(const platform::Storage& storage, std::u16string_view name, CObjectStore& store,
                       const std::function<void(CArchive&)>& read, std::u16string* failure = nullptr,
                       uint64_t* unread = nullptr);
