// Axes of a pane: the grid by count and by index (pixel tables), time and price labels (their
// ink found in the picture and placed by peer/check_axes.py from the box rules and Pango's
// measurement of the mapped font), crowded time labels, the flat-range label and the last-value
// tags.
#include <sstream>

#include "ui/windowbase/chart/tests/chart_test_util.h"
#include "platform/gdi/font.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

using wb_test::rgb_of;

class ChartAxes : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_test::set_pens(pane_);
    chart_test::size_pane(pane_, 600, 400);
    pane_.m_dataCount = 100;
    pane_.m_minValue = 10;
    pane_.m_maxValue = 20;
    pane_.m_hGridCount = 0;
  }
  uint32_t paint(const std::string& name) {
    canvas_ = std::make_unique<wb_test::Canvas>(600, 400);
    pane_.DrawPane(canvas_->dc());
    EXPECT_TRUE(canvas_->save(name));
    return 0;
  }
  uint32_t at(int x, int y) const { return canvas_->at(x, y); }

  vexoChartBase pane_;
  std::unique_ptr<wb_test::Canvas> canvas_;
};

TEST_F(ChartAxes, GridByCount) {
  pane_.m_vGridCount = 3;
  pane_.m_hGridCount = 3;
  pane_.m_midLineBold = 1;
  paint("chart_axes_grid_count.png");
  const uint32_t frame = rgb_of(chart_test::kFrame), grid = rgb_of(chart_test::kGrid), bg = 0x121212;
  // Solid line at 60 + split + 1; dotted lines at W * j / 4 to its right (3 on, 3 off from the
  // top); horizontal lines every 380 / 4 = 95 rows, the middle one bold (2 pixels, solid).
  const struct {
    int x, y;
    uint32_t colour;
  } table[] = {
      {61, 7, frame},   {61, 200, frame}, {61, 384, frame}, {183, 7, grid},  {183, 8, grid},
      {183, 9, bg},     {306, 8, grid},   {428, 12, grid},  {428, 10, bg},   {67, 101, grid}, {64, 101, bg},
      {73, 291, grid},  {100, 196, grid}, {101, 196, grid}, {102, 196, grid}, {100, 194, bg}, {100, 198, bg},
  };
  for (const auto& p : table) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(ChartAxes, GridByIndexReadsOnlyItsTable) {
  pane_.m_gridByIndex = 1;
  pane_.m_solidGridCount = 2;
  // Twenty entries without a zero: the twenty dotted positions end with the table; the field
  // after it (the mouse point) must not be read as a further entry.
  for (int i = 0; i < 20; ++i) pane_.m_gridIndex[i] = 10 + 4 * i;
  pane_.m_mousePoint = {97, 97};
  paint("chart_axes_grid_index.png");
  const uint32_t frame = rgb_of(chart_test::kFrame), grid = rgb_of(chart_test::kGrid), bg = 0x121212;
  EXPECT_EQ(at(109, 7), frame);   // 60 + 490 * 10 / 100
  EXPECT_EQ(at(128, 7), frame);   // index 14
  EXPECT_EQ(at(148, 7), grid);    // index 18, the first dotted one
  EXPECT_EQ(at(148, 10), bg);
  EXPECT_EQ(at(481, 7), grid);    // index 86, the last entry
  EXPECT_EQ(at(535, 7), bg);      // index 97 is no entry
}

std::string label_script() {
  return vexo::testing::read_file(vexo::testing::source_dir() + "/ui/windowbase/chart/tests/peer/check_axes.py");
}

void set_time_label(vexoChartBase& pane, int slot, int index, COLORREF colour, const char16_t* text) {
  pane.m_timeLabels[slot].index = index;
  pane.m_timeLabels[slot].color = colour;
  std::char_traits<char16_t>::copy(pane.m_timeLabels[slot].text, text, std::char_traits<char16_t>::length(text));
}

void set_price_label(vexoChartBase& pane, int slot, double value, COLORREF colour, const char16_t* left, const char16_t* right) {
  tagPriceLabel& l = pane.m_priceLabels[slot];
  l.value = value;
  l.color = colour;
  std::char_traits<char16_t>::copy(l.left, left, std::char_traits<char16_t>::length(left));
  std::char_traits<char16_t>::copy(l.right, right, std::char_traits<char16_t>::length(right));
}

// Labels near both edges: moved inside and left-aligned with the clip rule, centred on their
// position without it; price labels at their values, one outside the range left out.
TEST_F(ChartAxes, TimeAndPriceLabels) {
  for (int clip : {1, 0}) {
    pane_.m_clipTimeLabels = static_cast<uint8_t>(clip);
    pane_.m_timeLabelCount = 3;
    set_time_label(pane_, 0, -10, RGB(255, 80, 80), u"09:30");  // x = 11
    set_time_label(pane_, 1, 50, RGB(80, 255, 80), u"11:30");   // x = 305
    set_time_label(pane_, 2, 99, RGB(80, 80, 255), u"15:00");   // x = 545
    pane_.m_priceLabelCount = 4;
    set_price_label(pane_, 0, 12, RGB(255, 255, 0), u"12.00", u"+1%");
    set_price_label(pane_, 1, 15, RGB(0, 255, 255), u"15.00", u"0%");
    set_price_label(pane_, 2, 18, RGB(255, 0, 255), u"18.00", u"-1%");
    set_price_label(pane_, 3, 25, RGB(255, 128, 0), u"25.00", u"x");
    const std::string name = "chart_axes_labels_clip" + std::to_string(clip) + ".png";
    paint(name);
    EXPECT_EQ(wb_test::python(label_script(), {wb_test::picture_dir() + "/" + name, "labels", std::to_string(clip)}), "ok\n");
  }
}

// Crowded labels: one whose text would run into the last label drawn is left out (9:30 after
// 9:15, 11:30 after 10:30); the others stand where the box rule puts them, the last one moved
// inside the right edge.
TEST_F(ChartAxes, ALabelThatWouldRunIntoTheLastOneDrawnIsLeftOut) {
  pane_.m_clipTimeLabels = 1;
  const struct {
    int index;
    COLORREF colour;
    const char16_t* text;
  } labels[] = {
      {0, RGB(255, 80, 80), u"9:15"},   {4, RGB(80, 255, 80), u"9:30"},     {12, RGB(80, 80, 255), u"10:30"},
      {14, RGB(255, 255, 60), u"11:30"}, {50, RGB(255, 60, 255), u"13:00"}, {99, RGB(60, 255, 255), u"15:00"},
  };
  pane_.m_timeLabelCount = static_cast<int>(std::size(labels));
  for (int i = 0; i < pane_.m_timeLabelCount; ++i) set_time_label(pane_, i, labels[i].index, labels[i].colour, labels[i].text);
  paint("chart_axes_labels_crowded.png");
  EXPECT_EQ(wb_test::python(label_script(), {wb_test::picture_dir() + "/chart_axes_labels_crowded.png", "crowded", "-"}), "ok\n");
}

// A flat range shows only the first label, in the chart text colour, in the middle of the pane.
TEST_F(ChartAxes, FlatRangeLabel) {
  pane_.m_minValue = pane_.m_maxValue = 15;
  pane_._numData = 5;
  pane_.m_priceLabelCount = 2;
  set_price_label(pane_, 0, 15, RGB(255, 255, 0), u"15.00", u"");
  set_price_label(pane_, 1, 15, RGB(0, 255, 255), u"16.00", u"");
  paint("chart_axes_flat.png");
  std::ostringstream colour;
  colour << std::hex << uwpEnv.chartTextColor;
  EXPECT_EQ(wb_test::python(label_script(), {wb_test::picture_dir() + "/chart_axes_flat.png", "flat", colour.str()}), "ok\n");
}

// The tag of a value line shows the value the line is drawn at (12.34, not 12.34 / 100); the close
// tag shows close / 10^d. Both boxes equal a box drawn with the same pen, brush and text.
TEST_F(ChartAxes, LastValueTags) {
  struct Case {
    int kind;
    const char16_t* text;
  };
  for (const Case& c : {Case{vexoChartBase::kIndicatorPane, u"12.34"}, Case{vexoChartBase::kCandlePane, u"12.34"}}) {
    vexoChartBase pane;
    chart_test::set_pens(pane);
    chart_test::size_pane(pane, 600, 400);
    pane.m_hGridCount = 0;
    pane.m_paneKind = c.kind;
    pane.m_minValue = 10;
    pane.m_maxValue = 20;
    tagHistoryData bar{};
    ASSERT_EQ(pane.AllocLineValues(1, 10, 0, 0), 1);
    if (c.kind == vexoChartBase::kIndicatorPane) {
      pane.m_lineSlots[0].lastMarker = 1;
      chart_test::set_line(pane, 0, {11, 12, 12.34});
    } else {
      pane.m_lineCount = 0;
      bar.open = bar.high = bar.low = 1200;
      bar.close = 1234;
      pane.m_dailyBars = &bar;
    }
    pane._numData = c.kind == vexoChartBase::kIndicatorPane ? 3 : 1;
    wb_test::Canvas picture(600, 400);
    pane.DrawPane(picture.dc());
    picture.save("chart_axes_tag_" + std::to_string(c.kind) + ".png");
    const int y = pane.ValueToPixel(12.34, 0, 1);

    wb_test::Canvas expected(600, 400, 0x121212);
    HPEN pen = CreatePen(PS_SOLID, 1, 0x555555);
    HBRUSH brush = CreateSolidBrush(0x727272);
    SelectObject(expected.dc(), pen);
    SelectObject(expected.dc(), brush);
    Rectangle(expected.dc(), 550, y - 10, 599, y + 10);
    SelectObject(expected.dc(), SharedFonts.font(18));
    SetBkMode(expected.dc(), TRANSPARENT);
    SetTextColor(expected.dc(), 0x70CFF9);
    RECT box{550, y - 10, 599, y + 10};
    DrawTextW(expected.dc(), c.text, -1, &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(expected.dc(), GetStockObject(BLACK_PEN));
    SelectObject(expected.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
    const std::vector<uint32_t> got = picture.pixels(), want = expected.pixels();
    int differing = 0;
    for (int yy = y - 10; yy < y + 10; ++yy) {
      for (int x = 551; x < 599; ++x) differing += got[yy * 600 + x] != want[yy * 600 + x];
    }
    EXPECT_EQ(differing, 0) << c.kind;
  }
}

}  // namespace
