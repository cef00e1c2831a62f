#pragma once
// The file picker of the conversion commands: Qt's own open-file dialog that remembers, in the
// section "DefaultDirectory" of the converter's settings, the folder of the last chosen file and
// the last filter, and gives a name typed without extension the filter's extension.

#include <QFileDialog>

#include <string>
#include <string_view>
#include <vector>

class CKTFileDialog : public QFileDialog {
 public:
  // The dialog opens in the remembered folder, or in the default folder the first time.
  explicit CKTFileDialog(const std::u16string& defaultFolder, QWidget* parent = nullptr);

  // A filter: its description and its pattern ("*.qxw").
  void AddFilter(std::u16string_view description, std::u16string_view pattern);
  // QDialog::Accepted when a file was chosen; GetPathName() then names it. Nothing of the dialog
  // stays on screen once it returns.
  int DoModal();
  const std::u16string& GetPathName() const { return m_strPathName; }

  // The name with "." and the default extension appended when it has no extension of its own.
  std::u16string OnFileNameOK(const std::u16string& name) const;
  const std::u16string& DefaultExtension() const { return m_strDefaultExt; }

 private:
  // The default extension follows the filter chosen (1 for the first).
  void OnTypeChange(int filterIndex);

  std::u16string m_strKey;
  std::u16string m_strCurrentFolder;
  std::vector<std::u16string> m_arrFilterDescriptions;
  std::vector<std::u16string> m_arrFilterPatterns;
  int m_nFilterIndex = 0;
  std::u16string m_strDefaultExt;
  std::u16string m_strPathName;
};
