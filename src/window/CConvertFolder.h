#pragma once
// The folder dialog of the "Convert Folders" command: a source folder, whether to scan its
// subfolders, and a destination folder or the source's own folders.

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CConvertFolder : public QDialog {
 public:
  explicit CConvertFolder(QWidget* parent = nullptr);

  // Shows the members in the controls, then runs the dialog: QDialog::Accepted or Rejected.
  int DoModal();

  std::u16string m_strSourceFolder;
  std::u16string m_strDestFolder;
  int32_t m_nScanSubfolders = 0;
  int32_t m_nSameFolder = 0;

 protected:
  // OK: closes only with a source, and with a destination unless the same-folder box is set.
  void accept() override;

 private:
  void OnInitDialog();
  // save: controls to members; else members to controls.
  void DoDataExchange(bool save);
  void OnBrowseSource();
  void OnBrowseDestination();
  void OnSameFolder();
  // The destination's label, edit and button are enabled exactly when the same-folder box is clear.
  void UpdateControls();
  // Picks a folder starting at `folder`; a chosen one replaces it, ending with the separator.
  void Browse(std::u16string_view title, std::u16string& folder);

  QLineEdit* m_pSource;
  QPushButton* m_pBrowseSource;
  QCheckBox* m_pScanSubfolders;
  QCheckBox* m_pSameFolder;
  QLabel* m_pDestLabel;
  QLineEdit* m_pDest;
  QPushButton* m_pBrowseDest;
};
