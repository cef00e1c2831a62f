/*
 * The parts base opens the native path before the archive is built over its source and store.
 */
#include "classlib/CFileArchive.h"

#include "system/Paths.h"

namespace platform::detail {

FileArchiveParts::FileArchiveParts(std::u16string_view path) : source(NativePath(path)) {}

}  // namespace platform::detail

CFileArchive::CFileArchive(std::u16string_view path, const CClassRegistry& classes)
    : FileArchiveParts(path), CArchive(source, store, nullptr, classes) {}
