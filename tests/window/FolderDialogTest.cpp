// The folder dialog: which controls are enabled, when OK closes it, and its folder pickers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "WindowTestSupport.h"
#include "window/CConvertFolder.h"

namespace {

using windowtest::AnswerNextDialog;
using windowtest::Q;
using windowtest::U;

// Finds a child control by its object name; when none is found the test records a failure naming
// it and the helper returns null.
template <typename T>
T* Control(QWidget* dialog, const char* name) {
  T* control = dialog->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Enabled state of the destination's label, edit and button.
std::vector<bool> DestinationEnabled(QWidget* dialog) {
  // The three flags come in a fixed order (label, edit, button), so a result compares directly
  // with kEnabled or kDisabled.
  return {Control<QLabel>(dialog, "destinationLabel")->isEnabled(),
          Control<QLineEdit>(dialog, "destinationFolder")->isEnabled(),
          Control<QPushButton>(dialog, "browseDestination")->isEnabled()};
}

// Clicks the Ok button of the dialog's button box, so OK goes through the dialog's own checks.
void PressOk(QWidget* dialog) { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }

const std::vector<bool> kEnabled{true, true, true};
const std::vector<bool> kDisabled{false, false, false};

TEST(FolderDialog, DestinationControlsFollowTheSameFolderBox) {
  // Each starting value of the box is tried. The box is clicked twice, so the destination controls
  // should flip and then come back.
  for (const int sameFolder : {0, 1}) {
    SCOPED_TRACE(sameFolder);
    CConvertFolder dialog;
    dialog.m_nSameFolder = sameFolder;
    std::vector<std::vector<bool>> seen;
    AnswerNextDialog([&](QWidget* shown) {
      seen.push_back(DestinationEnabled(shown));
      QCheckBox* box = Control<QCheckBox>(shown, "sameFolder");
      EXPECT_EQ(box->isChecked(), sameFolder != 0);
      box->click();
      seen.push_back(DestinationEnabled(shown));
      box->click();
      seen.push_back(DestinationEnabled(shown));
      shown->close();
    });
    // The handler closes the dialog instead of pressing OK, and that ends it as Rejected.
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    // A checked box disables the destination controls. For example, sameFolder 1 gives disabled,
    // then enabled, then disabled.
    const std::vector<bool>& first = sameFolder != 0 ? kDisabled : kEnabled;
    const std::vector<bool>& second = sameFolder != 0 ? kEnabled : kDisabled;
    EXPECT_EQ(seen, (std::vector<std::vector<bool>>{first, second, first}));
  }
}

TEST(FolderDialog, OkClosesOnlyWithTheFoldersItNeeds) {
  const struct {
    const char* source;
    const char* destination;
    bool sameFolder;
    bool closes;
    const char16_t* destinationAfter;
  } cases[] = {
      {"", "/d/", false, false, u"/d/"},
      {"", "", true, false, u""},
      {"/s/", "", false, false, u""},
      {"/s/", "/d/", false, true, u"/d/"},
      {"/s/", "", true, true, u"/s/"},
      {"/s/", "/d/", true, true, u"/s/"},         // the same folder wins over a destination typed
      {"/s p/", "/d p/", false, true, u"/d p/"},  // used as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " | " + c.destination + " | " + (c.sameFolder ? "same" : "other"));
    CConvertFolder dialog;
    // The typed source replaces this value whether or not OK closes the dialog, even when the
    // typed source is empty.
    dialog.m_strSourceFolder = u"/initial/";
    bool stayedOpen = false;
    AnswerNextDialog([&](QWidget* shown) {
      Control<QLineEdit>(shown, "sourceFolder")->setText(Q(c.source));
      Control<QLineEdit>(shown, "destinationFolder")->setText(Q(c.destination));
      if (c.sameFolder) Control<QCheckBox>(shown, "sameFolder")->click();
      PressOk(shown);
      // Right after OK, a dialog that is still visible refused to close. The test then closes it,
      // so DoModal returns Rejected.
      stayedOpen = shown->isVisible();
      if (stayedOpen) shown->close();
    });
    EXPECT_EQ(dialog.DoModal(), c.closes ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(stayedOpen, !c.closes);
    EXPECT_EQ(dialog.m_strSourceFolder, U(c.source));
    // With the box checked, the destination becomes the source. For example, "/s/" with "/d/"
    // typed still gives "/s/".
    EXPECT_EQ(dialog.m_strDestFolder, c.destinationAfter);
    EXPECT_EQ(dialog.m_nSameFolder, c.sameFolder ? 1 : 0);
  }
}

TEST(FolderDialog, PickedFoldersEndWithTheSeparator) {
  windowtest::Sandbox sandbox;
  const std::string picked = sandbox.Folder("picked folder");
  const std::string start = sandbox.Folder("start");
  CConvertFolder dialog;
  dialog.m_strSourceFolder = U(start + "/");
  dialog.m_strDestFolder = u"/typed/";
  QString startedIn;
  AnswerNextDialog([&](QWidget* shown) {
    // The source picker starts at the source folder and gives the folder chosen.
    AnswerNextDialog([&](QWidget* picker) {
      auto* files = qobject_cast<QFileDialog*>(picker);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->windowTitle(), "Select folder to convert");
      startedIn = files->directory().absolutePath();
      windowtest::Pick(files, picked);
    });
    Control<QPushButton>(shown, "browseSource")->click();
    // The folder picked has no trailing separator, so the dialog adds "/" before putting it in the
    // edit.
    EXPECT_EQ(Control<QLineEdit>(shown, "sourceFolder")->text(), Q(picked + "/"));
    // A cancelled destination picker changes nothing.
    AnswerNextDialog([&](QWidget* picker) {
      EXPECT_EQ(picker->windowTitle(), "Select destination folder");
      picker->close();
    });
    Control<QPushButton>(shown, "browseDestination")->click();
    // Cancelling the destination picker leaves "/typed/" in the edit.
    EXPECT_EQ(Control<QLineEdit>(shown, "destinationFolder")->text(), "/typed/");
    PressOk(shown);
  });
  EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
  // The stored source ends with "/", but absolutePath returns the folder without the trailing
  // separator.
  EXPECT_EQ(startedIn, Q(start));
  EXPECT_EQ(dialog.m_strSourceFolder, U(picked + "/"));
  EXPECT_EQ(dialog.m_strDestFolder, u"/typed/");
}

}  // namespace
