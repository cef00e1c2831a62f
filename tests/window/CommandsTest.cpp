// The conversion commands run from the main window with their dialogs answered: the documents they
// write, the log lines they add, the boxes they show, the commands disabled while one runs, and
// the window repainting and taking no input meanwhile.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include "WindowTestSupport.h"
#include "app/CMainFrame.h"
#include "app/InteractiveWindow.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "system/CommandLine.h"
#include "system/Progress.h"
#include "window/CConvertView.h"
#include "window/CMainFrameWindow.h"
#include "window/QtInteractiveWindow.h"

namespace {

namespace fs = std::filesystem;
using windowtest::AnswerNextDialog;
using windowtest::AppFixture;
using windowtest::LogLines;
using windowtest::Pick;
using windowtest::Q;

constexpr int ID_CONVERT_DOC = 32771;
constexpr int ID_CONVERT_FOLDERS = 32772;
constexpr int ID_CONVERT_DOC2 = 32773;
constexpr int ID_CONVERT_TEMPLATE = 32774;

// Counts the paints of a widget and the log lines there were at the last one.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* widget, const CConvertQxwToQZ3App& app) : m_app(app) { widget->installEventFilter(this); }
  int paints = 0;
  size_t linesAtLastPaint = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      linesAtLastPaint = m_app.m_arrLogLines.size();
    }
    return false;
  }

 private:
  const CConvertQxwToQZ3App& m_app;
};

// What a test sees of a conversion: each progress report comes to Step() on its way to the main
// frame, while the conversion runs.
struct ConversionObserver {
  virtual ~ConversionObserver() = default;
  // number: 1 for the first report.
  virtual void Step(int number) = 0;

  CMainFrame* frame = nullptr;
  CMainFrameWindow* window = nullptr;
  PaintWatch* watch = nullptr;
  int steps = 0;
};

void PassOnReport(void* context, uint32_t type, uint64_t value) {
  auto& observer = *static_cast<ConversionObserver*>(context);
  observer.Step(++observer.steps);
  observer.frame->ReportProgress(type, value);
}

class Commands : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    m_documents = m_sandbox.Folder("documents");
    m_source = m_documents + "/Noise Survey.QXW";
    qxtools::WriteSampleDocument(m_source);
  }

  // Whether the conversion commands were enabled while the dialog ran.
  std::vector<bool> CommandsEnabled(const CMainFrameWindow& window) const {
    std::vector<bool> enabled;
    for (const int id : {ID_CONVERT_DOC, ID_CONVERT_DOC2, ID_CONVERT_FOLDERS, ID_CONVERT_TEMPLATE})
      enabled.push_back(window.Command(id)->isEnabled());
    return enabled;
  }

  // "Convert Document" on the source in the window shown, with `observer` seeing the conversion
  // and the paints of the log view; `picked` runs once the file dialog has been answered.
  void ConvertObserved(CMainFrameWindow& window, ConversionObserver& observer,
                       const std::function<void()>& picked = {}) {
    window.show();
    PaintWatch watch(window.View()->viewport(), m_app);
    observer.frame = m_app.GetMainFrame();
    observer.window = &window;
    observer.watch = &watch;
    platform::SetProgressReceiver(PassOnReport, &observer);
    AnswerNextDialog([&](QWidget* dialog) {
      Pick(dialog, m_source);
      if (picked) picked();
    });
    window.Command(ID_CONVERT_DOC)->trigger();
    observer.watch = nullptr;
  }

  std::string m_documents;
  std::string m_source;
};

const std::vector<bool> kAllDisabled(4, false);
const std::vector<bool> kAllEnabled(4, true);

TEST_F(Commands, ConvertDocumentWritesItBesideTheSource) {
  CMainFrameWindow window(m_app);
  std::vector<bool> whileAsking;
  AnswerNextDialog([&](QWidget* dialog) {
    whileAsking = CommandsEnabled(window);
    // The dialog opens in the data folder the first time.
    EXPECT_EQ(qobject_cast<QFileDialog*>(dialog)->directory().absolutePath() + "/",
              QString::fromStdU16String(m_app.m_strDataFolder));
    Pick(dialog, m_source);
  });
  window.Command(ID_CONVERT_DOC)->trigger();

  EXPECT_EQ(whileAsking, kAllDisabled);
  EXPECT_EQ(CommandsEnabled(window), kAllEnabled);
  EXPECT_TRUE(fs::is_regular_file(m_documents + "/Noise Survey.qx3"));
  const std::vector<std::string> lines = LogLines(m_app);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" Start conversion: " + m_source)) << lines[0];
  EXPECT_NE(lines[1].find(" End conversion. Elapsed time: "), std::string::npos) << lines[1];
  EXPECT_EQ(m_app.m_nExitCode, 0);

  // The window shows them; the picture is kept for people to look at.
  window.show();
  const QImage shot = window.grab().toImage();
  EXPECT_EQ(window.View()->Position(), 0);
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(Q(windowtest::ScreenshotPath("MainWindow.png"))));
}

TEST_F(Commands, ConvertDocumentSelectDestinationWritesIntoTheFolderChosen) {
  const std::string out = m_sandbox.Folder("out");
  CMainFrameWindow window(m_app);
  QString pickerTitle;
  AnswerNextDialog([&](QWidget* dialog) {
    AnswerNextDialog([&](QWidget* picker) {
      pickerTitle = picker->windowTitle();
      Pick(picker, out);
    });
    Pick(dialog, m_source);
  });
  window.Command(ID_CONVERT_DOC2)->trigger();
  EXPECT_EQ(pickerTitle, "Select destination folder");
  EXPECT_TRUE(fs::is_regular_file(out + "/Noise Survey.qx3"));
  EXPECT_FALSE(fs::exists(m_documents + "/Noise Survey.qx3"));
  EXPECT_EQ(LogLines(m_app).size(), 2u);
}

TEST_F(Commands, CancelledDialogsConvertNothing) {
  CMainFrameWindow window(m_app);
  AnswerNextDialog([](QWidget* dialog) { dialog->close(); });
  window.Command(ID_CONVERT_DOC)->trigger();
  // The destination picker cancelled after a file was chosen.
  AnswerNextDialog([&](QWidget* dialog) {
    AnswerNextDialog([](QWidget* picker) { picker->close(); });
    Pick(dialog, m_source);
  });
  window.Command(ID_CONVERT_DOC2)->trigger();
  AnswerNextDialog([](QWidget* dialog) { dialog->close(); });
  window.Command(ID_CONVERT_FOLDERS)->trigger();
  EXPECT_TRUE(m_app.m_arrLogLines.empty());
  EXPECT_EQ(CommandsEnabled(window), kAllEnabled);
}

TEST_F(Commands, ConvertFoldersWalksTheTreeChosen) {
  fs::create_directories(m_documents + "/sub");
  qxtools::WriteSampleDocument(m_documents + "/sub/inner.qxw");
  const std::string out = m_sandbox.Root() + "/converted";
  CMainFrameWindow window(m_app);
  std::vector<bool> whileAsking;
  AnswerNextDialog([&](QWidget* dialog) {
    whileAsking = CommandsEnabled(window);
    // Both folders start at the data folder.
    const QString data = QString::fromStdU16String(m_app.m_strDataFolder);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("sourceFolder")->text(), data);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("destinationFolder")->text(), data);
    dialog->findChild<QLineEdit*>("sourceFolder")->setText(Q(m_documents + "/"));
    dialog->findChild<QLineEdit*>("destinationFolder")->setText(Q(out));
    dialog->findChild<QCheckBox*>("scanSubfolders")->click();
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  window.Command(ID_CONVERT_FOLDERS)->trigger();
  EXPECT_EQ(whileAsking, kAllDisabled);
  EXPECT_TRUE(fs::is_regular_file(out + "/Noise Survey.qx3"));
  EXPECT_TRUE(fs::is_regular_file(out + "/sub/inner.qx3"));
  EXPECT_EQ(LogLines(m_app).size(), 4u);
}

TEST_F(Commands, AFolderThatCannotBeWrittenFailsTheConversionInTheLog) {
  // The destination lies below a file: no folder can be made there, no database written.
  const std::string out = m_source + "/out";
  CMainFrameWindow window(m_app);
  AnswerNextDialog([&](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("sourceFolder")->setText(Q(m_documents));
    dialog->findChild<QLineEdit*>("destinationFolder")->setText(Q(out));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  testing::internal::CaptureStderr();  // the message box of a run without a display
  window.Command(ID_CONVERT_FOLDERS)->trigger();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(m_app.m_nExitCode, 1);
  const std::vector<std::string> lines = LogLines(m_app);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines.front().ends_with(" Start conversion: " + m_source)) << lines.front();
  EXPECT_NE(lines.back().find(" End conversion. Elapsed time: "), std::string::npos) << lines.back();
  EXPECT_EQ(CommandsEnabled(window), kAllEnabled);
}

// What the window was like at the first step a conversion reported: the steps come in while the
// conversion runs.
struct DuringConversion : ConversionObserver {
  void Step(int number) override;

  int cursor = -1;  // the override cursor's shape, -1 without one
  int paints = 0;
  std::vector<QWidget*> visibleWindows;
  QImage shown;     // what the window's backing store holds: what the screen shows
  QImage rendered;  // the window drawn afresh
};

void DuringConversion::Step(int number) {
  if (number != 1) return;
  cursor = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape() : -1;
  paints = watch->paints;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) visibleWindows.push_back(top);
  shown = window->screen()->grabWindow(window->winId()).toImage();
  rendered = window->grab().toImage();
}

TEST_F(Commands, AConversionRunsUnderTheWaitCursorInAWindowDrawnWhole) {
  CMainFrameWindow window(m_app);
  DuringConversion state;
  int paintsWhenDialogClosed = -1;
  ConvertObserved(window, state, [&] { paintsWhenDialogClosed = state.watch->paints; });

  ASSERT_GT(state.steps, 0);
  EXPECT_EQ(state.cursor, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The file dialog is gone and the window was drawn after it went.
  EXPECT_EQ(state.visibleWindows, std::vector<QWidget*>{&window});
  EXPECT_GT(state.paints, paintsWhenDialogClosed);
  ASSERT_FALSE(state.shown.isNull());
  EXPECT_TRUE(state.shown.save(Q(windowtest::ScreenshotPath("DuringConversion.png"))));
  // What it holds is the window as it is now (its log view has the new start line since).
  const QRect ribbon(window.Ribbon()->mapTo(&window, QPoint(0, 0)), window.Ribbon()->size());
  EXPECT_EQ(state.shown.size(), state.rendered.size());
  EXPECT_EQ(state.shown.copy(ribbon).convertToFormat(QImage::Format_RGB32),
            state.rendered.copy(ribbon).convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(fs::is_regular_file(m_documents + "/Noise Survey.qx3"));
}

TEST_F(Commands, TheBoxOfADatabaseThatCannotBeOpenedNamesTheFileAndTheReason) {
  // With a display named, the box is the window's own (the toolkit still draws offscreen).
  const testsupport::ScopedEnv display("DISPLAY", ":99");
  const std::string out = m_source + "/out";
  CMainFrameWindow window(m_app);
  window.show();
  PaintWatch watch(window.View()->viewport(), m_app);
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int cursor = -1;
  std::vector<std::string> linesShown;
  AnswerNextDialog([&](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("sourceFolder")->setText(Q(m_documents));
    dialog->findChild<QLineEdit*>("destinationFolder")->setText(Q(out));
    AnswerNextDialog([&](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr);
      text = message->text();
      icon = message->icon();
      cursor = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape() : -1;
      linesShown = LogLines(m_app);
      linesShown.resize(watch.linesAtLastPaint);
      message->button(QMessageBox::Ok)->click();
    });
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  window.Command(ID_CONVERT_FOLDERS)->trigger();

  EXPECT_EQ(text, Q("Error opening sqlite database.\n\n" + out + "/Noise Survey.qx3: Not a directory"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(cursor, Qt::ArrowCursor);
  // The view was drawn with the conversion's start line before the box came up.
  ASSERT_FALSE(linesShown.empty());
  EXPECT_TRUE(linesShown.back().ends_with(" Start conversion: " + m_source)) << linesShown.back();
  EXPECT_EQ(m_app.m_nExitCode, 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A click of the left button in the middle of a widget, and a key pressed on it: posted, they wait
// until the window's thread handles events, as the window system's input does.
void PostClick(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier));
  }
}

void PostKey(QWidget* widget, Qt::Key key) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    QCoreApplication::postEvent(widget, new QKeyEvent(type, key, Qt::NoModifier));
}

// Notes the title of every dialog that comes up and closes it.
class DialogWatch : public QObject {
 public:
  DialogWatch() { qApp->installEventFilter(this); }
  ~DialogWatch() override { qApp->removeEventFilter(this); }
  QStringList shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr) {
      shown.push_back(dialog->windowTitle());
      QMetaObject::invokeMethod(
          dialog, [dialog] { dialog->close(); }, Qt::QueuedConnection);
    }
    return false;
  }
};

// At the first step: clicks on two greyed commands and the space key on a third.
struct InputDuringConversion : ConversionObserver {
  void Step(int number) override {
    if (number != 1) return;
    PostClick(windowtest::CommandButton(*window, ID_CONVERT_DOC));
    PostClick(windowtest::CommandButton(*window, ID_CONVERT_FOLDERS));
    PostKey(windowtest::CommandButton(*window, ID_CONVERT_DOC2), Qt::Key_Space);
  }
};

TEST_F(Commands, InputDuringAConversionIsDroppedNotReplayed) {
  CMainFrameWindow window(m_app);
  InputDuringConversion state;
  ConvertObserved(window, state);
  ASSERT_GT(state.steps, 0);
  EXPECT_EQ(CommandsEnabled(window), kAllEnabled);

  // Back in the event loop, nothing of it opens a dialog.
  DialogWatch watch;
  QCoreApplication::processEvents();
  EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(", ").toStdString();
  EXPECT_EQ(LogLines(m_app).size(), 2u);
  // The same input now is taken, each opening its command's dialog.
  PostClick(windowtest::CommandButton(window, ID_CONVERT_DOC));
  QCoreApplication::processEvents();
  PostClick(windowtest::CommandButton(window, ID_CONVERT_FOLDERS));
  QCoreApplication::processEvents();
  PostKey(windowtest::CommandButton(window, ID_CONVERT_DOC2), Qt::Key_Space);
  QCoreApplication::processEvents();
  EXPECT_EQ(watch.shown.size(), 3) << watch.shown.join(", ").toStdString();
}

// The first step asks for the log to be drawn again (as when a window laid over it moves away)
// and sets a timer, then takes its time; the conversion goes on after it.
struct RepaintDuringConversion : ConversionObserver {
  void Step(int number) override {
    if (number == 1) {
      paintsAtRequest = watch->paints;
      window->View()->viewport()->update();
      QTimer::singleShot(0, [this] { stepsWhenTimerRan = steps; });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
      paintsAtLastStep = watch->paints;
    }
  }

  int paintsAtRequest = -1;
  int paintsAtLastStep = -1;
  int stepsWhenTimerRan = -1;
};

TEST_F(Commands, TheWindowRepaintsAndTimersRunDuringAConversion) {
  CMainFrameWindow window(m_app);
  RepaintDuringConversion state;
  ConvertObserved(window, state);
  // Both came while the conversion still reported steps.
  ASSERT_GT(state.steps, 2);
  EXPECT_GT(state.paintsAtLastStep, state.paintsAtRequest);
  EXPECT_GE(state.stepsWhenTimerRan, 1);
  EXPECT_LT(state.stepsWhenTimerRan, state.steps);
  EXPECT_TRUE(fs::is_regular_file(m_documents + "/Noise Survey.qx3"));
}

// Every commit on a new document's work file after the first (which makes its tables) is refused.
int g_workFileCommits = 0;

int RefuseLaterCommits(void*) { return ++g_workFileCommits > 1 ? 1 : 0; }

int RefuseLaterCommitsOnWorkFiles(sqlite3* db, const char**, const sqlite3_api_routines*) {
  const char* file = sqlite3_db_filename(db, "main");
  if (file != nullptr && std::string_view(file).ends_with(".~partial"))
    sqlite3_commit_hook(db, RefuseLaterCommits, nullptr);
  return SQLITE_OK;
}

TEST_F(Commands, TheBoxOfADocumentThatCannotBeWrittenNamesTheDestination) {
  const testsupport::ScopedEnv display("DISPLAY", ":99");
  g_workFileCommits = 0;
  const auto entry = reinterpret_cast<void (*)()>(RefuseLaterCommitsOnWorkFiles);
  ASSERT_EQ(sqlite3_auto_extension(entry), SQLITE_OK);
  CMainFrameWindow window(m_app);
  window.show();
  QStringList boxes;
  const auto answer = [&](QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message, nullptr);
    boxes.push_back(message->text());
    message->button(QMessageBox::Ok)->click();
  };
  AnswerNextDialog([&](QWidget* dialog) {
    AnswerNextDialog([&](QWidget* box) {
      AnswerNextDialog(answer);
      answer(box);
    });
    Pick(dialog, m_source);
  });
  window.Command(ID_CONVERT_DOC)->trigger();
  sqlite3_cancel_auto_extension(entry);

  const std::string destination = m_documents + "/Noise Survey.qx3";
  EXPECT_EQ(boxes, (QStringList{Q("The database " + destination + " could not be written."),
                                Q("Error opening sqlite database.\n\n" + destination +
                                  ": it cannot be written\n\nSee log in " + destination + ".log")}));
  EXPECT_EQ(m_app.m_nExitCode, 1);
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(Commands, ConvertFoldersSaysWhenItFindsNothingToConvert) {
  const std::string empty = m_sandbox.Folder("empty");
  const std::string nested = m_sandbox.Folder("nested");
  qxtools::WriteSampleDocument(m_sandbox.Folder("nested/sub") + "/inner.qxw");
  testsupport::WriteFile(empty + "/notes.txt", "no document");
  struct Case {
    std::string source;
    bool scanSubfolders;
    std::string line;
  };
  const Case cases[] = {
      {m_sandbox.Root() + "/mistyped", false, "Source folder not found: " + m_sandbox.Root() + "/mistyped"},
      {empty, true, "No QXW document in " + empty + " or its subfolders"},
      // Its document lies in a subfolder that is not scanned.
      {nested + "/", false, "No QXW document in " + nested + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    m_app.m_arrLogLines.clear();
    CMainFrameWindow window(m_app);
    AnswerNextDialog([&](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("sourceFolder")->setText(Q(c.source));
      dialog->findChild<QLineEdit*>("destinationFolder")->setText(Q(m_sandbox.Root() + "/converted"));
      if (c.scanSubfolders) dialog->findChild<QCheckBox*>("scanSubfolders")->click();
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    window.Command(ID_CONVERT_FOLDERS)->trigger();
    const std::vector<std::string> lines = LogLines(m_app);
    ASSERT_EQ(lines.size(), 1u);
    // After the date and time.
    EXPECT_TRUE(lines[0].size() > c.line.size() + 1 && lines[0].ends_with(" " + c.line)) << lines[0];
    EXPECT_EQ(m_app.m_nExitCode, 0);
  }
  // The log file has the lines too.
  EXPECT_NE(testsupport::ReadFile(m_sandbox.DataFolder() + "ConvertQxwToQZ3.log").find("Source folder not found: "),
            std::string::npos);
}

// The interactive run of start-up, with the Qt window installed and a parent window given.
class InteractiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(m_handle, sizeof m_handle, "-HWND=%08X", m_parent.Handle());
    platform::SetProcessCommandLine(2, m_argv);
    SetInteractiveWindowMaker(MakeQtInteractiveWindow);
  }
  void TearDown() override {
    SetInteractiveWindowMaker(nullptr);
    platform::SetProcessCommandLine(0, nullptr);
  }

  windowtest::Sandbox m_sandbox;
  platform::MessageWindow m_parent;
  char m_handle[32] = {};
  const char* m_argv[2] = {"ConvertQxwToQZ3", m_handle};
  CConvertQxwToQZ3App m_app;
};

// The log file's lines in the view of the window shown, and the loop until the window closes.
TEST_F(InteractiveRun, ShowsTheLogAndEndsWhenTheWindowCloses) {
  testsupport::WriteFile(m_sandbox.DataFolder() + "ConvertQxwToQZ3.log",
                         "01/02/2024 10:00:00 Start conversion: /d/a.qxw\r\n01/02/2024 10:00:01 End conversion.\r\n");
  ASSERT_TRUE(m_app.InitInstance());
  CMainFrameWindow* window = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* frame = dynamic_cast<CMainFrameWindow*>(top); frame != nullptr && frame->isVisible()) window = frame;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Untitled - Velmorph");
  EXPECT_EQ(LogLines(m_app), (std::vector<std::string>{"01/02/2024 10:00:00 Start conversion: /d/a.qxw",
                                                       "01/02/2024 10:00:01 End conversion."}));
  QTimer::singleShot(0, window, [window] { window->close(); });
  EXPECT_EQ(m_app.Run(), 0);
}

TEST_F(InteractiveRun, WithoutADisplayItSaysSoAndFails) {
  const testsupport::ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m_app.InitInstance());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no display for the interactive window"), std::string::npos) << err;
  EXPECT_EQ(m_app.ExitInstance(), 2);
}

}  // namespace
