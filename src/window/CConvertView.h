#pragma once
// The view of the main window: the conversion log, one line per row, the newest at the bottom.
// The last line can scroll up to the middle of the view.

#include <QAbstractScrollArea>
#include <QFont>

#include <string>
#include <vector>

class CConvertView : public QAbstractScrollArea {
 public:
  // The view draws the lines it is given (the application's log lines); they outlive it.
  explicit CConvertView(const std::vector<std::u16string>& lines, QWidget* parent = nullptr);

  // Makes the view's font and line height, then scrolls to the end.
  void OnInitialUpdate();
  // Sets the scroll range for the current lines and height and shows the scroll bar.
  void ScrollToEnd();

  int LineHeight() const { return m_nLineHeight; }
  int RowHeight() const { return m_nLineHeight + 2; }
  // Whole rows in the view, at least 1.
  int Rows() const;
  // The last scroll position: lines - rows / 2 (below 0 while the lines fill less than half).
  int RangeEnd() const;
  int Position() const;
  // Scrolls by wheel steps of 120 (positive: towards the first line).
  void OnMouseWheel(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int LineCount() const { return static_cast<int>(m_lines.size()); }

  int m_nLineHeight = 0;
  QFont m_font;
  int m_nLastLineCount = 0;  // the lines at the last paint
  const std::vector<std::u16string>& m_lines;
  bool m_bPainting = false;  // a position set while painting needs no scrolling of its own
};
