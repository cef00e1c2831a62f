// The conversion commands run from the main window with their dialogs answered: the documents they
// write, the log lines they add, and the commands disabled while one runs.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <filesystem>

#include "WindowTestSupport.h"
#include "app/CMainFrame.h"
#include "app/InteractiveWindow.h"
#include "lib/QxwSample.h"
#include "system/CommandLine.h"
#include "system/Progress.h"
#include "support/TestEnvironment.h"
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

// What the window was like at the first step a conversion reported: the steps come in while the
// conversion runs, with no event handled in between.
struct DuringConversion {
  CMainFrame* frame = nullptr;
  CMainFrameWindow* window = nullptr;
  PaintWatch* watch = nullptr;
  bool seen = false;
  int cursor = -1;  // the override cursor's shape, -1 without one
  int paints = 0;
  std::vector<QWidget*> visibleWindows;
  QImage shown;     // what the window's backing store holds: what the screen shows
  QImage rendered;  // the window drawn afresh
};

void ObserveFirstStep(void* context, uint32_t type, uint64_t value) {
  auto& state = *static_cast<DuringConversion*>(context);
  if (!state.seen) {
    state.seen = true;
    state.cursor = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape() : -1;
    state.paints = state.watch->paints;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) state.visibleWindows.push_back(top);
    state.shown = state.window->screen()->grabWindow(state.window->winId()).toImage();
    state.rendered = state.window->grab().toImage();
  }
  state.frame->ReportProgress(type, value);
}

TEST_F(Commands, AConversionRunsUnderTheWaitCursorInAWindowDrawnWhole) {
  CMainFrameWindow window(m_app);
  window.show();
  PaintWatch watch(window.View()->viewport(), m_app);
  DuringConversion state;
  state.frame = m_app.GetMainFrame();
  state.window = &window;
  state.watch = &watch;
  platform::SetProgressReceiver(ObserveFirstStep, &state);
  int paintsWhenDialogClosed = -1;
  AnswerNextDialog([&](QWidget* dialog) {
    Pick(dialog, m_source);
    paintsWhenDialogClosed = watch.paints;
  });
  window.Command(ID_CONVERT_DOC)->trigger();

  ASSERT_TRUE(state.seen);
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
    EXPECT_TRUE(lines[0].size() > c.line.size() + 1 && lines[0].ends_with(" " + c.line))
        << lines[0];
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
