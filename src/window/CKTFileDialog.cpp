/*
 * Wraps QFileDialog: a caller adds filters, then calls DoModal, which turns them into Qt filter
 * texts, restores the last filter index and folder from the converter profile, runs the dialog
 * and, on acceptance, stores the chosen file's folder and the filter index back. The filter index
 * drives the default extension: the filterSelected signal and DoModal both go through
 * OnTypeChange, and OnFileNameOK appends that extension to a name without one. DoModal reads the
 * folder again after the constructor did, so a value stored since construction is used.
 */
#include "window/CKTFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>

#include <algorithm>

#include "system/Paths.h"
#include "system/Settings.h"
#include "window/QtText.h"

namespace {

constexpr std::u16string_view kSection = u"DefaultDirectory";
// The value under which the dialog remembers its folder; "<key>_Filter" holds the filter index.
constexpr std::u16string_view kKey = u"QxwDocuments";

std::u16string FilterIndexEntry(const std::u16string& key) { return key + u"_Filter"; }

// Qt reads a filter's patterns from the parentheses that end it.
QString FilterText(std::u16string_view description, std::u16string_view pattern) {
  const QString text = ToQString(description).trimmed();
  const QString patterns = QStringLiteral("(") + ToQString(pattern) + QStringLiteral(")");
  // "QX Documents" with "*.qxw" gives "QX Documents (*.qxw)"; a description already ending in
  // "(*.qxw)" is kept as it is.
  return text.endsWith(patterns) ? text : text + QStringLiteral(" ") + patterns;
}

}  // namespace

CKTFileDialog::CKTFileDialog(const std::u16string& defaultFolder, QWidget* parent)
    : QFileDialog(parent), m_strKey(kKey) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
  const platform::Profile profile(platform::kConverterProfile);
  m_strCurrentFolder = profile.GetString(kSection, m_strKey, defaultFolder);
  setDirectory(ToQString(m_strCurrentFolder));
  connect(this, &QFileDialog::filterSelected, this,
          [this](const QString& filter) { OnTypeChange(static_cast<int>(nameFilters().indexOf(filter)) + 1); });
}

void CKTFileDialog::AddFilter(std::u16string_view description, std::u16string_view pattern) {
  m_arrFilterDescriptions.emplace_back(description);
  m_arrFilterPatterns.emplace_back(pattern);
}

void CKTFileDialog::OnTypeChange(int filterIndex) {
  m_nFilterIndex = filterIndex;
  m_strDefaultExt.clear();
  if (filterIndex < 1 || filterIndex > static_cast<int>(m_arrFilterPatterns.size())) return;
  const std::u16string& pattern = m_arrFilterPatterns[static_cast<size_t>(filterIndex - 1)];
  // For "*.qxw" the first character past "*." is at 2, giving "qxw"; "*.*" has none, so min gives
  // the size and the extension is empty.
  m_strDefaultExt = pattern.substr(std::min(pattern.find_first_not_of(u"*."), pattern.size()));
}

std::u16string CKTFileDialog::OnFileNameOK(const std::u16string& name) const {
  if (m_strDefaultExt.empty()) return name;
  const size_t dot = name.rfind(u'.');
  const size_t separator = name.rfind(platform::kPathSeparator);
  // A dot counts only after the last separator: "/docs.old/report" gets the extension,
  // "report.qxw" does not.
  const bool hasExtension = dot != std::u16string::npos && (separator == std::u16string::npos || dot > separator);
  return hasExtension ? name : name + u"." + m_strDefaultExt;
}

int CKTFileDialog::DoModal() {
  QStringList filters;
  for (size_t i = 0; i < m_arrFilterPatterns.size(); ++i)
    filters.push_back(FilterText(m_arrFilterDescriptions[i], m_arrFilterPatterns[i]));
  platform::Profile profile(platform::kConverterProfile);
  if (!m_strKey.empty()) {
    const int count = static_cast<int>(filters.size());
    const int index = profile.GetInt(kSection, FilterIndexEntry(m_strKey), m_nFilterIndex);
    // An index below 2 gives the first filter; a larger one is cut down to the filter count.
    OnTypeChange(index < 2 ? 1 : std::min(index, count));
    m_strCurrentFolder = profile.GetString(kSection, m_strKey, m_strCurrentFolder);
  }
  setNameFilters(filters);
  if (m_nFilterIndex >= 1 && m_nFilterIndex <= filters.size()) selectNameFilter(filters[m_nFilterIndex - 1]);
  setDirectory(ToQString(m_strCurrentFolder));

  const int result = exec();
  // The name field's completion list is a window of its own: an Enter typed in it closes the dialog
  // and leaves the list on screen, over the window, until this object goes.
  for (QCompleter* completer : findChildren<QCompleter*>()) {
    // Only the modes that show a list are touched.
    if (completer->completionMode() != QCompleter::InlineCompletion) completer->popup()->hide();
  }
  const QStringList chosen = selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) return QDialog::Rejected;
  m_strPathName = OnFileNameOK(FromQString(chosen.front()));
  if (!m_strKey.empty()) {
    // Keeps the folder with its trailing separator: "/home/u/a.qxw" gives "/home/u/"; a name
    // without separator makes rfind's npos plus 1 wrap to 0, giving an empty folder.
    m_strCurrentFolder = m_strPathName.substr(0, m_strPathName.rfind(platform::kPathSeparator) + 1);
    profile.WriteString(kSection, m_strKey, m_strCurrentFolder);
    // The filter in effect at acceptance is stored, so the next DoModal starts from it.
    profile.WriteInt(kSection, FilterIndexEntry(m_strKey), m_nFilterIndex);
  }
  return QDialog::Accepted;
}
