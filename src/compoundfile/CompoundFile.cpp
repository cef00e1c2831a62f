/*
 * Storage and Stream are handles onto one cfb::File held by shared_ptr, so the open file lives as
 * long as any handle does. A Stream pairs the file with a StreamData shared among its clones and
 * keeps only its own position. A Storage is an entry id plus an access mode, and it hands out
 * child handles only when the requested access does not exceed its own. StgOpenStorageEx opens the
 * file, maps its CompoundFileError to a null result and returns the root entry, id 0.
 */
#include "compoundfile/CompoundFile.h"

#include "compoundfile/CfbFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace platform {

Stream::Stream(std::shared_ptr<cfb::File> file, std::shared_ptr<cfb::StreamData> data)
    : m_file(std::move(file)), m_data(std::move(data)) {}

Stream::~Stream() = default;

const std::u16string& Stream::Name() const { return m_data->name; }

uint64_t Stream::Stat() {
  // The size reported is the one found by resolving the chain; DeclaredSize returns the entry's
  // field without resolving.
  m_file->Resolve(*m_data);
  return m_data->size;
}

uint64_t Stream::DeclaredSize() const { return m_data->declaredSize; }

size_t Stream::Read(void* buffer, size_t count) {
  const size_t got = m_file->Read(*m_data, m_position, static_cast<uint8_t*>(buffer), count);
  // Advances only by what was read, so after a short read at the end the position sits just past
  // the last byte read.
  m_position += got;
  return got;
}

uint64_t Stream::Seek(int64_t offset, SeekOrigin origin) {
  const uint64_t base = origin == SeekOrigin::Set ? 0 : m_position;
  if (offset < 0) {
    // Negating in unsigned arithmetic handles the most negative offset without overflow; e.g. base
    // 10 and offset -4 give back 4 and position 6, while offset -11 throws.
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(offset);
    if (back > base) throw CompoundFileError("seek before the start of the stream");
    m_position = base - back;
  } else {
    // Positions past the stream's end are allowed; only wrapping past the largest uint64_t is
    // refused.
    if (static_cast<uint64_t>(offset) > std::numeric_limits<uint64_t>::max() - base)
      throw CompoundFileError("seek beyond the largest position");
    m_position = base + static_cast<uint64_t>(offset);
  }
  return m_position;
}

std::unique_ptr<Stream> Stream::Clone() const {
  // The clone shares the file and the StreamData, so a chain resolved by either is seen by both;
  // the position is copied and then moves independently.
  auto clone = std::make_unique<Stream>(m_file, m_data);
  clone->m_position = m_position;
  return clone;
}

Storage::Storage(std::shared_ptr<cfb::File> file, uint32_t entry, StorageAccess access)
    : m_file(std::move(file)), m_entry(entry), m_access(access) {}

Storage::~Storage() = default;

std::u16string Storage::Name() const { return m_file->EntryName(m_entry); }

std::optional<FileIdentity> Storage::Identity() const { return m_file->Identity(); }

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
  // A read-write child of a read-only storage is refused with null rather than an exception.
  if (access == StorageAccess::ReadWrite && m_access != StorageAccess::ReadWrite) return nullptr;
  const uint32_t id = m_file->FindChild(m_entry, name);
  // A name that exists with the other type also yields null.
  if (id == cfb::kNoStream || m_file->TypeOf(id) != cfb::kTypeStorage) return nullptr;
  return std::make_unique<Storage>(m_file, id, access);
}

std::unique_ptr<Stream> Storage::OpenChildStream(std::u16string_view name, StorageAccess access) const {
  if (access == StorageAccess::ReadWrite && m_access != StorageAccess::ReadWrite) return nullptr;
  const uint32_t id = m_file->FindChild(m_entry, name);
  if (id == cfb::kNoStream || m_file->TypeOf(id) != cfb::kTypeStream) return nullptr;
  return std::make_unique<Stream>(m_file, m_file->MakeStreamData(id));
}

std::unique_ptr<Storage> Storage::CreateStorage(std::u16string_view name) {
  // Duplicates are caught here by the format's name comparison, so AddElement is only reached with
  // a valid, unused name; its CompoundFileError still propagates to the caller.
  if (m_access != StorageAccess::ReadWrite || !cfb::IsValidName(name) ||
      m_file->FindChild(m_entry, name) != cfb::kNoStream)
    return nullptr;
  const uint32_t id = m_file->AddElement(m_entry, name, cfb::kTypeStorage);
  return std::make_unique<Storage>(m_file, id, StorageAccess::ReadWrite);
}

std::unique_ptr<Stream> Storage::CreateStream(std::u16string_view name) {
  if (m_access != StorageAccess::ReadWrite || !cfb::IsValidName(name) ||
      m_file->FindChild(m_entry, name) != cfb::kNoStream)
    return nullptr;
  const uint32_t id = m_file->AddElement(m_entry, name, cfb::kTypeStream);
  return std::make_unique<Stream>(m_file, m_file->MakeStreamData(id));
}

std::vector<StorageElement> Storage::EnumElements() const {
  std::vector<StorageElement> elements;
  for (uint32_t id : m_file->Children(m_entry))
    elements.push_back(
        {m_file->EntryName(id), m_file->TypeOf(id) == cfb::kTypeStorage ? ElementType::Storage : ElementType::Stream});
  return elements;
}

// Flushes the whole shared file, whichever storage the call is made on.
void Storage::Commit() { m_file->Flush(); }

bool StgIsStorageFile(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a special file, which the S_ISREG test then rejects.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  uint8_t signature[sizeof cfb::kSignature] = {};
  // Only the eight-byte signature is compared; a file shorter than that gives a short read and
  // false.
  const bool match = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                     ::pread(fd, signature, sizeof signature, 0) == ssize_t{sizeof signature} &&
                     std::equal(std::begin(signature), std::end(signature), std::begin(cfb::kSignature));
  ::close(fd);
  return match;
}

std::unique_ptr<Storage> StgOpenStorageEx(const std::filesystem::path& path, StorageAccess access, std::string* error) {
  try {
    auto file = std::make_shared<cfb::File>(path, access == StorageAccess::ReadWrite);
    return std::make_unique<Storage>(std::move(file), 0, access);
  } catch (const CompoundFileError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace platform
