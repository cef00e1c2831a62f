// Lists and extracts the streams of a compound file.
//   cfbtool list FILE        one line per stream: its path ("/" between storage names), a tab,
//                            its size in bytes
//   cfbtool cat FILE PATH    the stream's bytes on standard output
// A damaged file gives a one-line error on standard error and exit status 1. Names come from the
// file: they are printed escaped as qxconvert prints them (a control character as \033, the
// backslash doubled), so that a damaged file cannot drive the terminal; such a name is typed back
// in the shell's $'...' form.

#include "compoundfile/CompoundFile.h"
#include "host/VisibleText.h"
#include "system/Text.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using host::Visible;
using platform::Storage;

void List(const Storage& storage, const std::string& prefix) {
  for (const auto& element : storage.EnumElements()) {
    const std::string path = prefix + platform::Utf16ToUtf8(element.name);
    if (element.type == platform::ElementType::Storage) {
      List(*storage.OpenStorage(element.name), path + "/");
    } else {
      const auto stream = storage.OpenStream(element.name);
      std::cout << Visible(path) << '\t' << stream->Stat() << '\n';
    }
  }
}

int Cat(const Storage& root, const std::string& path) {
  std::unique_ptr<Storage> child;
  const Storage* storage = &root;
  size_t begin = 0;
  for (size_t slash; (slash = path.find('/', begin)) != std::string::npos; begin = slash + 1) {
    child = storage->OpenStorage(platform::Utf8ToUtf16(path.substr(begin, slash - begin)));
    if (!child) {
      std::cerr << "cfbtool: no storage " << Visible(path.substr(0, slash)) << '\n';
      return 1;
    }
    storage = child.get();
  }
  const auto stream = storage->OpenStream(platform::Utf8ToUtf16(path.substr(begin)));
  if (!stream) {
    std::cerr << "cfbtool: no stream " << Visible(path) << '\n';
    return 1;
  }
  std::vector<char> buffer(1 << 20);
  while (const size_t count = stream->Read(buffer.data(), buffer.size()))
    std::cout.write(buffer.data(), static_cast<std::streamsize>(count));
  std::cout.flush();
  return std::cout ? 0 : 1;
}

int Usage() {
  std::cerr << "usage: cfbtool list FILE | cfbtool cat FILE PATH\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || !((args[0] == "list" && args.size() == 2) || (args[0] == "cat" && args.size() == 3)))
    return Usage();
  std::string error;
  const auto root = platform::StgOpenStorageEx(args[1], platform::StorageAccess::Read, &error);
  if (!root) {
    std::cerr << "cfbtool: " << Visible(args[1]) << ": " << Visible(error) << '\n';
    return 1;
  }
  try {
    if (args[0] == "cat") return Cat(*root, args[2]);
    List(*root, "");
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const platform::CompoundFileError& e) {
    std::cout.flush();
    std::cerr << "cfbtool: " << Visible(args[1]) << ": " << Visible(e.what()) << '\n';
    return 1;
  }
}
