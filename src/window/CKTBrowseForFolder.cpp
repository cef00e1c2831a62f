/*
 * Runs Qt's non-native, folders-only dialog with the given owner and title and keeps the first
 * chosen folder.
 */
#include "window/CKTBrowseForFolder.h"

#include <QFileDialog>

#include "window/QtText.h"

bool CKTBrowseForFolder::DoModal(const std::u16string& initialFolder) {
  // A cancelled run leaves GetPath() naming the initial folder.
  m_strPath = initialFolder;
  QFileDialog dialog(m_pOwner, ToQString(m_strTitle));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!initialFolder.empty()) dialog.setDirectory(ToQString(initialFolder));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  // An empty selection counts as no choice.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  m_strPath = FromQString(chosen.front());
  return true;
}
