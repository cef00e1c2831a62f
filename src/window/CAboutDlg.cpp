/*
 * Builds the about box: a title taken from the application title, two labels and one OK button,
 * stacked vertically; every widget is parented to the dialog, which owns and deletes them.
 */
#include "window/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "window/QtText.h"
#include "window/Resources.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const QString title = ToQString(resources::kApplicationTitle);
  setWindowTitle(QStringLiteral("About ") + title);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(title + QStringLiteral(", Version 1.0"), this));
  layout->addWidget(
      new QLabel(QStringLiteral("Converts documents of the form .qxw into documents of the form .qx3."), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
