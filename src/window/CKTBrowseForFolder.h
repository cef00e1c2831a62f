#pragma once
// The folder picker: Qt's own folder dialog in place of the shell's, starting at a given folder.

#include <QString>

#include <string>

class QWidget;

class CKTBrowseForFolder {
 public:
  CKTBrowseForFolder(QWidget* owner, std::u16string title) : m_pOwner(owner), m_strTitle(std::move(title)) {}

  // True when a folder was chosen; GetPath() then names it (without a separator at its end,
  // except for the root).
  bool DoModal(const std::u16string& initialFolder);
  const std::u16string& GetPath() const { return m_strPath; }

 private:
  QWidget* m_pOwner;
  std::u16string m_strTitle;
  std::u16string m_strPath;
};
