#pragma once
// Test helpers for code that touches files and the environment.

#include <optional>
#include <string>

namespace testsupport {

// A fresh private folder under the temporary folder, removed with its contents when destroyed.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::u16string Path16() const;
  // Path() + "/" + name.
  std::string Join(const std::string& name) const;
  std::u16string Join16(const std::string& name) const;
  // Copies a file from outside into the folder, writable by its owner, under its own name unless
  // one is given, and returns the copy's path. Files of other packages are opened only as such
  // copies: the reader locks what it opens, and tests running at the same time must not meet.
  std::string CopyIn(const std::string& from, const std::string& name = {}) const;

 private:
  std::string m_path;
};

// Sets (or, given nullptr, clears) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// A folder that the file system treats otherwise while this lives; only root may make one (Made()
// tells whether it could).
class HinderedFolder {
 public:
  enum Hindrance {
    // A file system of its own (tmpfs) over the folder, holding copies of the folder's regular
    // files and no room for one more byte: a full disk.
    Full,
    // The folder mounted over itself read-only: a read-only file system.
    ReadOnly,
    // Append-only (chattr +a): files may be added to it, and written, but none removed or renamed.
    AppendOnly,
  };

  HinderedFolder(const std::string& folder, Hindrance hindrance);
  ~HinderedFolder();
  HinderedFolder(const HinderedFolder&) = delete;
  HinderedFolder& operator=(const HinderedFolder&) = delete;
  bool Made() const { return m_made; }

 private:
  std::string m_folder;
  Hindrance m_hindrance;
  bool m_made = false;
};

// Writes a file whole; fails the current test when it cannot.
void WriteFile(const std::string& path, const std::string& content);
// The whole file, or an empty text when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace testsupport
