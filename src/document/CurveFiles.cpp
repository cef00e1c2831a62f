#include "document/CurveFiles.h"

#include <optional>
#include <string>
#include <vector>

#include "archive/ValueHelpers.h"
#include "archive/XMLDocumentWriter.h"
#include "classlib/ByteSource.h"
#include "classlib/CObjectStore.h"
#include "document/CRefCurve.h"
#include "document/CWeightCurve.h"
#include "document/SerializeObjectXML.h"
#include "document/StreamArchive.h"
#include "system/File.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace {

// The XML text of the curve in the file, or nothing when the file cannot be opened (it is in use,
// or no regular file) or read as one: a curve ends with its file.
template <class Curve>
std::optional<std::string> CurveFileText(const std::u16string& path) {
  Curve curve;
  try {
    platform::FileByteSource source(platform::NativePath(path));
    CObjectStore store;
    if (!LoadArchive(source, store, [&curve](CArchive& ar) { curve.ReadOldFormat(ar); })) return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  return ObjectToXMLText(nullptr, curve, SerializeObjectXML<Curve>);
}

// Writes the text under a temporary name in the folder, then renames it over the path.
void ReplaceFile(const std::u16string& folder, const std::u16string& path, const std::string& text) {
  platform::File file;
  const std::u16string temporary = CreateTempFile(folder, u".tmp", u"~", file);
  if (temporary.empty()) return;
  const bool written = file.Write(text.data(), text.size()) && file.Sync();
  file.Close();
  if (!written || !platform::RenameFile(temporary, path)) platform::RemoveFile(temporary);
}

}  // namespace

void MigrateCurveFolder(std::u16string_view folder) {
  const std::u16string base(folder);
  if (platform::PathExists(base + u"A.wgtx")) return;
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(base, entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    const std::u16string& name = entry.name;
    const size_t stem = name.size() < 3 ? 0 : name.size() - 3;
    const std::u16string extension = platform::FoldCase(std::u16string_view(name).substr(stem));
    const bool weighting = extension == u"qxg" || extension == u"cwg";
    if (!weighting && extension != u"crw") continue;

    const std::optional<std::string> text =
        weighting ? CurveFileText<CWeightCurve>(base + name) : CurveFileText<CRefCurve>(base + name);
    if (!text) continue;
    ReplaceFile(base, base + name.substr(0, stem) + (weighting ? u"wgtx" : u"refx"), *text);
  }
}
