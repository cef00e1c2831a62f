/*
 * Loads one record's old form from in-memory bytes under a chosen code page.
 */
#include "StylesTestSupport.h"

#include "classlib/ByteSource.h"
#include "classlib/CArchive.h"

namespace stylestest {

size_t Load(CObject& record, const std::vector<uint8_t>& bytes, unsigned codePage) {
  platform::MemoryByteSource source(bytes);
  CObjectStore store;
  CArchive ar(source, store);
  ar.SetCodePage(codePage);
  record.Serialize(ar);
  // Counts the bytes the record left unread by draining the archive.
  size_t left = 0;
  uint8_t byte = 0;
  while (ar.Read(&byte, 1) == 1) ++left;
  return left;
}

}  // namespace stylestest
