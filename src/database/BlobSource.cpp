#include "database/BlobSource.h"

#include <sqlite3.h>

#include "database/SqlException.h"
#include "system/File.h"

uint64_t FileBlobSource::Size() {
  const int64_t size = m_file.Size();
  if (size < 0) throw SqlException(SQLITE_IOERR, kUnreadableBlobFile);
  return static_cast<uint64_t>(size);
}

void FileBlobSource::ReadAt(uint64_t offset, uint8_t* out, size_t size) {
  if (m_file.ReadAt(offset, out, size) != static_cast<int64_t>(size)) {
    throw SqlException(SQLITE_IOERR, kUnreadableBlobFile);
  }
}
