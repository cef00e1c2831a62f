/*
 * Turns the converter's posted progress messages into a redrawn terminal bar or printed lines, and
 * passes the converter's standard error on line by line. Show resets the counters on a start
 * message and redraws on steps. DrawBar skips a redraw when neither the percentage nor the width
 * has changed. EndLine closes the bar's line before other output. Once a relayed line starts with
 * the failure words, m_failed stops all further drawing.
 */
#include "host/ProgressView.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/VisibleText.h"
#include "system/ConverterInterface.h"
#include "system/Progress.h"

namespace host {
namespace {

// The columns of the terminal on standard output: its window size, else $COLUMNS, else 80.
int TerminalColumns() {
  winsize size{};
  // A failed ioctl, as on a pipe, or a size of 0 columns falls through to $COLUMNS.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* text = std::getenv("COLUMNS");
  char* end = nullptr;
  const long columns = text != nullptr ? std::strtol(text, &end, 10) : 0;
  // Only a whole decimal number from 1 to 100000 is taken: "120x", "0" or an empty value fall back
  // to 80.
  if (text != nullptr && end != text && *end == '\0' && columns > 0 && columns <= 100000)
    return static_cast<int>(columns);
  return 80;
}

}  // namespace

ProgressView::ProgressView(bool terminal, bool deferEnd)
    : m_failedWords(Narrow(platform::kConversionFailed)),
      m_terminal(terminal),
      m_deferEnd(deferEnd),
      m_sharesTerminal(isatty(STDERR_FILENO) != 0) {}

void ProgressView::Show(const platform::PostedMessage& message) {
  switch (message.wParam) {
    case platform::kProgressMessageStart:
      // A bar left from an earlier conversion gets its own line ended before the new one starts.
      if (m_terminal) EndLine();
      m_total = message.lParam;
      m_done = 0;
      // -1 is no percentage, so the first DrawBar after a start always draws.
      m_shown = -1;
      m_printed = 0;
      m_barActive = m_terminal;
      if (m_terminal)
        DrawBar(0);
      else
        std::printf("progress start %lld\n", static_cast<long long>(message.lParam));
      break;
    case platform::kProgressMessageStep:
      // A repeated step value changes nothing and is dropped before any output.
      if (message.lParam == m_done) break;
      m_done = message.lParam;
      if (m_terminal) {
        DrawBar(Percent());
      } else if (const long long whole = WholePercent(); whole != m_printed) {
        m_printed = whole;
        std::printf("progress %lld/%lld\n", static_cast<long long>(m_done), static_cast<long long>(m_total));
      }
      break;
    case platform::kProgressMessageEnd:
      if (!m_terminal)
        std::puts("progress end");
      else if (!m_deferEnd)
        Finish(true);
      break;
    default: break;
  }
  std::fflush(stdout);
}

void ProgressView::Resized() {
  // Only a bar that has already shown a percentage is redrawn, now at the terminal's new width.
  if (m_barActive && m_shown >= 0) DrawBar(m_shown);
  std::fflush(stdout);
}

void ProgressView::Finish(bool succeeded) {
  if (succeeded && m_barActive) DrawBar(100);
  m_barActive = false;
  EndLine();
}

void ProgressView::EndLine() {
  if (m_barDrawn) std::putchar('\n');
  m_barDrawn = false;
  std::fflush(stdout);
}

void ProgressView::Relay(const char* bytes, size_t size) {
  // A line that never ends is passed on in parts.
  constexpr size_t kLongestLine = 64 * 1024;
  m_errLine.append(bytes, size);
  size_t begin = 0;
  // Each complete line goes out; begin ends just past the last line feed, so only the unfinished
  // rest stays in m_errLine.
  for (size_t end; (end = m_errLine.find('\n', begin)) != std::string::npos; begin = end + 1)
    RelayLine(std::string_view(m_errLine).substr(begin, end - begin));
  m_errLine.erase(0, begin);
  // An unfinished line reaching 64 KiB is passed on as if it had ended, which bounds the buffer.
  if (m_errLine.size() >= kLongestLine) EndRelay();
}

void ProgressView::EndRelay() {
  if (!m_errLine.empty()) RelayLine(m_errLine);
  m_errLine.clear();
}

void ProgressView::RelayLine(std::string_view line) {
  // The bar's line is ended only when standard error writes onto the same terminal; otherwise the
  // bar stays as it is.
  if (m_barDrawn && m_sharesTerminal) EndLine();
  // The converter posts all its progress before it writes its failure line: the bar is not drawn
  // again after that line.
  if (line.starts_with(m_failedWords)) m_failed = true;
  const std::string shown = Visible(line) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

int ProgressView::BarCells(int columns) {
  constexpr int kMostCells = 40;
  constexpr int kFewestCells = 10;
  // The 8 columns hold "[", "] 100%" and the free last column: 80 columns give 40 cells, 20 give
  // 12, and 17 give 9, which is too few, so 0.
  const int cells = std::min(kMostCells, columns - 8);
  return cells >= kFewestCells ? cells : 0;
}

long long ProgressView::Percent() const {
  if (m_total <= 0 || m_done <= 0) return 0;
  // Steps at or past the total show 99, never 100; only Finish draws 100.
  if (m_done >= m_total) return 99;
  return std::min(99LL,
                  static_cast<long long>(static_cast<long double>(m_done) * 100 / static_cast<long double>(m_total)));
}

long long ProgressView::WholePercent() const {
  if (m_total <= 0) return m_done;
  const long double percent = static_cast<long double>(m_done) * 100 / static_cast<long double>(m_total);
  // The clamp keeps a huge ratio within the range of long long before the cast.
  return static_cast<long long>(std::clamp(percent, -1e15L, 1e15L));
}

void ProgressView::DrawBar(long long percent) {
  if (m_failed) return;
  // The terminal's width is read at each drawing: it may have changed since the last one.
  const int cells = BarCells(TerminalColumns());
  // Nothing is written when the percentage and the width are unchanged and the bar is still on the
  // line.
  if (percent == m_shown && cells == m_cells && m_barDrawn) return;
  if (cells == 0) {
    // Too narrow now: a bar drawn before is wiped rather than left to wrap.
    if (m_barDrawn) std::fputs("\r\033[K", stdout);
    m_barDrawn = false;
  } else {
    // Truncates: with 40 cells, 57 percent gives 2280 / 100 = 22 filled cells and 18 blank ones.
    const int filled = static_cast<int>(percent * cells / 100);
    std::printf("\r[%s%s] %3lld%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(cells - filled), ' ').c_str(), percent);
    m_barDrawn = true;
  }
  m_cells = cells;
  m_shown = percent;
}

}  // namespace host
