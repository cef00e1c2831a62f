// The main window's tab row, menus, status bar and looks.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "system/Settings.h"
#include "window/CMainFrameWindow.h"

namespace {

using windowtest::AppFixture;
using windowtest::Q;

using MainWindow = AppFixture;

TEST_F(MainWindow, CommandsHaveTheirTextsAndPrompts) {
  CMainFrameWindow window(m_app);
  ASSERT_EQ(window.Ribbon()->count(), 1);
  EXPECT_EQ(window.Ribbon()->tabText(0), "Home");
  const auto* group = window.Ribbon()->widget(0)->findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Conversion");

  const struct {
    int id;
    const char* text;
    const char* prompt;
    bool enabled;
  } commands[] = {
      {32771, "Convert Document", "Convert a document from QXW to QX3 same folder", true},
      {32773, "Convert Document Select Dest.", "Convert a document from QXW to QX3 other folder", true},
      {32772, "Convert Folders", "Convert all documents in a folder from QXW to QX3", true},
      // It has no handler.
      {32774, "Convert Template", "Convert template", false},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.id);
    QAction* action = window.Command(command.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), command.text);
    EXPECT_EQ(action->statusTip(), command.prompt);
    EXPECT_EQ(action->isEnabled(), command.enabled);
  }

  QStringList looks;
  for (QAction* look : window.StyleMenu()->actions()) looks.push_back(look->text());
  EXPECT_EQ(looks, (QStringList{"Office 2007 (Blue Style)", "Office 2007 (Black Style)", "Office 2007 (Silver Style)",
                                "Office 2007 (Aqua Style)", "Windows 7"}));
  ASSERT_NE(window.Command(57664), nullptr);
  EXPECT_EQ(window.Command(57664)->text(), "About");

  // The standard entries have no handling of their own; only Exit does something.
  QStringList enabled;
  QStringList disabled;
  for (QAction* entry : window.FileMenu()->actions()) {
    if (entry->isSeparator()) continue;
    (entry->isEnabled() ? enabled : disabled).push_back(entry->text());
  }
  EXPECT_EQ(enabled, QStringList{"E&xit"});
  EXPECT_EQ(disabled, (QStringList{"&New", "&Open...", "&Save", "Save &As...", "&Print...", "&Undo", "&Redo",
                                   "Recent Documents"}));

  QStringList panes;
  for (const QLabel* pane : window.statusBar()->findChildren<QLabel*>()) panes.push_back(pane->text());
  EXPECT_TRUE(panes.contains("Pane 1") && panes.contains("Pane 2")) << panes.join(", ").toStdString();
}

TEST_F(MainWindow, TheLookIsWrittenAndNeverReadBack) {
  platform::Profile profile(platform::kConverterProfile);
  profile.WriteInt(u"Workspace", u"ApplicationLook", 216);
  CMainFrameWindow window(m_app);
  // Every start has the Windows 7 look, whatever was chosen last time.
  EXPECT_EQ(m_app.m_nAppLook, 219);
  EXPECT_EQ(profile.GetInt(u"Workspace", u"ApplicationLook", 0), 219);
  EXPECT_TRUE(window.Command(219)->isChecked());

  window.Command(216)->trigger();
  EXPECT_EQ(m_app.m_nAppLook, 216);
  EXPECT_EQ(profile.GetInt(u"Workspace", u"ApplicationLook", 0), 216);
  EXPECT_TRUE(window.Command(216)->isChecked());
  EXPECT_FALSE(window.Command(219)->isChecked());

  // A look the menu does not offer leaves no mark.
  window.OnApplicationLook(212);
  EXPECT_EQ(profile.GetInt(u"Workspace", u"ApplicationLook", 0), 212);
  for (int id = 215; id <= 219; ++id) EXPECT_FALSE(window.Command(id)->isChecked()) << id;
}

// In every look a greyed command looks greyed: the palette's disabled text colours differ from the
// live ones, and the command's button is drawn otherwise when it is disabled. "Convert Document" is
// greyed only while a conversion runs; "Convert Template", which has no handler, always.
TEST_F(MainWindow, DisabledCommandsAreDrawnGreyedInEveryLook) {
  CMainFrameWindow window(m_app);
  window.show();
  const struct {
    int id;
    bool greyed;  // as the window stands
  } commands[] = {{32771, false}, {32774, true}};
  for (int id = 205; id <= 219; ++id) {
    SCOPED_TRACE(id);
    window.OnApplicationLook(id);
    QCoreApplication::processEvents();  // the widgets take the new palette from the event loop
    const QPalette palette = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      for (const QPalette::ColorGroup live : {QPalette::Active, QPalette::Inactive})
        EXPECT_NE(palette.color(QPalette::Disabled, role).name().toStdString(),
                  palette.color(live, role).name().toStdString())
            << "role " << role << ", group " << live;
    }
    for (const auto& command : commands) {
      SCOPED_TRACE(command.id);
      QAction* action = window.Command(command.id);
      QToolButton* button = windowtest::CommandButton(window, command.id);
      ASSERT_NE(button, nullptr);
      const QImage standing = button->grab().toImage();
      action->setEnabled(true);
      const QImage enabled = button->grab().toImage();
      action->setEnabled(false);
      const QImage disabled = button->grab().toImage();
      action->setEnabled(!command.greyed);
      EXPECT_NE(disabled, enabled);
      EXPECT_EQ(standing, command.greyed ? disabled : enabled);
    }
    // The picture of one of the Office 2007 looks is kept for people to look at.
    if (id == 216) {
      EXPECT_TRUE(window.grab().save(Q(windowtest::ScreenshotPath("DisabledCommand.png"))));
    }
  }
}

TEST_F(MainWindow, AboutShowsTheAboutBox) {
  CMainFrameWindow window(m_app);
  QString title;
  bool convertEnabled = true;
  windowtest::AnswerNextDialog([&](QWidget* dialog) {
    title = dialog->windowTitle();
    convertEnabled = window.Command(32771)->isEnabled();
    dialog->close();
  });
  window.Command(57664)->trigger();
  EXPECT_EQ(title, "About Velmorph");
  EXPECT_FALSE(convertEnabled);  // no conversion starts while a modal dialog runs
  EXPECT_TRUE(window.Command(32771)->isEnabled());
}

}  // namespace
