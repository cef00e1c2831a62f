#include "document/CurveFiles.h"

#include <string>
#include <vector>

#include "archive/ValueHelpers.h"
#include "archive/XMLDocumentWriter.h"
#include "document/CRefCurve.h"
#include "document/CWeightCurve.h"
#include "document/SerializeObjectXML.h"
#include "platform/ByteSource.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// An open file as the byte source of an archive.
class OpenFileSource final : public platform::ByteSource {
 public:
  explicit OpenFileSource(platform::File& file) : m_file(file) {}

  size_t Read(void* buffer, size_t n) override {
    const int64_t got = m_file.Read(buffer, n);
    if (got < 0) throw std::runtime_error("cannot read a curve file");
    m_position += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }
  std::optional<uint64_t> Remaining() const override {
    const int64_t size = m_file.Size();
    if (size < 0) return std::nullopt;
    return static_cast<uint64_t>(size) > m_position ? static_cast<uint64_t>(size) - m_position : 0;
  }
  void SeekBack(uint64_t n) override {
    if (n > m_position || !m_file.Seek(m_position - n)) throw std::runtime_error("cannot seek in a curve file");
    m_position -= n;
  }

 private:
  platform::File& m_file;
  uint64_t m_position = 0;
};

// The XML text of the curve in the file, or nothing when the file cannot be read as one.
template <class Curve>
std::optional<std::string> CurveFileText(platform::File& file) {
  Curve curve;
  OpenFileSource source(file);
  if (!curve.LoadFromStream(source)) return std::nullopt;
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

    platform::File old;
    if (!old.Open(base + name, platform::OpenMode::Read, platform::Share::Exclusive)) continue;
    const std::optional<std::string> text =
        weighting ? CurveFileText<CWeightCurve>(old) : CurveFileText<CRefCurve>(old);
    if (!text) continue;
    ReplaceFile(base, base + name.substr(0, stem) + (weighting ? u"wgtx" : u"refx"), *text);
  }
}
