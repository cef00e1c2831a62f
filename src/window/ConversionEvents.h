#pragma once
// A conversion runs on the window's thread. While one runs, the window still repaints and timers
// still run (from the conversion's progress reports), and the user's input is dropped: left
// queued, it would reach the commands once they are enabled again and start what nobody asked for.

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>

#include "system/Progress.h"

class ConversionEvents : public QObject {
 public:
  // From here to its end, the conversion's progress reports pass through it.
  ConversionEvents();
  // Drops the input still queued, then lets input through again.
  ~ConversionEvents() override;
  ConversionEvents(const ConversionEvents&) = delete;
  ConversionEvents& operator=(const ConversionEvents&) = delete;

  // Handles the events waiting now, the input the window system holds back among them, and drops
  // that input: a box the conversion shows next takes no key pressed before it came up.
  void DropQueuedInput();

 protected:
  // Input goes only to a box the conversion shows (it is modal: the window gets none meanwhile).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void OnProgress(void* context, uint32_t type, uint64_t value);
  void Repaint();

  platform::ProgressReceiver m_receiver = nullptr;
  void* m_pReceiverContext = nullptr;
  QElapsedTimer m_sinceRepaint;
};
