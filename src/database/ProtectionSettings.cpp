#include "database/ProtectionSettings.h"

#include <set>

#include "system/Settings.h"
#include "system/Text.h"

namespace {

constexpr std::u16string_view kSection = u"Protection";

constexpr int kTextPositionsEnd = 1020;  // the last word holds the CRC-32
constexpr int kPasswordPositions = 65;   // 64 characters and the 0 byte
constexpr int kValuePositions = 11;      // 10 digits and the 0 byte

struct Span {
  int first;
  int last;
};

// The first and last position of a text; false when a position lies outside the block's text
// part or two characters share a position.
bool TextSpan(const ProtectionSettings& s, int start, int stride, int count, Span& span) {
  std::set<long long> taken;
  for (int i = 0; i < count; ++i) {
    const long long pos = static_cast<long long>(start) + static_cast<long long>(i) * stride +
                          s.jitter[static_cast<std::size_t>(i) % s.jitter.size()];
    if (pos < 0 || pos >= kTextPositionsEnd || !taken.insert(pos).second) return false;
  }
  span = {static_cast<int>(*taken.begin()), static_cast<int>(*taken.rbegin())};
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ReadText(const platform::Profile& profile, std::u16string_view entry, const std::string& defaultValue) {
  return platform::Utf16ToUtf8(profile.GetString(kSection, entry, platform::Utf8ToUtf16(defaultValue)));
}

// "0,2,1,3": small non-negative numbers; anything else gives the default.
std::vector<int> ReadJitter(const platform::Profile& profile, const std::vector<int>& defaultValue) {
  const std::u16string text = profile.GetString(kSection, u"Jitter");
  if (text.empty()) return defaultValue;
  std::vector<int> jitter(1, 0);
  for (char16_t c : text) {
    if (c == u',') {
      jitter.push_back(0);
    } else if (c >= u'0' && c <= u'9' && jitter.back() < 100) {
      jitter.back() = jitter.back() * 10 + (c - u'0');
    } else {
      return defaultValue;
    }
  }
  return jitter;
}

ProtectionSettings LoadProtectionSettings() {
  const ProtectionSettings d = DefaultProtectionSettings();
  const platform::Profile profile(platform::kConverterProfile);
  ProtectionSettings s;
  s.holderKey = ReadText(profile, u"HolderKey", d.holderKey);
  s.blockKey = ReadText(profile, u"BlockKey", d.blockKey);
  s.checkConstant = profile.GetInt(kSection, u"CheckConstant", d.checkConstant);
  s.passwordStart = profile.GetInt(kSection, u"PasswordStart", d.passwordStart);
  s.block2PasswordStart = profile.GetInt(kSection, u"Block2PasswordStart", d.block2PasswordStart);
  s.valueStart = profile.GetInt(kSection, u"ValueStart", d.valueStart);
  s.passwordStride = profile.GetInt(kSection, u"PasswordStride", d.passwordStride);
  s.valueStride = profile.GetInt(kSection, u"ValueStride", d.valueStride);
  s.jitter = ReadJitter(profile, d.jitter);
  s.checkValueQuery = ReadText(profile, u"CheckValueQuery", d.checkValueQuery);
  s.setupStatement = ReadText(profile, u"SetupStatement", d.setupStatement);
  s.block1RecordStatement = ReadText(profile, u"Block1RecordStatement", d.block1RecordStatement);
  s.block1CheckQuery = ReadText(profile, u"Block1CheckQuery", d.block1CheckQuery);
  return s;
}

}  // namespace

ProtectionSettings DefaultProtectionSettings() {
  ProtectionSettings s;
  s.holderKey = "{6D3A1F52-8C47-4B9E-A2D5-17E0C93B4F68}";
  s.blockKey = "{B41E7C09-5A2D-4F86-9E3B-C82D06A7F145}";
  s.checkConstant = 0x51583344;
  s.passwordStart = 37;
  s.block2PasswordStart = 45;
  s.valueStart = 613;
  s.passwordStride = 6;
  s.valueStride = 9;
  s.jitter = {0, 2, 1, 3};
  s.checkValueQuery = "PRAGMA user_version;";
  s.setupStatement = "PRAGMA user_version = :1;";
  s.block1RecordStatement = "PRAGMA application_id = :1;";
  s.block1CheckQuery = "PRAGMA application_id;";
  return s;
}

const ProtectionSettings& CurrentProtectionSettings() {
  static const ProtectionSettings settings = ReadProtectionSettings();
  return settings;
}

ProtectionSettings ReadProtectionSettings() {
  ProtectionSettings loaded = LoadProtectionSettings();
  const ProtectionSettings defaults = DefaultProtectionSettings();
  if (!IsGuidText(loaded.holderKey)) loaded.holderKey = defaults.holderKey;
  if (!IsGuidText(loaded.blockKey)) loaded.blockKey = defaults.blockKey;
  if (loaded.checkConstant == 0) loaded.checkConstant = defaults.checkConstant;
  if (!ProtectionLayoutFits(loaded)) {
    loaded.passwordStart = defaults.passwordStart;
    loaded.block2PasswordStart = defaults.block2PasswordStart;
    loaded.valueStart = defaults.valueStart;
    loaded.passwordStride = defaults.passwordStride;
    loaded.valueStride = defaults.valueStride;
    loaded.jitter = defaults.jitter;
  }
  return loaded;
}

bool ProtectionLayoutFits(const ProtectionSettings& s) {
  if (s.jitter.empty()) return false;
  Span block1{};
  Span password{};
  Span value{};
  return TextSpan(s, s.passwordStart, s.passwordStride, kPasswordPositions, block1) &&
         TextSpan(s, s.block2PasswordStart, s.passwordStride, kPasswordPositions, password) &&
         TextSpan(s, s.valueStart, s.valueStride, kValuePositions, value) &&
         (password.last < value.first || value.last < password.first);
}

bool IsGuidText(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : HexValue(text[i]) < 0) return false;
  }
  return true;
}

SecretBytes GuidTextBytes(std::string_view text) {
  SecretBytes bytes;
  bytes.reserve(16);
  int high = -1;
  for (char c : text) {
    const int v = HexValue(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return bytes;
}

std::string WithNumber(std::string_view statement, int64_t number) {
  const std::string digits = std::to_string(number);
  std::string out;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (statement[i] == ':' && i + 1 < statement.size() && statement[i + 1] == '1') {
      out += digits;
      ++i;
    } else {
      out += statement[i];
    }
  }
  return out;
}
