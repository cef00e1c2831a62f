#pragma once
// The converter's options on its command line, as the main application writes them:
//   -SRC="source path" -DST="destination path" -HWND=XXXXXXXX -SEC=1
// An option is recognised only where an argument begins with its key, so a key inside a path is
// never taken for an option; its value is then read from the raw command line.

#include <cstdint>
#include <string>
#include <string_view>

#include "system/CommandLine.h"

// Where the first argument (after the program's path) that begins with the key starts in the raw
// command line; npos when there is none.
size_t FindCommandLineOption(const platform::CommandLine& line, std::u16string_view key);

// The text after the key, skipping the one character that follows it (the opening quote), up to
// the next double quote of the raw command line; empty without a closing quote or without the key.
std::u16string GetCommandLineOption(const platform::CommandLine& line, std::u16string_view key);

struct CommandLineOptions {
  std::u16string source;       // "-SRC="
  std::u16string destination;  // "-DST="
  uint32_t parentWindow = 0;   // "-HWND=": up to 8 hexadecimal digits; 0 when absent
  int32_t secured = 0;         // "-SEC=": the one digit after the key; 0 when absent
};

CommandLineOptions ParseCommandLineOptions(const platform::CommandLine& line);
