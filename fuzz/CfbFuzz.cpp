// Fuzz target of the compound-file reader: the input is a whole file. It is opened, every
// storage walked, every stream read whole and in pieces through a second cursor; then the file
// is opened for writing and an empty stream and storage are added, and everything read again.

#include "compoundfile/CompoundFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::CompoundFileError;
using platform::ElementType;
using platform::SeekOrigin;
using platform::Storage;
using platform::StorageAccess;

void ReadStream(platform::Stream& stream) {
  const uint64_t size = stream.Stat();
  std::vector<char> buffer(4096);
  uint64_t total = 0;
  while (const size_t n = stream.Read(buffer.data(), buffer.size())) total += n;
  if (total != size) __builtin_trap();
  const auto clone = stream.Clone();
  clone->Seek(static_cast<int64_t>(size / 2), SeekOrigin::Set);
  clone->Read(buffer.data(), 100);
  clone->Seek(-1, SeekOrigin::Current);
  clone->Read(buffer.data(), 1);
}

void Walk(const Storage& storage) {
  for (const auto& element : storage.EnumElements()) {
    if (element.type == ElementType::Storage) {
      if (const auto child = storage.OpenStorage(element.name)) Walk(*child);
    } else if (const auto stream = storage.OpenStream(element.name)) {
      try {
        ReadStream(*stream);
      } catch (const CompoundFileError&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("cfb-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    platform::StgIsStorageFile(path);
    if (const auto root = platform::StgOpenStorageEx(path, StorageAccess::Read)) Walk(*root);
    if (const auto root = platform::StgOpenStorageEx(path, StorageAccess::ReadWrite)) {
      try {
        root->CreateStream(u"Contents");
        if (const auto storage = root->CreateStorage(u"RefCurve")) storage->CreateStream(u"W1");
      } catch (const CompoundFileError&) {
      }
      Walk(*root);
    }
  }
  ::close(fd);
  return 0;
}
