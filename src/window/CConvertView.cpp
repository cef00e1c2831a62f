/*
 * Draws the log lines row by row in a scroll area whose vertical scroll bar counts lines, not
 * pixels. OnInitialUpdate has to run before the first paint, as the row height comes from the font
 * it sets. The scroll range is set again on each resize and whenever a paint finds a line count
 * other than at the last paint, which also jumps to the newest lines.
 */
#include "window/CConvertView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "window/QtText.h"

namespace {

constexpr int kWheelDelta = 120;
constexpr int kTextLeft = 4;

// A log line without the line end it carries in memory.
std::u16string_view Shown(std::u16string_view line) {
  while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

CConvertView::CConvertView(const std::vector<std::u16string>& lines, QWidget* parent)
    : QAbstractScrollArea(parent), m_lines(lines) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(1);
}

void CConvertView::OnInitialUpdate() {
  m_font = QFont(QStringLiteral("Arial"), 10);
  // The height of one line of text in the font; each row adds 2 pixels to it.
  m_nLineHeight = QFontMetrics(m_font, viewport()).size(Qt::TextSingleLine, QStringLiteral("0")).height();
  ScrollToEnd();
}

int CConvertView::Rows() const { return std::max(1, viewport()->height() / RowHeight()); }

// With 100 lines and 20 rows the end is 90, so at the end the last line sits on the middle row.
int CConvertView::RangeEnd() const { return LineCount() - Rows() / 2; }

int CConvertView::Position() const { return verticalScrollBar()->value(); }

void CConvertView::ScrollToEnd() {
  // A scroll bar cannot end below its start: a negative end shows as the range 0 to 0.
  verticalScrollBar()->setRange(0, std::max(0, RangeEnd()));
  verticalScrollBar()->setPageStep(Rows());
  verticalScrollBar()->show();
}

void CConvertView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), Qt::white);
  if (m_lines.empty()) return;

  const int rows = Rows();
  if (LineCount() != m_nLastLineCount) {
    // Lines came since the range was last set (a conversion adds them): the range follows them,
    // or the newest lines could never be reached.
    m_bPainting = true;
    ScrollToEnd();
    // Puts the newest line on the bottom row; with fewer lines than rows the value falls below 0
    // and the scroll bar holds it at 0.
    verticalScrollBar()->setValue(LineCount() - rows);
    m_bPainting = false;
    m_nLastLineCount = LineCount();
  }
  painter.setFont(m_font);
  painter.setPen(Qt::black);
  const int position = Position();
  const int last = std::min(position + rows, LineCount() - 1);
  for (int line = position; line <= last; ++line) {
    const int top = (line - position) * RowHeight();
    painter.drawText(QRect(kTextLeft, top + 1, viewport()->width() - kTextLeft, m_nLineHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     ToQString(Shown(m_lines[static_cast<size_t>(line)])));
  }
}

void CConvertView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ScrollToEnd();
}

void CConvertView::OnMouseWheel(int delta) {
  const int step = std::max(1, Rows() / 5);
  // Each notch of 120 moves a fifth of the rows, at least one: 240 with 25 rows moves 10 lines up;
  // a delta under 120 moves nothing, as the integer division drops it.
  const int position = std::clamp(Position() - (delta / kWheelDelta) * step, 0, std::max(0, RangeEnd()));
  if (position < LineCount()) verticalScrollBar()->setValue(position);
}

void CConvertView::wheelEvent(QWheelEvent* event) {
  OnMouseWheel(event->angleDelta().y());
  event->accept();
}

void CConvertView::scrollContentsBy(int, int dy) {
  // The paint that set the value draws all rows itself.
  if (m_bPainting) return;
  // dy counts lines, as the scroll bar steps by one line; moving the drawn pixels by dy rows
  // leaves only the uncovered rows to be painted.
  viewport()->scroll(0, dy * RowHeight());
}
