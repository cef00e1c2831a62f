/*
 * Checks that ParseCommandLineOptions takes the source, destination, parent window and secured
 * value from a raw command line built from an argument list. One table of cases, each giving the
 * arguments after the program path and the four values expected, runs through a single loop. The
 * cases pin down edge behaviour: quoted and unquoted values, the first occurrence of a key
 * winning, -SEC= reading one character, -HWND= reading up to eight hex digits, case-sensitive
 * keys, and keys that sit inside quoted paths. A second test checks that the program path is not
 * read for options.
 */
#include "app/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <vector>

#include "system/Text.h"

namespace {

// One table row; each of the four values is compared against the parsed options.
struct Case {
  const char* name;
  std::vector<std::u16string> arguments;  // after the program's path
  std::u16string source;
  std::u16string destination;
  // Expected parentWindow, the number read from the hex digits: "-HWND=00A1B2C3" gives 0x00A1B2C3
  // and "-HWND=1234567890" stops after eight digits at 0x12345678.
  uint32_t window;
  // Expected secured: the value of the single digit after -SEC=, or 0 when there is none, so
  // "-SEC=12" gives 1.
  int32_t secured;
};

TEST(CommandLineOptions, TakesValuesFromTheRawCommandLine) {
  const Case cases[] = {
      {"all four, paths with blanks",
       {u"-SRC=\"/data/a b.qxw\"", u"-DST=\"/out/a b.qx3\"", u"-HWND=00A1B2C3", u"-SEC=1"},
       u"/data/a b.qxw",
       u"/out/a b.qx3",
       0x00A1B2C3,
       1},
      {"nothing", {}, u"", u"", 0, 0},
      {"unquoted value loses its first character and runs to the next quote",
       {u"-SRC=/data/a.qxw", u"-DST=\"/out/b.qx3\""},
       u"data/a.qxw -DST=",
       u"/out/b.qx3",
       0,
       0},
      {"unquoted value without a quote after it", {u"-HWND=0000ABCD", u"-SRC=/data/a.qxw"}, u"", u"", 0xABCD, 0},
      {"first occurrence counts", {u"-SRC=\"/a.qxw\"", u"-SRC=\"/b.qxw\"", u"-SEC=1", u"-SEC=0"}, u"/a.qxw", u"", 0, 1},
      {"empty quoted value", {u"-SRC=\"\"", u"-DST=\"/b.qx3\""}, u"", u"/b.qx3", 0, 0},
      {"key at the very end", {u"-DST=\"/b.qx3\"", u"-SRC="}, u"", u"/b.qx3", 0, 0},
      {"-SEC= at the very end", {u"-SEC="}, u"", u"", 0, 0},
      {"-SEC= takes one character only", {u"-SEC=12"}, u"", u"", 0, 1},
      {"-SEC= takes any digit", {u"-SEC=5"}, u"", u"", 0, 5},
      {"-SEC= with the last digit", {u"-SEC=9"}, u"", u"", 0, 9},
      {"-SEC= with a non-digit", {u"-SEC=x"}, u"", u"", 0, 0},
      {"-SEC= with a blank after it", {u"-SEC=", u"1"}, u"", u"", 0, 0},
      {"-HWND= with four digits and a blank", {u"-HWND=ABCD", u"-SEC=1"}, u"", u"", 0xABCD, 1},
      {"-HWND= reads eight characters at most", {u"-HWND=1234567890"}, u"", u"", 0x12345678, 0},
      {"-HWND= in lower case digits", {u"-HWND=00abcdef"}, u"", u"", 0x00ABCDEF, 0},
      {"-HWND= without digits", {u"-HWND=G1"}, u"", u"", 0, 0},
      {"-HWND= at the very end", {u"-HWND="}, u"", u"", 0, 0},
      {"keys are case-sensitive", {u"-src=\"/a.qxw\"", u"-hwnd=00000001", u"-sec=1"}, u"", u"", 0, 0},
      {"keys inside paths are not options",
       {u"-SRC=\"/data/x -SEC=1 -HWND=DEADBEEF/a.qxw\"", u"-DST=\"/out/-SEC=1.qx3\""},
       u"/data/x -SEC=1 -HWND=DEADBEEF/a.qxw",
       u"/out/-SEC=1.qx3",
       0,
       0},
      {"a path holding -SEC=1 before the real option",
       {u"-SRC=\"/data/-SEC=1/a.qxw\"", u"-DST=\"/o/a.qx3\"", u"-HWND=0000BEEF", u"-SEC=0"},
       u"/data/-SEC=1/a.qxw",
       u"/o/a.qx3",
       0xBEEF,
       0},
      {"-DST= inside the source path", {u"-SRC=\"/d/x -DST=/y.qx3\""}, u"/d/x -DST=/y.qx3", u"", 0, 0},
      {"an argument that only contains the key", {u"x-SEC=1", u"a-SRC=\"/a.qxw\""}, u"", u"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with the same program path so that its arguments follow it, as on a real
    // command line.
    std::vector<std::u16string> arguments = {u"/opt/qx/ConvertQxwToQZ3"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandLineOptions options = ParseCommandLineOptions(platform::CommandLine(arguments));
    EXPECT_EQ(platform::Utf16ToUtf8(options.source), platform::Utf16ToUtf8(c.source));
    EXPECT_EQ(platform::Utf16ToUtf8(options.destination), platform::Utf16ToUtf8(c.destination));
    EXPECT_EQ(options.parentWindow, c.window);
    EXPECT_EQ(options.secured, c.secured);
  }
}

TEST(CommandLineOptions, ProgramPathIsNotAnOption) {
  // The program path holds "-SEC=1", yet secured stays 0 while the quoted source after it is still
  // read.
  const platform::CommandLine line(std::vector<std::u16string>{u"-SEC=1/ConvertQxwToQZ3", u"-SRC=\"/a.qxw\""});
  const CommandLineOptions options = ParseCommandLineOptions(line);
  EXPECT_EQ(options.secured, 0);
  EXPECT_EQ(platform::Utf16ToUtf8(options.source), "/a.qxw");
}

}  // namespace
