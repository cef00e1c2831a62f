#include "classlib/ByteSource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace platform {

MemoryByteSource::MemoryByteSource(std::span<const uint8_t> view) : m_data(view) {}

MemoryByteSource::MemoryByteSource(std::vector<uint8_t> owned) : m_owned(std::move(owned)), m_data(m_owned) {}

size_t MemoryByteSource::Read(void* buffer, size_t n) {
  const size_t count = std::min(n, m_data.size() - m_pos);
  if (count > 0) std::memcpy(buffer, m_data.data() + m_pos, count);
  m_pos += count;
  return count;
}

std::optional<uint64_t> MemoryByteSource::Remaining() const { return m_data.size() - m_pos; }

void MemoryByteSource::SeekBack(uint64_t n) {
  if (n > m_pos) throw std::out_of_range("seek before the start of the data");
  m_pos -= static_cast<size_t>(n);
}

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

FileByteSource::FileByteSource(const std::string& path) : m_path(path) {
  // Non-blocking, so that a FIFO or a device cannot hang the open; the flag goes once the file
  // is known to be a regular one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) ThrowErrno("cannot open " + path);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "cannot open " + path);
  }
  m_fd = fd;
}

FileByteSource::~FileByteSource() {
  if (m_fd >= 0) ::close(m_fd);
}

size_t FileByteSource::Read(void* buffer, size_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(m_fd, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("cannot read " + m_path);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::optional<uint64_t> FileByteSource::Remaining() const {
  struct stat st {};
  const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size > pos ? static_cast<uint64_t>(st.st_size - pos) : 0;
}

void FileByteSource::SeekBack(uint64_t n) {
  if (::lseek(m_fd, -static_cast<off_t>(n), SEEK_CUR) < 0) ThrowErrno("cannot seek in " + m_path);
}

}  // namespace platform
