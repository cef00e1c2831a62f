#pragma once
// Reading a stream of the old document (or any byte source) whole through one loading archive,
// for the readers whose failures end only their own part of the load.

#include <functional>
#include <string>
#include <string_view>

#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "compoundfile/CompoundFile.h"

// Runs read over an archive on the source, its objects going to the store; false, whatever the
// error, when read fails (what it read before stays), with the error's text in *failure.
bool LoadArchive(platform::ByteSource& source, CObjectStore& store, const std::function<void(CArchive&)>& read,
                 std::u16string* failure = nullptr);

// The same over the stream of that name of the storage; false also when there is no such stream
// (*failure then stays empty).
bool LoadStreamArchive(const platform::Storage& storage, std::u16string_view name, CObjectStore& store,
                       const std::function<void(CArchive&)>& read, std::u16string* failure = nullptr);
