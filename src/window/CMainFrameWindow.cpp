/*
 * Builds the converter's main window and routes its commands to the main frame's conversions.
 * OnCreate assembles a tab row (a Home tab with the Conversion group, an application button with a
 * File menu, a Style menu and About), the log view over the app's log lines, and a two-pane status
 * bar, and it stores every command's QAction in m_commands under its id. The conversion commands
 * and About go through RunCommand, which disables the conversion actions and sets m_bBusy for the
 * call, so a command triggered while another runs is ignored. A conversion begins with
 * BeforeConversion, whose ConversionEvents object stays in m_pConversion until RunCommand ends.
 * Through g_window, the window also registers itself to show the platform's message boxes and wait
 * cursor.
 */
#include "window/CMainFrameWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "app/CConvertQxwToQZ3App.h"
#include "app/CMainFrame.h"
#include "system/MessageBox.h"
#include "system/Paths.h"
#include "system/Settings.h"
#include "system/WaitCursor.h"
#include "window/ApplicationLooks.h"
#include "window/CAboutDlg.h"
#include "window/CConvertFolder.h"
#include "window/CConvertView.h"
#include "window/CKTBrowseForFolder.h"
#include "window/CKTFileDialog.h"
#include "window/ConversionEvents.h"
#include "window/QtText.h"
#include "window/Resources.h"

namespace {

using namespace resources;

// The window's initial size in pixels, applied by resize in the constructor; the user can change
// it afterwards.
constexpr int kWidth = 960;
constexpr int kHeight = 640;

// The look is written for the main application's sake; the converter never reads it back.
constexpr std::u16string_view kLookSection = u"Workspace";

// The class library's standard entries of the application menu: the converter handles none of
// them, so they stay disabled (Exit, handled by the application itself, closes the window).
constexpr const char16_t* kStandardEntries[] = {u"&New",      u"&Open...", u"&Save", u"Save &As...",
                                                u"&Print...", u"&Undo",    u"&Redo"};

// The path without its last four characters (the old extension), then the new extension.
std::u16string WithNewExtension(std::u16string_view path) {
  // Example: "dir/a.qxw" (9 characters) keeps "dir/a" and gives "dir/a.qx3"; four characters are
  // always cut whatever the extension, and a path shorter than four is dropped whole, giving just
  // ".qx3".
  return std::u16string(path.substr(0, path.size() - std::min<size_t>(4, path.size()))) + u".qx3";
}

// The window that shows the application's message boxes.
CMainFrameWindow* g_window = nullptr;

// setDefaultAction makes the button follow the action's text, enabled state and trigger, so
// disabling the action also greys the button.
QToolButton* CommandButton(QAction* action, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  return button;
}

// Keeps the conversion commands disabled while it lives; one that was greyed before stays so.
class DisabledCommands {
 public:
  // at() throws for a missing id, so the map must hold every id of kConversionCommands, as
  // CreateHomeTab makes it; the busy flag is set only after all of them are disabled.
  DisabledCommands(const std::map<int, QAction*>& commands, bool& busy) : m_busy(busy) {
    for (const CommandText& command : kConversionCommands) {
      QAction* action = commands.at(command.id);
      if (!action->isEnabled()) continue;
      m_actions.push_back(action);
      action->setEnabled(false);
    }
    m_busy = true;
  }
  // Re-enables only the recorded actions and clears the shared busy flag, so RunCommand accepts
  // commands again.
  ~DisabledCommands() {
    for (QAction* action : m_actions) action->setEnabled(true);
    m_busy = false;
  }
  DisabledCommands(const DisabledCommands&) = delete;
  DisabledCommands& operator=(const DisabledCommands&) = delete;

 private:
  std::vector<QAction*> m_actions;
  // Refers to the window's m_bBusy, so the window must outlive this object.
  bool& m_busy;
};

}  // namespace

// OnCreate runs after m_nAppLook is set because it applies that look; the handlers are registered
// only once the widgets exist, and a later window replaces an earlier one in g_window.
CMainFrameWindow::CMainFrameWindow(CConvertQxwToQZ3App& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
  // Every start has the same look; the one chosen last time is not read back.
  m_app.m_nAppLook = ID_VIEW_APPLOOK_WINDOWS_7;
  setWindowTitle(QStringLiteral("Untitled - ") + ToQString(kApplicationTitle));
  resize(kWidth, kHeight);
  OnCreate();
  g_window = this;
  platform::SetMessageBoxHandler(ShowMessageBox);
  platform::SetWaitCursorHandler(ShowWaitCursor);
}

// Unregisters only while this window is still the one in g_window, so destroying an older window
// leaves a newer one's handlers in place.
CMainFrameWindow::~CMainFrameWindow() {
  if (g_window != this) return;
  g_window = nullptr;
  platform::SetMessageBoxHandler(nullptr);
  platform::SetWaitCursorHandler(nullptr);
}

// A type whose bits include all of MB_ICONWARNING's gets a warning icon, and any other type gets
// an information icon; the box has only an OK button, so the result is always IDOK, and it is
// modal over the active window.
int CMainFrameWindow::ShowMessageBox(std::u16string_view text, unsigned type) {
  // The log behind the box shows the conversion it is about; a key pressed before the box came
  // up does not answer it.
  if (g_window != nullptr) {
    if (g_window->m_pConversion) g_window->m_pConversion->DropQueuedInput();
    g_window->repaint();
  }
  // The box is answered with the normal cursor, even within a conversion's wait cursor.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const QMessageBox::Icon icon =
      (type & platform::MB_ICONWARNING) == platform::MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::Information;
  QMessageBox box(icon, ToQString(kApplicationTitle), ToQString(text), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
  // Pops the arrow cursor pushed above; override cursors stack, so a wait cursor pushed before the
  // box shows again afterwards.
  QApplication::restoreOverrideCursor();
  return platform::IDOK;
}

// Pushes or pops the override cursor, so every true call must be paired with a false one; an extra
// false call pops a cursor that someone else pushed.
void CMainFrameWindow::ShowWaitCursor(bool show) {
  if (show)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// Order matters: CreateTabRowButtons, called for the corner widget, creates m_pLooks and the look
// actions that OnApplicationLook needs. The ribbon's Maximum vertical policy keeps it at its size
// hint, while the view, with stretch 1, takes the remaining height.
void CMainFrameWindow::OnCreate() {
  m_pRibbon = new QTabWidget(this);
  m_pRibbon->setObjectName(QStringLiteral("ribbon"));
  m_pRibbon->addTab(CreateHomeTab(), QStringLiteral("Home"));
  m_pRibbon->setCornerWidget(CreateApplicationButton(), Qt::TopLeftCorner);
  m_pRibbon->setCornerWidget(CreateTabRowButtons(), Qt::TopRightCorner);
  m_pRibbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  m_pView = new CConvertView(m_app.m_arrLogLines, this);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_pRibbon);
  layout->addWidget(m_pView, 1);
  setCentralWidget(central);
  CreateStatusBar();

  OnApplicationLook(m_app.m_nAppLook);
  m_pView->OnInitialUpdate();
}

// Each entry of kConversionCommands gets an action stored under its id and a button in the
// Conversion group, with a vertical line after the second entry; each handler is wrapped in
// RunCommand, so it runs under the busy guard.
QWidget* CMainFrameWindow::CreateHomeTab() {
  auto* home = new QWidget(this);
  auto* homeLayout = new QHBoxLayout(home);
  auto* group = new QGroupBox(QStringLiteral("Conversion"), home);
  group->setObjectName(QStringLiteral("Conversion"));
  auto* groupLayout = new QHBoxLayout(group);
  for (const CommandText& command : kConversionCommands) {
    auto* action = new QAction(ToQString(command.text), this);
    action->setStatusTip(ToQString(command.prompt));
    m_commands[command.id] = action;
    groupLayout->addWidget(CommandButton(action, group));
    if (command.id == ID_CONVERT_DOC2) {
      auto* separator = new QFrame(group);
      separator->setFrameShape(QFrame::VLine);
      groupLayout->addWidget(separator);
    }
  }
  connect(m_commands[ID_CONVERT_DOC], &QAction::triggered, this, [this] { RunCommand([this] { OnConvertFile(); }); });
  connect(m_commands[ID_CONVERT_DOC2], &QAction::triggered, this,
          [this] { RunCommand([this] { OnConvertFileTo(); }); });
  connect(m_commands[ID_CONVERT_FOLDERS], &QAction::triggered, this,
          [this] { RunCommand([this] { OnConvertFolders(); }); });
  // "Convert Template" has no handler: greyed, as the class library shows such a command.
  m_commands[ID_CONVERT_TEMPLATE]->setEnabled(false);
  homeLayout->addWidget(group);
  homeLayout->addStretch(1);
  return home;
}

// The standard entries and Recent Documents are added disabled; only Exit is live, and it closes
// the window. InstantPopup opens the menu on any click, since the button has no action of its own.
QWidget* CMainFrameWindow::CreateApplicationButton() {
  m_pFileMenu = new QMenu(QStringLiteral("File"), this);
  for (const char16_t* entry : kStandardEntries) m_pFileMenu->addAction(QString::fromUtf16(entry))->setEnabled(false);
  m_pFileMenu->addSeparator();
  m_pFileMenu->addMenu(QStringLiteral("Recent Documents"))->setEnabled(false);
  m_pFileMenu->addSeparator();
  connect(m_pFileMenu->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

  auto* button = new QToolButton(this);
  button->setObjectName(QStringLiteral("applicationButton"));
  button->setText(QStringLiteral("File"));
  button->setMenu(m_pFileMenu);
  button->setPopupMode(QToolButton::InstantPopup);
  return button;
}

// Ids 215 to 219 give five checkable looks, each stored in m_commands under its id so Command can
// find the current one; ExclusiveOptional lets the group show no mark at all, as when the current
// look lies outside that range.
QWidget* CMainFrameWindow::CreateTabRowButtons() {
  m_pStyleMenu = new QMenu(QStringLiteral("Style"), this);
  m_pLooks = new QActionGroup(this);
  m_pLooks->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (int id = ID_VIEW_APPLOOK_OFF_2007_BLUE; id <= ID_VIEW_APPLOOK_LAST; ++id) {
    QAction* look = m_pStyleMenu->addAction(ToQString(LookName(id)));
    look->setCheckable(true);
    m_pLooks->addAction(look);
    m_commands[id] = look;
    connect(look, &QAction::triggered, this, [this, id] { OnApplicationLook(id); });
  }
  auto* about = new QAction(QStringLiteral("About"), this);
  m_commands[ID_APP_ABOUT] = about;
  connect(about, &QAction::triggered, this, [this] { RunCommand([this] { OnAppAbout(); }); });

  auto* buttons = new QWidget(this);
  auto* layout = new QHBoxLayout(buttons);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* style = new QToolButton(buttons);
  style->setText(QStringLiteral("Style"));
  style->setMenu(m_pStyleMenu);
  style->setPopupMode(QToolButton::InstantPopup);
  layout->addWidget(style);
  layout->addWidget(CommandButton(about, buttons));
  return buttons;
}

// Pane 1 stretches over the free width; Pane 2 is permanent and sits at the right end, where
// temporary status tips do not cover it.
void CMainFrameWindow::CreateStatusBar() {
  statusBar()->addWidget(new QLabel(ToQString(kPane1), this), 1);
  statusBar()->addPermanentWidget(new QLabel(ToQString(kPane2), this));
}

// Uses find rather than operator[], so looking up an unknown id adds no null entry and works on a
// const window.
QAction* CMainFrameWindow::Command(int id) const {
  const auto found = m_commands.find(id);
  return found != m_commands.end() ? found->second : nullptr;
}

CMainFrame& CMainFrameWindow::Frame() { return *m_app.GetMainFrame(); }

// A call while m_bBusy is set, such as a trigger that reaches the window while a conversion
// processes events, returns without running anything.
void CMainFrameWindow::RunCommand(const std::function<void()>& command) {
  if (m_bBusy) return;
  {
    // Declared first in the block, so it is destroyed last: m_pConversion is reset, and its queued
    // input dropped, while the commands are still disabled.
    const DisabledCommands disabled(m_commands, m_bBusy);
    command();
    // What the user did meanwhile is dropped before the commands take input again.
    m_pConversion.reset();
  }
  // The lines the conversion added show at once, the newest at the bottom.
  m_pView->viewport()->update();
}

// Must come after the command's last dialog has closed and before the frame starts converting; the
// repaint is synchronous, and from then on ConversionEvents filters input and relays progress
// until RunCommand resets it.
void CMainFrameWindow::BeforeConversion() {
  repaint();
  m_pConversion = std::make_unique<ConversionEvents>();
}

// A cancelled dialog returns before BeforeConversion, so no ConversionEvents is created; picking
// dir/a.qxw converts it to dir/a.qx3 in the same folder.
void CMainFrameWindow::OnConvertFile() {
  CKTFileDialog dialog(m_app.m_strDataFolder, this);
  dialog.AddFilter(u"QXWin documents (*.qxw) ", u"*.qxw");
  if (dialog.DoModal() != QDialog::Accepted) return;
  const std::u16string source = dialog.GetPathName();
  BeforeConversion();
  Frame().ConvertOneDocument(source, WithNewExtension(source));
}

// Cancelling either dialog ends the command without converting.
void CMainFrameWindow::OnConvertFileTo() {
  CKTFileDialog dialog(m_app.m_strDataFolder, this);
  dialog.AddFilter(u"QXWin documents (*.qxw) ", u"*.qxw");
  if (dialog.DoModal() != QDialog::Accepted) return;
  const std::u16string source = dialog.GetPathName();
  CKTBrowseForFolder picker(this, std::u16string(kSelectDestinationFolder));
  if (!picker.DoModal(m_app.m_strDataFolder)) return;
  std::u16string destination = picker.GetPath();
  platform::AppendPathSeparator(destination);
  // The file name is whatever follows the last separator; if there is none, rfind gives npos and
  // npos + 1 wraps to 0, so the whole source is taken. Example: source dir/a.qxw and folder out
  // give out/a.qx3.
  destination += WithNewExtension(std::u16string_view(source).substr(source.rfind(platform::kPathSeparator) + 1));
  BeforeConversion();
  Frame().ConvertOneDocument(source, destination);
}

// Both folders start as the data folder; the dialog may change them.
void CMainFrameWindow::OnConvertFolders() {
  CConvertFolder dialog(this);
  dialog.m_strSourceFolder = m_app.m_strDataFolder;
  dialog.m_strDestFolder = m_app.m_strDataFolder;
  if (dialog.DoModal() != QDialog::Accepted) return;
  BeforeConversion();
  const std::u16string& source = dialog.m_strSourceFolder;
  // A walk that finds nothing converts nothing: the log says why instead.
  if (!platform::IsFolder(source)) {
    m_app.AppendLogLine(u"Source folder not found: " + source);
    return;
  }
  const bool scanSubfolders = dialog.m_nScanSubfolders != 0;
  // Every conversion logs its start.
  const size_t linesBefore = m_app.m_arrLogLines.size();
  // The tree walk takes its roots from these frame members, so they are set before
  // ConvertFolderTree is called.
  Frame().m_strSourceRoot = source;
  Frame().m_strDestRoot = dialog.m_strDestFolder;
  Frame().ConvertFolderTree(u"", scanSubfolders);
  // If the walk added no log line, nothing was converted and the log says so; for example, 12
  // lines before and 12 after adds the No QXW document line.
  if (m_app.m_arrLogLines.size() == linesBefore)
    m_app.AppendLogLine(u"No QXW document in " + source + (scanSubfolders ? u" or its subfolders" : u""));
}

// Wraps the change in a wait cursor. m_nAppLook is set before OnUpdateApplicationLook so the mark
// follows the new id, and the id is written to the converter's profile on every change.
void CMainFrameWindow::OnApplicationLook(int id) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_app.m_nAppLook = id;
  ApplyLook(id);
  OnUpdateApplicationLook();
  update();
  platform::Profile(platform::kConverterProfile).WriteInt(kLookSection, u"ApplicationLook", id);
  QApplication::restoreOverrideCursor();
}

// Clears every mark, then checks the action for m_nAppLook if one exists; because the action must
// be checkable, an id that is not a look leaves no mark.
void CMainFrameWindow::OnUpdateApplicationLook() {
  for (QAction* look : m_pLooks->actions()) look->setChecked(false);
  if (QAction* current = Command(m_app.m_nAppLook); current != nullptr && current->isCheckable())
    current->setChecked(true);
}

// Runs modally through RunCommand, so the conversion commands stay disabled until the box closes.
void CMainFrameWindow::OnAppAbout() {
  CAboutDlg about(this);
  about.exec();
}
