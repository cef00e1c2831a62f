// The conversion commands run from the main window with their dialogs answered: the documents they
// write, the log lines they add, the boxes they show, the commands disabled while one runs, and
// the window repainting and taking no input meanwhile.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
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

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "WindowTestSupport.h"
#include "app/CMainFrame.h"
#include "app/InteractiveWindow.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "system/CommandLine.h"
#include "system/Progress.h"
#include "system/Settings.h"
#include "window/CConvertView.h"
#include "window/CMainFrameWindow.h"
#include "window/QtInteractiveWindow.h"

namespace {

namespace fs = std::filesystem;
using windowtest::AnswerNextDialog;
using windowtest::AppFixture;
using windowtest::LogLines;
using windowtest::Pick;
using windowtest::PopupWatch;
using windowtest::Q;
using windowtest::U;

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

  // A command in the window shown, with `observer` seeing the conversion and the paints of the log
  // view; `answer` answers the command's dialog (by default "Convert Document" and the source
  // picked).
  void ConvertObserved(CMainFrameWindow& window, ConversionObserver& observer,
                       const std::function<void(QWidget*)>& answer = {}, int command = ID_CONVERT_DOC) {
    window.show();
    PaintWatch watch(window.View()->viewport(), m_app);
    observer.frame = m_app.GetMainFrame();
    observer.window = &window;
    observer.watch = &watch;
    platform::SetProgressReceiver(PassOnReport, &observer);
    AnswerNextDialog([&](QWidget* dialog) {
      if (answer)
        answer(dialog);
      else
        Pick(dialog, m_source);
    });
    window.Command(command)->trigger();
    observer.watch = nullptr;
  }

  std::string m_documents;
  std::string m_source;
};

const std::vector<bool> kAllDisabled(4, false);
// "Convert Template" has no handler: it stays greyed.
const std::vector<bool> kAtRest{true, true, true, false};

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
  EXPECT_EQ(CommandsEnabled(window), kAtRest);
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
  EXPECT_EQ(CommandsEnabled(window), kAtRest);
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
  EXPECT_EQ(CommandsEnabled(window), kAtRest);
}

// Confirms a name in a file or folder dialog as a user who picks it by name does: the name typed key
// by key into the dialog's name field until its completion list offers it, then Enter in that list.
void TypeIntoCompletionList(QWidget* dialog, const std::string& name) {
  auto* files = qobject_cast<QFileDialog*>(dialog);
  ASSERT_NE(files, nullptr) << "not a file dialog";
  auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* model = files->findChild<QFileSystemModel*>();
  ASSERT_TRUE(edit != nullptr && edit->completer() != nullptr && model != nullptr);
  // The list completes from the entries of the folder shown, which a thread reads.
  const QModelIndex folder = model->index(files->directory().absolutePath());
  ASSERT_TRUE(windowtest::WaitFor([&] { return model->rowCount(folder) > 0; })) << "the folder's entries never came";
  edit->setFocus();
  windowtest::TypeText(edit, Q(name));
  QWidget* list = edit->completer()->popup();
  ASSERT_TRUE(windowtest::WaitFor([&] { return edit->text() == Q(name) && list->isVisible(); }))
      << "the completion list did not come up for \"" << edit->text().toStdString() << "\"";
  windowtest::SendKey(list, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_TRUE(windowtest::WaitFor([&] { return !dialog->isVisible(); })) << "Enter did not confirm the name";
}

std::vector<QWidget*> VisibleWindows() {
  std::vector<QWidget*> visible;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) visible.push_back(top);
  return visible;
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
  visibleWindows = VisibleWindows();
  shown = window->screen()->grabWindow(window->winId()).toImage();
  rendered = window->grab().toImage();
}

// However the dialogs were answered, nothing of them stays on screen: a conversion's window is the
// only one shown while it runs, as is the destination's picker beside it while it asks.
TEST_F(Commands, AConversionRunsUnderTheWaitCursorInAWindowDrawnWhole) {
  const std::string data = m_sandbox.DataFolder();
  fs::create_directories(data + "converted");
  // The source dialog opens in the documents' folder, as it does once a document was chosen there.
  platform::Profile(platform::kConverterProfile)
      .WriteString(u"DefaultDirectory", u"QxwDocuments", U(m_documents + "/"));
  const struct {
    const char* name;
    int command;
    bool typeSource;
    bool typeDestination;  // for "Convert Document Select Dest."
    std::string destination;
  } cases[] = {
      {"source picked", ID_CONVERT_DOC, false, false, m_documents + "/Noise Survey.qx3"},
      {"source typed", ID_CONVERT_DOC, true, false, m_documents + "/Noise Survey.qx3"},
      {"source and destination typed", ID_CONVERT_DOC2, true, true, data + "converted/Noise Survey.qx3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(c.destination);
    CMainFrameWindow window(m_app);
    DuringConversion state;
    int paintsWhenDialogClosed = -1;
    std::vector<QWidget*> visibleWhileAskingDestination;
    std::vector<QWidget*> destinationDialog;  // with the window
    ConvertObserved(
        window, state,
        [&](QWidget* dialog) {
          if (c.typeSource)
            TypeIntoCompletionList(dialog, "Noise Survey.QXW");
          else
            Pick(dialog, m_source);
          paintsWhenDialogClosed = state.watch->paints;
          // Asked for once the source dialog has closed (typing handles events).
          if (c.command != ID_CONVERT_DOC2) return;
          AnswerNextDialog([&](QWidget* picker) {
            visibleWhileAskingDestination = VisibleWindows();
            destinationDialog = {&window, picker};
            if (c.typeDestination)
              TypeIntoCompletionList(picker, "converted");
            else
              Pick(picker, data + "converted");
            paintsWhenDialogClosed = state.watch->paints;
          });
        },
        c.command);

    ASSERT_GT(state.steps, 0);
    EXPECT_EQ(state.cursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The dialogs are gone and the window was drawn after they went.
    EXPECT_EQ(state.visibleWindows, std::vector<QWidget*>{&window});
    std::sort(visibleWhileAskingDestination.begin(), visibleWhileAskingDestination.end());
    std::sort(destinationDialog.begin(), destinationDialog.end());
    EXPECT_EQ(visibleWhileAskingDestination, destinationDialog);
    EXPECT_GT(state.paints, paintsWhenDialogClosed);
    ASSERT_FALSE(state.shown.isNull());
    EXPECT_TRUE(state.shown.save(Q(windowtest::ScreenshotPath("DuringConversion.png"))));
    // What it holds is the window as it is now (its log view has the new start line since).
    const QRect ribbon(window.Ribbon()->mapTo(&window, QPoint(0, 0)), window.Ribbon()->size());
    EXPECT_EQ(state.shown.size(), state.rendered.size());
    EXPECT_EQ(state.shown.copy(ribbon).convertToFormat(QImage::Format_RGB32),
              state.rendered.copy(ribbon).convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(fs::is_regular_file(c.destination));
  }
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

// Input as a test gives it. Posted to a widget, it reaches the widget whenever the window's thread
// handles events, a conversion's repaints too; given to the window system's queue, as a user's
// input comes, it waits until the event loop takes the window system's events, which the repaints
// leave queued.
struct Delivery {
  const char* name;
  // A click of the left button in the middle of a widget.
  void (*click)(QWidget* widget);
  // A key pressed and released on a widget.
  void (*key)(QWidget* widget, Qt::Key key);
};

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

void SendKeyToWidget(QWidget* widget, Qt::Key key) {
  widget->setFocus();
  windowtest::SendKey(widget, key);
}

const Delivery kDeliveries[] = {
    {"posted to the widgets", PostClick, PostKey},
    {"through the window system's queue", windowtest::SendClick, SendKeyToWidget},
};

// Input on the window: clicks on two conversion commands and on the application button (which
// opens its menu), and the space key on a third command.
std::vector<std::function<void()>> Input(const Delivery& delivery, CMainFrameWindow& window) {
  return {
      [&] { delivery.click(windowtest::CommandButton(window, ID_CONVERT_DOC)); },
      [&] { delivery.click(windowtest::CommandButton(window, ID_CONVERT_FOLDERS)); },
      [&] { delivery.click(window.findChild<QToolButton*>(QStringLiteral("applicationButton"))); },
      [&] { delivery.key(windowtest::CommandButton(window, ID_CONVERT_DOC2), Qt::Key_Space); },
  };
}

// At the first step the input is given, and from then on every dialog and menu noted.
struct InputDuringConversion : ConversionObserver {
  explicit InputDuringConversion(const Delivery& d) : delivery(d) {}
  void Step(int number) override {
    if (number != 1) return;
    popups = std::make_unique<PopupWatch>();
    for (const auto& give : Input(delivery, *window)) give();
  }

  const Delivery& delivery;
  std::unique_ptr<PopupWatch> popups;
};

TEST_F(Commands, InputDuringAConversionIsDroppedNotReplayed) {
  for (const Delivery& delivery : kDeliveries) {
    SCOPED_TRACE(delivery.name);
    m_app.m_arrLogLines.clear();
    CMainFrameWindow window(m_app);
    InputDuringConversion state(delivery);
    ConvertObserved(window, state);
    ASSERT_GT(state.steps, 0);
    ASSERT_TRUE(state.popups);
    EXPECT_EQ(CommandsEnabled(window), kAtRest);

    // Nothing of it opened a menu or a dialog while the conversion ran, nor does it back in the
    // event loop.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    QStringList& shown = state.popups->shown;
    EXPECT_EQ(shown.join(", ").toStdString(), "");
    EXPECT_EQ(LogLines(m_app).size(), 2u);
    // The same input now is taken, each opening its command's dialog or the menu.
    for (const auto& give : Input(delivery, window)) {
      const qsizetype before = shown.size();
      give();
      windowtest::WaitFor([&] { return shown.size() > before; }, 2000);
    }
    EXPECT_EQ(shown.join(", ").toStdString(), "Open, Convert Folder, File, Open");
  }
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

// The conversion's boxes take the user's input while it drops the rest: each box is answered by
// input given to the window system's queue.
TEST_F(Commands, TheBoxOfADocumentThatCannotBeWrittenNamesTheDestination) {
  const testsupport::ScopedEnv display("DISPLAY", ":99");
  const auto entry = reinterpret_cast<void (*)()>(RefuseLaterCommitsOnWorkFiles);
  const std::string destination = m_documents + "/Noise Survey.qx3";
  const struct {
    const char* name;
    void (*answer)(QMessageBox* box);
  } cases[] = {
      {"Return key", [](QMessageBox* box) { windowtest::SendKey(box, Qt::Key_Return, QStringLiteral("\r")); }},
      {"click on OK", [](QMessageBox* box) { windowtest::SendClick(box->button(QMessageBox::Ok)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_workFileCommits = 0;
    ASSERT_EQ(sqlite3_auto_extension(entry), SQLITE_OK);
    CMainFrameWindow window(m_app);
    window.show();
    QStringList boxes;
    const auto answer = [&](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr);
      boxes.push_back(message->text());
      c.answer(message);
      EXPECT_TRUE(windowtest::WaitFor([&] { return !box->isVisible(); }, 2000)) << "the box did not take the answer";
    };
    AnswerNextDialog([&](QWidget* dialog) {
      AnswerNextDialog([&](QWidget* box) {
        answer(box);
        // Asked for once this box has closed (waiting for that handles events).
        AnswerNextDialog(answer);
      });
      Pick(dialog, m_source);
    });
    window.Command(ID_CONVERT_DOC)->trigger();
    sqlite3_cancel_auto_extension(entry);

    EXPECT_EQ(boxes, (QStringList{Q("The database " + destination + " could not be written."),
                                  Q("Error opening sqlite database.\n\n" + destination +
                                    ": it cannot be written\n\nSee log in " + destination + ".log")}));
    EXPECT_EQ(m_app.m_nExitCode, 1);
    EXPECT_FALSE(fs::exists(destination));
  }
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
