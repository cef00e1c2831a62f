/*
 * Makes GUIDs and writes them as text. NewGuid calls whatever generator sits in the function-local
 * static behind Generator. That is the random version-4 maker until a ScopedGuidGenerator swaps in
 * its own and puts the old one back when it ends. GuidToText reads the fields through the
 * little-endian accessors, so the text shows Data1 to Data3 as numbers, not in byte order.
 */
#include "system/Guid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "system/Text.h"

namespace platform {
namespace {

// Fills the bytes from the kernel's random source (getrandom, else /dev/urandom).
void FillRandom(uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::getrandom(out + done, size - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // Any error but an interruption gives up on getrandom; the bytes already got are kept, and
      // /dev/urandom fills only the rest.
      break;
    }
  }
  if (done == size) return;
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "no random source");
  while (done < size) {
    const ssize_t got = ::read(fd, out + done, size - done);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      // End of file from the random device carries no errno of its own, so it is reported as EIO.
      const int error = got == 0 ? EIO : errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "no random source");
    }
  }
  ::close(fd);
}

Guid RandomGuid() {
  Guid guid;
  FillRandom(guid.bytes.data(), guid.bytes.size());
  // Version 4 in the high bits of Data3 (little-endian: byte 7), the standard variant in Data4[0].
  guid.bytes[7] = static_cast<uint8_t>((guid.bytes[7] & 0x0F) | 0x40);
  // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF and 0x00 becomes 0x80.
  guid.bytes[8] = static_cast<uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
  return guid;
}

std::function<Guid()>& Generator() {
  static std::function<Guid()> generator = RandomGuid;
  return generator;
}

void AppendHex(std::u16string& out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace

std::u16string GuidToText(const Guid& guid) {
  std::u16string text = u"{";
  AppendHex(text, guid.Data1(), 8);
  text.push_back(u'-');
  AppendHex(text, guid.Data2(), 4);
  text.push_back(u'-');
  AppendHex(text, guid.Data3(), 4);
  text.push_back(u'-');
  const uint8_t* data4 = guid.Data4();
  for (int i = 0; i < 8; ++i) {
    // The hyphen falls after the second byte of Data4, giving two bytes and then six.
    if (i == 2) text.push_back(u'-');
    AppendHex(text, data4[i], 2);
  }
  text.push_back(u'}');
  return text;
}

Guid NewGuid() { return Generator()(); }

ScopedGuidGenerator::ScopedGuidGenerator(std::function<Guid()> generator)
    : m_previous(std::exchange(Generator(), std::move(generator))) {}

ScopedGuidGenerator::~ScopedGuidGenerator() { Generator() = std::move(m_previous); }

}  // namespace platform
