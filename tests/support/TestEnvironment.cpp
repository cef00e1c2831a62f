/*
 * Test fixtures that each change something when made and undo it when destroyed: a private
 * temporary folder, an environment variable, and a folder made full, read-only or append-only
 * through mounts or inode flags; besides, whole-file reading and writing. HinderedFolder picks its
 * hindrance in the constructor and records in m_made whether it took hold, so that the destructor
 * undoes only what was done.
 */
#include "TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "system/Text.h"

namespace testsupport {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qxtest-XXXXXX").string();
  // mkdtemp replaces the six X's in place and makes the folder with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder already gone is ignored.
  std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempFolder::Path16() const { return platform::Utf8ToUtf16(m_path); }

std::string TempFolder::Join(const std::string& name) const { return m_path + "/" + name; }

std::u16string TempFolder::Join16(const std::string& name) const { return platform::Utf8ToUtf16(Join(name)); }

std::string TempFolder::CopyIn(const std::string& from, const std::string& name) const {
  // An empty name takes the source's last component, so "/data/x.qx3" becomes Join("x.qx3");
  // copy_file throws if the copy's name already exists.
  const std::string to = Join(name.empty() ? std::filesystem::path(from).filename().string() : name);
  std::filesystem::copy_file(from, to);
  // Owner read and write are added to the bits copied, so a read-only source still gives a copy
  // tests can change.
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  return to;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
  // A variable that was unset leaves m_old empty, and the destructor unsets it again.
  if (const char* old = ::getenv(name)) m_old = old;
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (m_old)
    ::setenv(m_name.c_str(), m_old->c_str(), 1);
  else
    ::unsetenv(m_name.c_str());
}

namespace {

bool SetAppendOnly(const std::string& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int flags = 0;
  bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return set;
}

bool MountFull(const std::string& folder) {
  constexpr uint64_t kPage = 4096;
  std::vector<std::pair<std::string, std::string>> files;
  // Room is 16 spare pages plus each file rounded up to whole pages: a 5000-byte file takes 8192.
  uint64_t room = 16 * kPage;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // The files are read before the mount, which hides the folder's own contents.
    files.emplace_back(entry.path().filename().string(), ReadFile(entry.path().string()));
    room += (files.back().second.size() + kPage - 1) / kPage * kPage;
  }
  const std::string options = "size=" + std::to_string(room) + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  for (const auto& [name, content] : files) WriteFile(folder + "/" + name, content);
  // Whatever room is left goes to a file of its own, page by page as the file system hands it out.
  const int filler = ::open((folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string page(kPage, '\0');
  while (filler >= 0 && ::write(filler, page.data(), page.size()) > 0) {
  }
  // When whole pages no longer fit, writes of 2048, 1024 and so on down to 1 byte take whatever
  // room remains.
  for (size_t size = kPage / 2; filler >= 0 && size > 0; size /= 2) {
    while (::write(filler, page.data(), size) > 0) {
    }
  }
  if (filler >= 0) ::close(filler);
  return true;
}

bool MountReadOnly(const std::string& folder) {
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  // If the read-only remount fails, the bind is detached so the folder is not left covered.
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) return true;
  ::umount2(folder.c_str(), MNT_DETACH);
  return false;
}

}  // namespace

HinderedFolder::HinderedFolder(const std::string& folder, Hindrance hindrance)
    : m_folder(folder), m_hindrance(hindrance) {
  switch (hindrance) {
    case Full: m_made = MountFull(folder); break;
    case ReadOnly: m_made = MountReadOnly(folder); break;
    case AppendOnly: m_made = SetAppendOnly(folder, true); break;
  }
}

HinderedFolder::~HinderedFolder() {
  if (!m_made) return;
  if (m_hindrance == AppendOnly)
    SetAppendOnly(m_folder, false);
  else
    ::umount2(m_folder.c_str(), MNT_DETACH);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // A failed ASSERT returns only from this function; the calling test is marked failed but goes
  // on.
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
