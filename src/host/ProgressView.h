#pragma once
// Draws the progress: a bar on a terminal, lines otherwise. The bar is redrawn only when what it
// shows changes (the converter posts the same value many times when it halved a large total) and
// follows the terminal's width; a line is printed at most once per whole percent. The bar is full
// only for a conversion that succeeded, and is not drawn again once the converter said that the
// conversion failed. What the converter writes to its standard error passes through here too, so
// that it starts on a line of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "system/Window.h"

namespace host {

class ProgressView {
 public:
  // deferEnd: the bar is filled only once the conversion is known to have succeeded (Finish), so
  // that a failed one leaves it where it stopped.
  ProgressView(bool terminal, bool deferEnd);

  void Show(const platform::PostedMessage& message);
  // The terminal changed its size: the bar is drawn again to its new width.
  void Resized();
  // The end of the conversion: a successful one fills the bar; then the line ends.
  void Finish(bool succeeded);
  // Ends a drawn bar, so that what follows starts on a line of its own.
  void EndLine();

  // Passes on what the converter wrote to its standard error, a whole line at a time, escaped.
  void Relay(const char* bytes, size_t size);
  // The converter has ended: the rest of its last line.
  void EndRelay();

 private:
  void RelayLine(std::string_view line);
  // The bar's cells on a terminal of the given width: "[", the cells, "] 100%" and the last
  // column left free, as a terminal may wrap on it. 0, no bar, when too few cells would fit.
  static int BarCells(int columns);
  // Steps may run past the total; until the conversion has succeeded the bar stops short of
  // full. Any window can post any value: nothing outside 0 to 100 may reach the drawing.
  long long Percent() const;
  // The whole percent a line shows, past 100 for steps beyond the total; the steps themselves
  // without a total.
  long long WholePercent() const;
  void DrawBar(long long percent);

  const std::string m_failedWords;
  bool m_terminal;
  bool m_deferEnd;
  // Standard error writes onto the bar's terminal.
  bool m_sharesTerminal;
  bool m_barActive = false;  // a conversion's bar began and has not been finished
  bool m_barDrawn = false;   // the bar is the last thing on the terminal's current line
  bool m_failed = false;     // the converter wrote its failure line
  int m_cells = 0;           // of the bar last drawn; 0 when the terminal was too narrow for one
  // The converter's line on standard error that has not ended yet.
  std::string m_errLine;
  long long m_shown = -1;   // the percentage the bar shows
  long long m_printed = 0;  // the whole percent of the last line printed
  int64_t m_total = 0;
  int64_t m_done = 0;
};

}  // namespace host
