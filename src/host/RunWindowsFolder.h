#pragma once
// The folder the run's windows go to. Without a windows folder or runtime folder named, windows go
// to /tmp/qxwin3-<uid>, a name anyone may take first (with a folder of theirs, one anyone may
// write into, a link or a file). A run that finds it taken makes a private folder of its own
// beside it, names it to the converter in QX_WINDOWS_DIR and removes it at its end.

#include <string>

namespace host {

class RunWindowsFolder {
 public:
  // Throws std::system_error when the folder of its own cannot be made.
  RunWindowsFolder();
  ~RunWindowsFolder();
  RunWindowsFolder(const RunWindowsFolder&) = delete;
  RunWindowsFolder& operator=(const RunWindowsFolder&) = delete;

 private:
  std::string m_made;  // the folder of its own; empty when the usual one serves
};

}  // namespace host
