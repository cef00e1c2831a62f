// The log view: rows, scroll range and positions for line counts and view heights, scrolling by
// the scroll bar and the wheel, and the newest lines after a conversion added some.

#include <gtest/gtest.h>

#include <QScrollBar>

#include "WindowTestSupport.h"
#include "window/CConvertView.h"

namespace {

std::vector<std::u16string> Lines(int count) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"\r\n");
  return lines;
}

// A view of the lines, sized to `rows` whole rows and `extra` pixels, painted once.
class ViewOf {
 public:
  ViewOf(int lineCount, int rows, int extra) : m_lines(Lines(lineCount)), m_view(m_lines) {
    m_view.OnInitialUpdate();
    m_view.show();  // a hidden widget gets its resizing only when shown
    Resize(rows, extra);
    m_view.grab();
  }
  void Resize(int rows, int extra) { m_view.resize(300, rows * m_view.RowHeight() + extra); }
  CConvertView& View() { return m_view; }
  std::vector<std::u16string>& LinesShown() { return m_lines; }

 private:
  std::vector<std::u16string> m_lines;
  CConvertView m_view;
};

TEST(LogView, RowsRangeAndPositionForLineCountsAndHeights) {
  const struct {
    int lines;
    int rowsHigh;
    int extraPixels;
    int rows;
    int rangeEnd;
    int position;  // after the first paint
  } cases[] = {
      {0, 10, 0, 10, -5, 0},    // no lines
      {3, 10, 0, 10, -2, 0},    // fewer lines than half the view
      {10, 10, 0, 10, 5, 0},    // the view just full
      {11, 10, 5, 10, 6, 1},    // a part row does not count
      {25, 10, 0, 10, 20, 15},  // the last line at the bottom
      {25, 9, 0, 9, 21, 16},    // odd rows: the end is lines - rows / 2 rounded down
      {25, 0, 3, 1, 25, 24},    // lower than one row: still one
      {1000, 7, 0, 7, 997, 993},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.rowsHigh << " rows + " << c.extraPixels);
    ViewOf view(c.lines, c.rowsHigh, c.extraPixels);
    EXPECT_EQ(view.View().Rows(), c.rows);
    EXPECT_EQ(view.View().RangeEnd(), c.rangeEnd);
    EXPECT_EQ(view.View().verticalScrollBar()->maximum(), std::max(0, c.rangeEnd));
    EXPECT_EQ(view.View().Position(), c.position);
  }
}

TEST(LogView, LineHeightIsTheFontsAndARowTwoPixelsMore) {
  ViewOf view(1, 5, 0);
  EXPECT_GT(view.View().LineHeight(), 8);
  EXPECT_EQ(view.View().RowHeight(), view.View().LineHeight() + 2);
  EXPECT_TRUE(view.View().verticalScrollBar()->isVisibleTo(&view.View()));
}

TEST(LogView, ScrollBarMovesByLinesPagesAndThumb) {
  ViewOf view(25, 10, 0);  // range 0 to 20, at 15
  QScrollBar& bar = *view.View().verticalScrollBar();
  const struct {
    QAbstractSlider::SliderAction action;
    int position;
  } steps[] = {
      {QAbstractSlider::SliderSingleStepSub, 14}, {QAbstractSlider::SliderPageStepSub, 4},
      {QAbstractSlider::SliderPageStepSub, 0},    {QAbstractSlider::SliderSingleStepSub, 0},
      {QAbstractSlider::SliderPageStepAdd, 10},   {QAbstractSlider::SliderPageStepAdd, 20},
      {QAbstractSlider::SliderSingleStepAdd, 20}, {QAbstractSlider::SliderToMinimum, 0},
      {QAbstractSlider::SliderToMaximum, 20},
  };
  for (const auto& step : steps) {
    bar.triggerAction(step.action);
    EXPECT_EQ(view.View().Position(), step.position) << step.action;
  }
  bar.setSliderPosition(7);
  EXPECT_EQ(view.View().Position(), 7);
}

TEST(LogView, WheelStepsAFifthOfTheRows) {
  ViewOf view(40, 10, 0);  // range 0 to 35, at 30; a step is 2 lines
  const struct {
    int delta;
    int position;
  } turns[] = {{120, 28}, {360, 22}, {-240, 26}, {-1200, 35}, {12000, 0}, {60, 0}};
  for (const auto& turn : turns) {
    view.View().OnMouseWheel(turn.delta);
    EXPECT_EQ(view.View().Position(), turn.position) << turn.delta;
  }

  ViewOf small(3, 10, 0);  // the range ends below 0
  small.View().OnMouseWheel(-120);
  EXPECT_EQ(small.View().Position(), 0);
  ViewOf few(4, 2, 0);  // a step is at least one line
  few.View().OnMouseWheel(120);
  EXPECT_EQ(few.View().Position(), 1);
}

TEST(LogView, NewLinesScrollTheNewestIntoView) {
  ViewOf view(25, 10, 0);
  view.LinesShown().resize(60, u"more\r\n");
  view.View().grab();
  EXPECT_EQ(view.View().RangeEnd(), 55);
  EXPECT_EQ(view.View().Position(), 50);
  // A resize keeps the range in step with the height.
  view.Resize(20, 0);
  EXPECT_EQ(view.View().verticalScrollBar()->maximum(), 50);
}

}  // namespace
