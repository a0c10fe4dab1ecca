// Signal marks with their tips, the label column of draw type 17 and the area fill, probed in the
// pane's picture.
#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

using chart_test::px;
using chart_test::py;

// Paints panes into a 600 x 400 canvas and probes single pixels, with px and py turning a bar and
// a value into the expected position. Sign marks are stored by AddSignMark and become badges and
// tip areas only when DrawPane runs, so tips are read after a paint. The label column and the area
// fill are checked from values, draw type and fill fields set before the paint. This helper
// compares tip areas edge by edge, without tolerance.
bool same_rect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ChartMarks, MarksOfTypesOneToThreeGetABadgeAndATip) {
  vexoui_InitInstance();
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  pane._numData = 20;
  pane.AddSignMark(3, 200, 1, u"买入", u"开仓", u"long text");
  pane.AddSignMark(5, 100, 4, u"skipped", u"", u"");
  // Both texts are longer than their fields: the title keeps 9 characters and the label 19, each
  // followed by a terminator.
  pane.AddSignMark(8, 150, 3, u"a title that is far too long", std::u16string(40, u'L').c_str(), u"");
  ASSERT_EQ(pane.m_signMarks.size(), 3u);
  EXPECT_EQ(std::u16string(pane.m_signMarks[2].title), u"a title t") << "cut to its field, terminator included";
  EXPECT_EQ(std::u16string(pane.m_signMarks[2].label), std::u16string(19, u'L'));
  wb_test::Canvas canvas(600, 400);
  pane.DrawPane(canvas.dc());
  ASSERT_TRUE(canvas.save("chart_sign_marks.png"));
  const std::vector<tagTipItem>& tips = pane.m_tipDialog.m_items;
  ASSERT_EQ(tips.size(), 2u) << "no tip for type 4";
  EXPECT_TRUE(same_rect(tips[0].area, RECT{px(3) - 11, py(200) - 11, px(3) + 11, py(200) + 11}));
  EXPECT_EQ(tips[0].text1, u"买入");
  EXPECT_EQ(tips[0].text3, u"long text");
  // Tips follow the order of the marks but leave out type 4, so the second tip belongs to the
  // third mark.
  EXPECT_TRUE(same_rect(tips[1].area, RECT{px(8) - 11, py(150) - 11, px(8) + 11, py(150) + 11}));
  // The badges' picture: the library's red and grey icons, centred on the mark.
  wb_test::Canvas red(23, 23), grey(23, 23);
  DrawIconEx(red.dc(), 0, 0, SharedImages.chartIcons[0], 23, 23, 0, nullptr, DI_NORMAL);
  DrawIconEx(grey.dc(), 0, 0, SharedImages.chartIcons[2], 23, 23, 0, nullptr, DI_NORMAL);
  // The icon's top left corner is 11 pixels left of and above the mark, so its pixel (5, 11) lands
  // here. Type 1 shows icon 0 and type 3 icon 2.
  EXPECT_EQ(canvas.at(px(3) - 11 + 5, py(200) - 11 + 11), red.at(5, 11));
  EXPECT_EQ(canvas.at(px(8) - 11 + 5, py(150) - 11 + 11), grey.at(5, 11));
  // The two icons must differ at the probed pixel, or the checks above would pass with the wrong
  // badge.
  EXPECT_NE(red.at(5, 11), grey.at(5, 11));
  // Without bars nothing is drawn and the tips are gone.
  pane._numData = 0;
  pane.DrawPane(canvas.dc());
  EXPECT_TRUE(pane.m_tipDialog.m_items.empty());
}

TEST(ChartMarks, LabelColumnStacksEachCharacterDownwards) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  // The characters are stacked below the plot, so the bottom margin has to be high enough for
  // three text rows.
  pane.m_marginBottom = 60;
  pane.m_barWidth = 12;
  pane.m_barSpacing = 8;
  ASSERT_EQ(pane.AllocLineValues(4, 10, 0, 0), 1);
  pane.m_drawTypes[0] = 17;
  pane._numData = 10;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 10; ++i) pane.m_lineValues[k][i] = 10;
  std::u16string label = u"ABC";
  // copy writes exactly three characters and no terminator, so the label's end relies on what the
  // field already holds.
  label.copy(pane.m_timeLabels[0].text, 3);
  pane.m_toolColor = RGB(0, 255, 255);
  wb_test::Canvas canvas(600, 400);
  pane.DrawPane(canvas.dc());
  ASSERT_TRUE(canvas.save("chart_label_column.png"));
  SIZE extent{};
  {
    wb_test::Canvas probe(10, 10);
    SelectObject(probe.dc(), pane.m_font);
    GetTextExtentPoint32W(probe.dc(), u"ABC", 3, &extent);
  }
  const int w = extent.cx / 3;
  // Bar 0 starts at 60 + 8 = 68 and is 12 wide; a character is centred in it, so a width of 8
  // would give x = 70.
  const int x = static_cast<int>(60 + 8 + (12 - w) / 2.0);
  // Text is smoothed: a pixel of the label is one of the cyan shades over the background.
  const std::vector<uint32_t> pixels = canvas.pixels();
  auto cyan = [&](int xx, int y) {
    const uint32_t p = pixels[static_cast<size_t>(y) * 600 + xx];
    const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Blends of cyan with a dark background keep green equal to blue and red low. A grey cannot
    // pass, since its red equals its green and cannot be both below 40 and above 60.
    return g == b && g > 60 && r < 40;
  };
  // Each character's row band holds cyan pixels inside the bar's column only.
  for (int c = 0; c < 3; ++c) {
    // Rows start at the plot's bottom, y = 340, and follow each other at the text height plus 2
    // pixels.
    const int top = 400 - 60 + c * (extent.cy + 2);
    int inside = 0, outside = 0;
    for (int y = top; y < top + extent.cy; ++y) {
      // With a step of 20 the scan also covers bars 1 and 2, at 88 and 108, so a label drawn in a
      // neighbouring slot counts as outside.
      for (int xx = 40; xx < 130; ++xx) {
        if (cyan(xx, y)) (xx >= x && xx < x + 12 ? inside : outside)++;
      }
    }
    EXPECT_GT(inside, 0) << "character " << c;
    EXPECT_EQ(outside, 0) << "character " << c;
  }
}

TEST(ChartMarks, AreaFillFollowsTheLineAndDropsWhereItEnds) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  ASSERT_EQ(pane.AllocLineValues(1, 40, 0, 0), 1);
  pane.m_lineSlots[0].shown = 0;  // no polyline over the fill
  pane._numData = 40;
  // Bars 31 to 39 keep what AllocLineValues left in them, and the test counts on the fill treating
  // them as the line's end.
  for (int i = 0; i <= 30; ++i) pane.m_lineValues[0][i] = 200;
  pane.m_fillLine = 1;
  pane.m_fillLineIndex = 0;
  pane.m_fillColor = RGB(10, 120, 240);
  const uint32_t fill = wb_test::rgb_of(pane.m_fillColor);
  wb_test::Canvas canvas(600, 400);
  pane.DrawPane(canvas.dc());
  ASSERT_TRUE(canvas.save("chart_area_fill.png"));
  EXPECT_EQ(canvas.at(px(10), py(100)), fill);
  // Just before the last valid bar and 10 units under the line, so the fill must still reach up to
  // the line here.
  EXPECT_EQ(canvas.at(px(29) + 1, py(190)), fill);
  EXPECT_NE(canvas.at(px(31), py(100)), fill) << "the fill drops to the bottom after bar 30";
  EXPECT_NE(canvas.at(px(10), py(200) - 3), fill) << "nothing above the line";
  EXPECT_EQ(canvas.at(61, py(100)), fill) << "from the plot's left edge";

  // Only the last value valid: a sliver 2 pixels right of its slot centre.
  for (int i = 0; i < 40; ++i) pane.m_lineValues[0][i] = chart_test::invalid();
  pane.m_lineValues[0][39] = 200;
  pane.DrawPane(canvas.dc());
  ASSERT_TRUE(canvas.save("chart_area_fill_last.png"));
  // This spot lay past the end of the first fill, so its colour can only come from the second
  // paint.
  EXPECT_EQ(canvas.at(px(39) + 1, py(100)), fill);
  EXPECT_NE(canvas.at(px(39) + 4, py(100)), fill);
}

}  // namespace
