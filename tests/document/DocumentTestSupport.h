#pragma once
// Helpers of the document tests: outside programs, old documents in temporary folders, and
// processes that hold a file locked or may not write it. XML texts come from support/XMLTexts.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/CArchive.h"
#include "lib/CfbWriter.h"
#include "support/LoadFailure.h"

namespace doctest {

// Reads the bytes through a loading archive over the store with read(ar); the cause of the archive
// error it raises, or none.
template <class Read>
CArchiveException::Cause ReadArchive(const std::string& bytes, CObjectStore& store, Read read) {
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CArchive ar(source, store);
  return testsupport::LoadFailure([&] { read(ar); });
}

// The source tree, from QX_SOURCE_DIR.
std::string SourceDir();

// Runs a shell command and returns its standard output; fails the test when it exits non-zero.
std::string RunCommand(const std::string& command);

// Streams of an old document's root storage by name ("Sub/Name" for a stream of a sub-storage;
// an empty name with a trailing "/" makes an empty storage).
using Elements = std::map<std::u16string, std::string>;
void WriteDocument(const std::string& path, const Elements& elements);

// Runs the function in a child process that may not write files it does not own the permission
// to write (the file-permission override of the super-user is dropped), and returns what the
// function returned.
std::string RunWithoutWriteOverride(const std::function<std::string()>& function);

// Holds an exclusive lock on a file from another process while it lives.
class LockedByOtherProcess {
 public:
  explicit LockedByOtherProcess(const std::string& path);
  ~LockedByOtherProcess();
  LockedByOtherProcess(const LockedByOtherProcess&) = delete;
  LockedByOtherProcess& operator=(const LockedByOtherProcess&) = delete;

 private:
  pid_t m_child = -1;
  int m_release = -1;  // closing it lets the child end
};

}  // namespace doctest
