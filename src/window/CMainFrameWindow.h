#pragma once
// The main window of an interactive run: a tab row in place of the ribbon ("Home" with its
// "Conversion" group, the "Style" menu, About, and the application button's "File" menu), the log
// view, and the status bar with its two panes. The conversions themselves are the main frame's
// (CMainFrame); this window asks for their files and folders and shows the log they add to.

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string_view>

class CConvertQxwToQZ3App;
class CConvertView;
class CMainFrame;
class ConversionEvents;
class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;

class CMainFrameWindow : public QMainWindow {
 public:
  // While it lives, the application's message boxes and wait cursor are this window's.
  explicit CMainFrameWindow(CConvertQxwToQZ3App& app, QWidget* parent = nullptr);
  ~CMainFrameWindow() override;

  // The commands (each, and the about box, runs with the conversion commands disabled and never
  // inside another).
  // Convert one document beside its source.
  void OnConvertFile();
  // Convert one document into a chosen folder.
  void OnConvertFileTo();
  // Convert a folder tree.
  void OnConvertFolders();
  void OnApplicationLook(int id);
  void OnAppAbout();

  // The action of a command id of the tab row; null for an id it does not have.
  QAction* Command(int id) const;
  QMenu* FileMenu() const { return m_pFileMenu; }
  QMenu* StyleMenu() const { return m_pStyleMenu; }
  QTabWidget* Ribbon() const { return m_pRibbon; }
  CConvertView* View() const { return m_pView; }

 private:
  void OnCreate();
  QWidget* CreateHomeTab();
  QWidget* CreateApplicationButton();
  QWidget* CreateTabRowButtons();
  void CreateStatusBar();
  // The radio mark on the current look.
  void OnUpdateApplicationLook();
  void RunCommand(const std::function<void()>& command);
  // A conversion runs on this thread: the dialog that started it is gone by now, so the window is
  // drawn whole before it starts; from here to the command's end the window repaints from the
  // conversion's progress and takes no input.
  void BeforeConversion();
  static int ShowMessageBox(std::u16string_view text, unsigned type);
  static void ShowWaitCursor(bool show);
  CMainFrame& Frame();

  CConvertQxwToQZ3App& m_app;
  std::map<int, QAction*> m_commands;
  QActionGroup* m_pLooks = nullptr;
  QMenu* m_pFileMenu = nullptr;
  QMenu* m_pStyleMenu = nullptr;
  QTabWidget* m_pRibbon = nullptr;
  CConvertView* m_pView = nullptr;
  bool m_bBusy = false;
  std::unique_ptr<ConversionEvents> m_pConversion;  // while a conversion runs
};
