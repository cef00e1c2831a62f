#include "platform/CompoundFile.h"

#include "platform/CfbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace platform {

Stream::Stream(std::shared_ptr<cfb::File> file, std::shared_ptr<cfb::StreamData> data)
    : file_(std::move(file)), data_(std::move(data)) {}

Stream::~Stream() = default;

const std::u16string& Stream::Name() const { return data_->name; }

uint64_t Stream::Stat() {
  file_->Resolve(*data_);
  return data_->size;
}

size_t Stream::Read(void* buffer, size_t count) {
  const size_t got = file_->Read(*data_, position_, static_cast<uint8_t*>(buffer), count);
  position_ += got;
  return got;
}

uint64_t Stream::Seek(int64_t offset, SeekOrigin origin) {
  const uint64_t base = origin == SeekOrigin::Set ? 0 : position_;
  if (offset < 0) {
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(offset);
    if (back > base) throw CompoundFileError("seek before the start of the stream");
    position_ = base - back;
  } else {
    if (static_cast<uint64_t>(offset) > std::numeric_limits<uint64_t>::max() - base)
      throw CompoundFileError("seek beyond the largest position");
    position_ = base + static_cast<uint64_t>(offset);
  }
  return position_;
}

std::unique_ptr<Stream> Stream::Clone() const {
  auto clone = std::make_unique<Stream>(file_, data_);
  clone->position_ = position_;
  return clone;
}

Storage::Storage(std::shared_ptr<cfb::File> file, uint32_t entry, StorageAccess access)
    : file_(std::move(file)), entry_(entry), access_(access) {}

Storage::~Storage() = default;

std::u16string Storage::Name() const { return file_->EntryName(entry_); }

std::unique_ptr<Storage> Storage::OpenStorage(std::u16string_view name) const {
  return OpenChildStorage(name, StorageAccess::Read);
}

std::unique_ptr<Stream> Storage::OpenStream(std::u16string_view name) const {
  return OpenChildStream(name, StorageAccess::Read);
}

std::unique_ptr<Storage> Storage::OpenStorage(std::u16string_view name, StorageAccess access) {
  return OpenChildStorage(name, access);
}

std::unique_ptr<Stream> Storage::OpenStream(std::u16string_view name, StorageAccess access) {
  return OpenChildStream(name, access);
}

std::unique_ptr<Storage> Storage::OpenChildStorage(std::u16string_view name, StorageAccess access) const {
  if (access == StorageAccess::ReadWrite && access_ != StorageAccess::ReadWrite) return nullptr;
  const uint32_t id = file_->FindChild(entry_, name);
  if (id == cfb::kNoStream || file_->TypeOf(id) != cfb::kTypeStorage) return nullptr;
  return std::make_unique<Storage>(file_, id, access);
}

std::unique_ptr<Stream> Storage::OpenChildStream(std::u16string_view name, StorageAccess access) const {
  if (access == StorageAccess::ReadWrite && access_ != StorageAccess::ReadWrite) return nullptr;
  const uint32_t id = file_->FindChild(entry_, name);
  if (id == cfb::kNoStream || file_->TypeOf(id) != cfb::kTypeStream) return nullptr;
  return std::make_unique<Stream>(file_, file_->MakeStreamData(id));
}

std::unique_ptr<Storage> Storage::CreateStorage(std::u16string_view name) {
  if (access_ != StorageAccess::ReadWrite || !cfb::IsValidName(name) ||
      file_->FindChild(entry_, name) != cfb::kNoStream)
    return nullptr;
  const uint32_t id = file_->AddElement(entry_, name, cfb::kTypeStorage);
  return std::make_unique<Storage>(file_, id, StorageAccess::ReadWrite);
}

std::unique_ptr<Stream> Storage::CreateStream(std::u16string_view name) {
  if (access_ != StorageAccess::ReadWrite || !cfb::IsValidName(name) ||
      file_->FindChild(entry_, name) != cfb::kNoStream)
    return nullptr;
  const uint32_t id = file_->AddElement(entry_, name, cfb::kTypeStream);
  return std::make_unique<Stream>(file_, file_->MakeStreamData(id));
}

std::vector<StorageElement> Storage::EnumElements() const {
  std::vector<StorageElement> elements;
  for (uint32_t id : file_->Children(entry_))
    elements.push_back({file_->EntryName(id),
                        file_->TypeOf(id) == cfb::kTypeStorage ? ElementType::Storage : ElementType::Stream});
  return elements;
}

void Storage::Commit() { file_->Flush(); }

bool StgIsStorageFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  uint8_t signature[sizeof cfb::kSignature] = {};
  const bool match = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                     ::pread(fd, signature, sizeof signature, 0) == ssize_t{sizeof signature} &&
                     std::equal(std::begin(signature), std::end(signature), std::begin(cfb::kSignature));
  ::close(fd);
  return match;
}

std::unique_ptr<Storage> StgOpenStorageEx(const std::filesystem::path& path, StorageAccess access,
                                          std::string* error) {
  try {
    auto file = std::make_shared<cfb::File>(path, access == StorageAccess::ReadWrite);
    return std::make_unique<Storage>(std::move(file), 0, access);
  } catch (const CompoundFileError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace platform
