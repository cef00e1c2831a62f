#include "window/ConversionEvents.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Often enough for the window to look alive, seldom enough to cost the conversion nothing.
constexpr qint64 kRepaintIntervalMs = 40;

// Mouse, keys (shortcut overrides too), wheel, touch, tablet and context menu; shortcuts and drops.
bool IsInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return event.isInputEvent();
  }
}

// Whether an object belongs to the modal window that runs now (a box the conversion shows).
bool InModalWindow(QObject* object) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return false;
  if (object->isWidgetType()) return static_cast<QWidget*>(object)->window() == modal;
  return object->isWindowType() && object == modal->windowHandle();
}

}  // namespace

ConversionEvents::ConversionEvents() {
  m_receiver = platform::CurrentProgressReceiver(&m_pReceiverContext);
  platform::SetProgressReceiver(OnProgress, this);
  qApp->installEventFilter(this);
  m_sinceRepaint.start();
}

ConversionEvents::~ConversionEvents() {
  DropQueuedInput();
  qApp->removeEventFilter(this);
  platform::SetProgressReceiver(m_receiver, m_pReceiverContext);
}

void ConversionEvents::DropQueuedInput() {
  // The window system's input that the repaints left queued may be kept by the platform (X11)
  // until the event loop is next woken: without a wake-up it would stay there past the end and
  // reach the commands at the next event, however much later that comes.
  QCoreApplication::eventDispatcher()->wakeUp();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool ConversionEvents::eventFilter(QObject* watched, QEvent* event) {
  return IsInput(*event) && !InModalWindow(watched);
}

void ConversionEvents::OnProgress(void* context, uint32_t type, uint64_t value) {
  auto& self = *static_cast<ConversionEvents*>(context);
  if (self.m_receiver != nullptr) self.m_receiver(self.m_pReceiverContext, type, value);
  if (self.m_sinceRepaint.hasExpired(kRepaintIntervalMs)) self.Repaint();
}

void ConversionEvents::Repaint() {
  // The window system's input stays queued until the end drops it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  m_sinceRepaint.restart();
}
