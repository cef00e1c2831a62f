/*
 * Lays out the folder dialog and keeps its public members and its controls in step through
 * DoDataExchange, which copies one way or the other. DoModal is the way to run it, not exec alone:
 * it sets which destination controls are enabled and fills the controls from the members the
 * caller set. The same-folder box, both browse buttons and OK each first pull the controls into
 * the members, then act on the members. After OK the members hold the result, with the destination
 * equal to the source when the same-folder box is checked.
 */
#include "window/CConvertFolder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "system/Paths.h"
#include "window/CKTBrowseForFolder.h"
#include "window/QtText.h"
#include "window/Resources.h"

namespace {

// The dialog's 474 x 181 dialog units at the usual 8-point dialog font.
constexpr int kWidth = 711;
constexpr int kHeight = 294;

}  // namespace

CConvertFolder::CConvertFolder(QWidget* parent)
    : QDialog(parent),
      m_pSource(new QLineEdit(this)),
      m_pBrowseSource(new QPushButton(QStringLiteral("..."), this)),
      m_pScanSubfolders(new QCheckBox(QStringLiteral("Scan subfolders"), this)),
      m_pSameFolder(new QCheckBox(QStringLiteral("Convert in the same folder as the source documents"), this)),
      m_pDestLabel(new QLabel(QStringLiteral("&Destination folder:"), this)),
      m_pDest(new QLineEdit(this)),
      m_pBrowseDest(new QPushButton(QStringLiteral("..."), this)) {
  setWindowTitle(QStringLiteral("Convert Folder"));
  resize(kWidth, kHeight);
  // Object names let findChild find each control by name.
  m_pSource->setObjectName(QStringLiteral("sourceFolder"));
  m_pBrowseSource->setObjectName(QStringLiteral("browseSource"));
  m_pScanSubfolders->setObjectName(QStringLiteral("scanSubfolders"));
  m_pSameFolder->setObjectName(QStringLiteral("sameFolder"));
  m_pDestLabel->setObjectName(QStringLiteral("destinationLabel"));
  m_pDest->setObjectName(QStringLiteral("destinationFolder"));
  m_pBrowseDest->setObjectName(QStringLiteral("browseDestination"));

  // The & in each label's text makes Alt and that letter move the focus to the label's buddy edit.
  auto* sourceLabel = new QLabel(QStringLiteral("&Source folder:"), this);
  sourceLabel->setBuddy(m_pSource);
  m_pDestLabel->setBuddy(m_pDest);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // As the default button, OK is pressed by Enter typed in an edit.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(sourceLabel, 0, 0);
  layout->addWidget(m_pSource, 0, 1);
  layout->addWidget(m_pBrowseSource, 0, 2);
  layout->addWidget(m_pScanSubfolders, 1, 1);
  layout->addWidget(m_pSameFolder, 2, 1);
  layout->addWidget(m_pDestLabel, 3, 0);
  layout->addWidget(m_pDest, 3, 1);
  layout->addWidget(m_pBrowseDest, 3, 2);
  // The empty stretching row keeps the controls at the top and the buttons at the bottom when the
  // dialog grows.
  layout->setRowStretch(4, 1);
  layout->addWidget(buttons, 5, 0, 1, 3);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pBrowseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
  connect(m_pBrowseDest, &QPushButton::clicked, this, [this] { OnBrowseDestination(); });
  // clicked fires only on the user's clicks, not on the setChecked of DoDataExchange(false), so
  // filling the controls never calls OnSameFolder.
  connect(m_pSameFolder, &QCheckBox::clicked, this, [this] { OnSameFolder(); });
}

int CConvertFolder::DoModal() {
  // Enabling follows m_nSameFolder as the caller set it; the controls are then filled from the
  // members.
  OnInitDialog();
  return exec();
}

void CConvertFolder::OnInitDialog() {
  UpdateControls();
  DoDataExchange(false);
}

void CConvertFolder::DoDataExchange(bool save) {
  if (save) {
    m_strSourceFolder = FromQString(m_pSource->text());
    m_strDestFolder = FromQString(m_pDest->text());
    m_nScanSubfolders = m_pScanSubfolders->isChecked() ? 1 : 0;
    m_nSameFolder = m_pSameFolder->isChecked() ? 1 : 0;
  } else {
    m_pSource->setText(ToQString(m_strSourceFolder));
    m_pDest->setText(ToQString(m_strDestFolder));
    m_pScanSubfolders->setChecked(m_nScanSubfolders != 0);
    m_pSameFolder->setChecked(m_nSameFolder != 0);
  }
}

void CConvertFolder::UpdateControls() {
  const bool enable = m_nSameFolder == 0;
  m_pDestLabel->setEnabled(enable);
  m_pDest->setEnabled(enable);
  m_pBrowseDest->setEnabled(enable);
}

void CConvertFolder::OnSameFolder() {
  // UpdateControls reads the member, not the box, so the box's new state has to be saved first.
  DoDataExchange(true);
  UpdateControls();
}

void CConvertFolder::Browse(std::u16string_view title, std::u16string& folder) {
  // Saving first keeps what was typed in the other edit, since DoDataExchange(false) below
  // rewrites both edits from the members.
  DoDataExchange(true);
  CKTBrowseForFolder picker(this, std::u16string(title));
  // On cancel the member and its edit stay as they were.
  if (!picker.DoModal(folder)) return;
  folder = picker.GetPath();
  platform::AppendPathSeparator(folder);
  DoDataExchange(false);
}

void CConvertFolder::OnBrowseSource() { Browse(resources::kSelectFolderToConvert, m_strSourceFolder); }

void CConvertFolder::OnBrowseDestination() { Browse(resources::kSelectDestinationFolder, m_strDestFolder); }

void CConvertFolder::accept() {
  DoDataExchange(true);
  // Returning without QDialog::accept keeps the dialog open, so an empty source is refused without
  // a message.
  if (m_strSourceFolder.empty()) return;
  if (m_nSameFolder != 0)
    m_strDestFolder = m_strSourceFolder;
  else if (m_strDestFolder.empty())
    return;
  QDialog::accept();
}
