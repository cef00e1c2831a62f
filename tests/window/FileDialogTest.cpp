// The file picker: the folder and filter it remembers in the settings, and the extension it gives
// a name typed without one.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>

#include "WindowTestSupport.h"
#include "system/Settings.h"
#include "window/CKTFileDialog.h"

namespace {

using windowtest::AnswerNextDialog;
using windowtest::Q;
using windowtest::U;

constexpr std::u16string_view kSection = u"DefaultDirectory";

// What the dialog showed when it opened.
struct Opened {
  QString folder;
  QString filter;
};

// Runs a dialog of the two filters, typing `name` in it (or cancelling when it is empty).
int Choose(const std::u16string& defaultFolder, const std::string& name, Opened& opened, std::u16string& chosen,
           int chooseFilter = 0) {
  CKTFileDialog dialog(defaultFolder);
  dialog.AddFilter(u"QXWin documents (*.qxw) ", u"*.qxw");
  dialog.AddFilter(u"Text", u"*.txt");
  AnswerNextDialog([&](QWidget* shown) {
    auto* files = qobject_cast<QFileDialog*>(shown);
    ASSERT_NE(files, nullptr);
    opened = {files->directory().absolutePath(), files->selectedNameFilter()};
    if (chooseFilter > 0) {
      // As the user picks it in the list of types.
      auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      types->setCurrentIndex(chooseFilter - 1);
      emit types->activated(chooseFilter - 1);
      emit types->textActivated(types->itemText(chooseFilter - 1));
    }
    if (name.empty())
      files->reject();
    else
      windowtest::Pick(files, name);
  });
  const int result = dialog.DoModal();
  chosen = dialog.GetPathName();
  return result;
}

TEST(FileDialog, RemembersTheFolderAndTheFilter) {
  windowtest::Sandbox sandbox;
  const std::string data = sandbox.Folder("data");
  const std::string documents = sandbox.Folder("documents");
  platform::Profile profile(platform::kConverterProfile);
  Opened opened;
  std::u16string chosen;

  // The first time it opens in the default folder on the first filter; a cancel stores nothing.
  EXPECT_EQ(Choose(U(data + "/"), "", opened, chosen), QDialog::Rejected);
  EXPECT_EQ(opened.folder, Q(data));
  EXPECT_EQ(opened.filter, "QXWin documents (*.qxw)");
  EXPECT_EQ(profile.GetString(kSection, u"QxwDocuments", u"none"), u"none");

  EXPECT_EQ(Choose(U(data + "/"), documents + "/a.qxw", opened, chosen), QDialog::Accepted);
  EXPECT_EQ(chosen, U(documents + "/a.qxw"));
  EXPECT_EQ(profile.GetString(kSection, u"QxwDocuments"), U(documents + "/"));
  EXPECT_EQ(profile.GetInt(kSection, u"QxwDocuments_Filter", 0), 1);

  // Then in the folder of the last file; the filter chosen gives its extension to a bare name.
  EXPECT_EQ(Choose(U(data + "/"), documents + "/notes", opened, chosen, 2), QDialog::Accepted);
  EXPECT_EQ(opened.folder, Q(documents));
  EXPECT_EQ(chosen, U(documents + "/notes.txt"));
  EXPECT_EQ(profile.GetInt(kSection, u"QxwDocuments_Filter", 0), 2);

  EXPECT_EQ(Choose(U(data + "/"), data + "/b", opened, chosen), QDialog::Accepted);
  EXPECT_EQ(opened.filter, "Text (*.txt)");
  EXPECT_EQ(chosen, U(data + "/b.txt"));
  EXPECT_EQ(profile.GetString(kSection, u"QxwDocuments"), U(data + "/"));
}

TEST(FileDialog, StoredFilterIndexIsKeptInRange) {
  windowtest::Sandbox sandbox;
  platform::Profile profile(platform::kConverterProfile);
  const struct {
    int stored;
    const char* filter;
  } cases[] = {{-3, "QXWin documents (*.qxw)"},
               {0, "QXWin documents (*.qxw)"},
               {1, "QXWin documents (*.qxw)"},
               {2, "Text (*.txt)"},
               {7, "Text (*.txt)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    profile.WriteInt(kSection, u"QxwDocuments_Filter", c.stored);
    Opened opened;
    std::u16string chosen;
    Choose(U(sandbox.Root()), "", opened, chosen);
    EXPECT_EQ(opened.filter, c.filter);
  }
}

TEST(FileDialog, ANameWithoutExtensionGetsTheFiltersOne) {
  windowtest::Sandbox sandbox;
  CKTFileDialog dialog(U(sandbox.Root()));
  dialog.AddFilter(u"QXWin documents (*.qxw) ", u"*.qxw");
  AnswerNextDialog([](QWidget* shown) { shown->close(); });
  dialog.DoModal();
  EXPECT_EQ(dialog.DefaultExtension(), u"qxw");
  const struct {
    const char16_t* typed;
    const char16_t* chosen;
  } cases[] = {
      {u"/d/a", u"/d/a.qxw"},     {u"/d/a.qxw", u"/d/a.qxw"}, {u"/d/a.QXW", u"/d/a.QXW"},       {u"/d/a.b", u"/d/a.b"},
      {u"/d.e/a", u"/d.e/a.qxw"}, {u"/d/a.", u"/d/a."},       {u"/d/.profile", u"/d/.profile"},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog.OnFileNameOK(c.typed), c.chosen);
}

}  // namespace
