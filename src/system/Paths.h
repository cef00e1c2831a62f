#pragma once
// Paths and folders of the platform. Paths are model text (UTF-16) and go to and from the system
// byte for byte (SystemToUtf16, Utf16ToSystem: a byte that is not valid UTF-8 travels as
// U+DC80 + byte); the separator is '/'. A path holding a NUL or another lone surrogate names
// nothing.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr char16_t kPathSeparator = u'/';

// The bytes handed to the system; empty when the path names nothing.
std::string NativePath(std::u16string_view path);
// Appends the separator unless the path already ends with one.
void AppendPathSeparator(std::u16string& path);

// Whether something of that name exists (a file, a folder, anything stat can see).
bool PathExists(std::u16string_view path);
bool IsFolder(std::u16string_view path);

// Creates the folder and any missing parents (each made with the mode, less the umask); true when
// it exists as a folder afterwards.
bool CreateFolders(std::u16string_view path, unsigned mode = 0777);
// Removes a file (never a folder); false when it could not be removed.
bool RemoveFile(std::u16string_view path);
// Gives a file another name at once; whatever had that name (a file, or a link itself, never what
// it points to) is replaced. False when it could not be renamed.
bool RenameFile(std::u16string_view from, std::u16string_view to);

enum class EntryType { File, Folder, Other };

struct FolderEntry {
  std::u16string name;
  // What the entry leads to; a link that leads nowhere is Other.
  EntryType type = EntryType::Other;
  // A symbolic link: a folder walk does not enter it.
  bool isLink = false;
};

// The entries of a folder without "." and "..", sorted by name (UTF-8 byte order) so that runs are
// deterministic.
// False when the folder cannot be read.
bool ListFolder(std::u16string_view path, std::vector<FolderEntry>& entries);

}  // namespace platform
