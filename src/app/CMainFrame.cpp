#include "app/CMainFrame.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/CConvertQxwToQZ3App.h"
#include "platform/Paths.h"
#include "platform/Progress.h"
#include "platform/Window.h"

namespace {

constexpr uint32_t kProgressStep = 1;
constexpr uint32_t kProgressEnd = 2;
constexpr uint64_t kMostProgressSteps = 2000;

bool EndsWithSeparator(std::u16string_view path) { return !path.empty() && path.back() == platform::kPathSeparator; }

bool EndsWithOldExtension(std::u16string_view path) {
  if (path.size() < 4) return false;
  const std::u16string_view tail = path.substr(path.size() - 4);
  const std::u16string_view lower = u".qxw";
  for (size_t i = 0; i < 4; ++i) {
    const char16_t c = tail[i] >= u'A' && tail[i] <= u'Z' ? static_cast<char16_t>(tail[i] - u'A' + u'a') : tail[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

CMainFrame::CMainFrame(CConvertQxwToQZ3App& app) : m_app(app) {
  platform::SetProgressReceiver(
      [](void* frame, uint32_t type, uint64_t value) { static_cast<CMainFrame*>(frame)->ReportProgress(type, value); },
      this);
}

CMainFrame::~CMainFrame() { platform::SetProgressReceiver(nullptr, nullptr); }

void CMainFrame::ReportProgress(uint32_t type, uint64_t value) {
  const auto post = [this](uint64_t wParam, uint64_t lParam) {
    platform::PostMessage(m_app.m_hParentWnd, g_nProgressMessage, wParam, static_cast<int64_t>(lParam));
  };
  if (type == kProgressStep) {
    if (++m_nProgressCount % 100 == 0) post(1, m_nProgressCount / m_nProgressDivisor);
  } else if (type == kProgressEnd) {
    post(2, value);
  } else {
    m_nProgressCount = 0;
    m_nProgressDivisor = 1;
    while (value > kMostProgressSteps) {
      value >>= 1;
      m_nProgressDivisor *= 2;
    }
    post(0, value);
  }
}

int CMainFrame::ConvertFolderTree(const std::u16string& relativePath, bool scanSubfolders) {
  std::u16string sourceFolder = m_strSourceRoot;
  if (!sourceFolder.empty()) platform::AppendPathSeparator(sourceFolder);
  if (!relativePath.empty()) {
    sourceFolder += relativePath;
    platform::AppendPathSeparator(sourceFolder);
  }

  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(sourceFolder.empty() ? u"." : sourceFolder, entries)) return 0;
  for (const auto& entry : entries) {
    if (entry.type == platform::EntryType::Folder) {
      // Links to folders are never entered: a link loop would never end.
      if (!scanSubfolders || entry.isLink || entry.name.starts_with(u'.')) continue;
      std::u16string subfolder = relativePath;
      if (!subfolder.empty()) platform::AppendPathSeparator(subfolder);
      ConvertFolderTree(subfolder + entry.name, scanSubfolders);
    } else if (entry.type == platform::EntryType::File) {
      const std::u16string source = sourceFolder + entry.name;
      if (!EndsWithOldExtension(source)) continue;
      std::u16string destinationFolder = m_strDestRoot;
      if (!destinationFolder.empty() && !EndsWithSeparator(destinationFolder)) destinationFolder += platform::kPathSeparator;
      destinationFolder += relativePath;
      // Every missing level, so that a folder without documents of its own still gets its
      // subfolders' documents.
      platform::CreateFolders(destinationFolder);
      std::u16string destination = destinationFolder;
      platform::AppendPathSeparator(destination);
      destination += entry.name.substr(0, entry.name.size() - 4) + u".qx3";
      ConvertOneDocument(source, destination);
    }
  }
  return 0;
}
