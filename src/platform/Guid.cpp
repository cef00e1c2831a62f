#include "platform/Guid.h"

#include "platform/Text.h"

namespace platform {
namespace {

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
    if (i == 2) text.push_back(u'-');
    AppendHex(text, data4[i], 2);
  }
  text.push_back(u'}');
  return text;
}

}  // namespace platform
