#pragma once
// A loading archive over a plain file, with an object store of its own and no document: the old
// curve files, each of which holds one archive outside any compound file.
//
//   CFileArchive ar(path);        // throws std::system_error when the file does not open
//   curve.ReadOldFormat(ar);      // a CArchive like any other
//
// The file opens as FileByteSource opens it (read-only, share-exclusive, a regular file only, no
// symbolic link followed) and stays open and locked while the archive lives. Objects the archive
// makes belong to its store and live as long as it does.

#include <string_view>

#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"
#include "classlib/CClassRegistry.h"
#include "classlib/CObjectStore.h"

namespace platform::detail {

// What the archive reads from and keeps its objects in; a base, so that both exist before the
// archive is built over them.
struct FileArchiveParts {
  explicit FileArchiveParts(std::u16string_view path);
  FileByteSource source;
  CObjectStore store;
};

}  // namespace platform::detail

class CFileArchive : private platform::detail::FileArchiveParts, public CArchive {
 public:
  // The path as the program's text holds it (see NativePath).
  explicit CFileArchive(std::u16string_view path, const CClassRegistry& classes = PersistentClasses());
};
