#include "app/CommandLineOptions.h"

#include <algorithm>

#include "system/ConverterInterface.h"

namespace {

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

size_t FindCommandLineOption(const platform::CommandLine& line, std::u16string_view key) {
  const auto& arguments = line.Arguments();
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (std::u16string_view(arguments[i]).starts_with(key)) return line.ArgumentStart(i);
  }
  return std::u16string::npos;
}

std::u16string GetCommandLineOption(const platform::CommandLine& line, std::u16string_view key) {
  const size_t at = FindCommandLineOption(line, key);
  if (at == std::u16string::npos) return {};
  const std::u16string& raw = line.Raw();
  const size_t begin = at + key.size() + 1;
  if (begin >= raw.size()) return {};
  const size_t quote = raw.find(u'"', begin);
  if (quote == std::u16string::npos) return {};
  return raw.substr(begin, quote - begin);
}

CommandLineOptions ParseCommandLineOptions(const platform::CommandLine& line) {
  CommandLineOptions options;
  options.source = GetCommandLineOption(line, platform::kSourceOption);
  options.destination = GetCommandLineOption(line, platform::kDestinationOption);

  const std::u16string& raw = line.Raw();
  constexpr std::u16string_view kWindowKey = platform::kParentWindowOption;
  if (size_t at = FindCommandLineOption(line, kWindowKey); at != std::u16string::npos) {
    const size_t begin = at + kWindowKey.size();
    const size_t end = std::min(raw.size(), begin + 8);
    for (size_t i = begin; i < end && HexDigitValue(raw[i]) >= 0; ++i)
      options.parentWindow = options.parentWindow << 4 | static_cast<uint32_t>(HexDigitValue(raw[i]));
  }

  constexpr std::u16string_view kSecuredKey = platform::kSecuredOption;
  if (size_t at = FindCommandLineOption(line, kSecuredKey); at != std::u16string::npos) {
    const size_t i = at + kSecuredKey.size();
    if (i < raw.size() && raw[i] >= u'0' && raw[i] <= u'9') options.secured = raw[i] - u'0';
  }
  return options;
}
