#pragma once
// Helpers of the document tests: outside programs, old documents in temporary folders, and
// processes that hold a file locked or may not write it.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/CQXWXMLArchive.h"
#include "archive/XMLDocumentWriter.h"
#include "lib/CfbWriter.h"
#include "platform/CArchive.h"

namespace doctest {

// Reads the bytes through a loading archive over the store with read(ar); the cause of the archive
// error it raises, or none.
template <class Read>
CArchiveException::Cause ReadArchive(const std::string& bytes, CObjectStore& store, Read read) {
  platform::MemoryByteSource source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CArchive ar(source, store);
  try {
    read(ar);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

// Loads an XML text into an object through its SerializeXML, with the given archive context.
template <class Object>
void LoadXML(const std::string& text, Object& object, void* context = nullptr) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  const auto document = std::make_unique<XMLDocument>();
  document->parse<0>(buffer.data());
  CQXWXMLArchive archive(*document, context, false);
  if (!archive.OpenNode("qxwxml")) return;
  object.SerializeXML(archive);
  archive.CloseNode();
}

// The object's XML text through its SerializeXML.
template <class Object>
std::string XMLText(Object& object, void* context = nullptr) {
  return ObjectToXMLText(context, object, [](CKTAXMLArchive& ar, Object& o) { o.SerializeXML(ar); });
}

// Loads an object's text into a fresh object and gives the fresh object's text.
template <class Object>
std::string XMLRoundTrip(Object& object, Object& fresh, void* context = nullptr) {
  LoadXML(XMLText(object, context), fresh, context);
  return XMLText(fresh, context);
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
