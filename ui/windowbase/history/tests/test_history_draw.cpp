// Painting the panes and the cross-hair over their pictures.
#include <cmath>

#include "base/calculation/vexo_calc_formula.h"
#include "platform/gdi/image.h"
#include "platform/testing/testing.h"
#include "platform/user/paint.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Fills a 1200 by 800 chart with made-up daily bars and checks what its panes paint. SetUp loads
// the bars, sizes the chart, rebuilds its data and drains the message queue, so a test starts with
// nothing left to paint. The tests then change view or cursor fields directly, trigger a draw and
// compare two pictures of a pane: the pixels in the host window and the bitmap behind the pane's
// memory DC. The last test hands that bitmap to a Python script, which works out the candles and
// axis texts on its own.
class HistoryDrawing : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make(1200, 800);
    show_instrument(chart_, instrument());
    int32_t i = 0;
    // Skipped days do not advance i, so the bars lie without gaps from slot 0 and i is their count
    // at the end.
    for (int32_t d : calendar_) {
      if (d < 20150101 || d >= kLastTradeDate) continue;
      // Prices are integers in hundredths: a slow rise plus a wave of up to 150. At i = 36 this
      // gives 1000 + 9 + 149 = 1158, that is 11.58.
      const int32_t mid = 1000 + i / 4 + static_cast<int32_t>(150 * std::sin(i / 23.0));
      // The offsets of open and close repeat every 12 bars and stay between low and high. They
      // give each kind of candle: i = 0 rises (mid - 3 to mid + 4), i = 1 opens and closes at mid
      // + 1, i = 2 falls (mid + 5 to mid - 2).
      chart_->m_daySrc[i] = bar(static_cast<uint32_t>(d), mid - 3 + (i % 3) * 4, mid + 12 + i % 7, mid - 11 - i % 5,
                                mid + 4 - (i % 4) * 3, 1000 + (i * 37) % 900);
      ++i;
    }
    chart_->m_daySrcCount = i;
    chart_->OnSize(1200, 800);
    chart_->ResetData(1, 1);
    vexo::testing::run_until_idle();
  }

  // The pixels of pane i as the screen shows them.
  std::vector<uint32_t> on_screen(int i) {
    // Both rectangles are in screen coordinates, so subtracting the host's corner turns the pane's
    // edges into positions in the host's picture. Masking the top byte leaves only colour to
    // compare, as memory_picture does.
    const vexo::display::Picture picture = vexo::testing::window_image(host_);
    RECT r{};
    GetWindowRect(chart_->m_panes[i].GetSafeHwnd(), &r);
    RECT host{};
    GetWindowRect(host_, &host);
    std::vector<uint32_t> out;
    for (int y = r.top - host.top; y < r.bottom - host.top; ++y) {
      for (int x = r.left - host.left; x < r.right - host.left; ++x) out.push_back(picture.at(x, y) & 0xFFFFFF);
    }
    return out;
  }

  std::vector<uint32_t> memory_picture(int i) {
    // The bitmap currently selected into the pane's memory DC is read, so the result follows the
    // pane if it selects another one after a resize.
    std::vector<uint32_t> out = wb_test::pixels_of(static_cast<HBITMAP>(GetCurrentObject(chart_->m_panes[i].m_memDC, OBJ_BITMAP)));
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
  }

  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(HistoryDrawing, TheChartOfTenYears) {
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_daily_zoom15.png")));
  EXPECT_GT(chart_->m_visibleCount, 0);
  // The fields are set first because OnSize works out the new bar geometry from them. Starting at
  // bar 0, the whole series must then be visible.
  chart_->m_zoomLevel = 27;  // the narrowest bars that still leave ten years readable
  chart_->m_firstShown = 0;
  chart_->OnSize(1200, 800);
  EXPECT_EQ(chart_->m_visibleCount, chart_->m_showCount);
  vexo::testing::run_until_idle();
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_daily_zoom27.png")));
}

TEST_F(HistoryDrawing, PanesPaintAtOnceUpToZoom22AndLaterAbove) {
  for (int zoom : {22, 23}) {
    SCOPED_TRACE(zoom);
    chart_->m_zoomLevel = zoom;
    // Pending paints are drained first; otherwise an update region left from earlier would pass
    // for one made by DrawAllChart.
    vexo::testing::run_until_idle();
    for (int i = 0; i < chart_->m_paneCount; ++i) {
      chart_->m_paneCursorDirty[i] = 0;
      EXPECT_FALSE(GetUpdateRect(chart_->m_panes[i].GetSafeHwnd(), nullptr, FALSE));
    }
    chart_->DrawAllChart(0);
    for (int i = 0; i < chart_->m_paneCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(chart_->m_paneCursorDirty[i], 1);
      // At zoom 23 the pane is only invalidated and keeps an update region. At 22 it must have
      // none, and its pixels must already be on screen although the test has not pumped messages
      // since the draw.
      EXPECT_EQ(GetUpdateRect(chart_->m_panes[i].GetSafeHwnd(), nullptr, FALSE) != 0, zoom == 23);
      if (zoom == 22) {
        EXPECT_EQ(on_screen(i), memory_picture(i));
      }
    }
  }
}

TEST_F(HistoryDrawing, TheCrossHairComesAndGoesOverTheCleanPictures) {
  chart_->m_cursorMode = 1;
  chart_->m_cursorIndex = 20;
  // Only pane 1 gets a height for the horizontal line; -1 stands for no height in the others.
  // Those panes must still differ from their memory picture, as the vertical line crosses them
  // too.
  for (int i = 0; i < chart_->m_paneCount; ++i) chart_->m_crossPoint[i] = POINT{300, i == 1 ? 60 : -1};
  chart_->DrawAllCorssCursor();
  for (int i = 0; i < chart_->m_paneCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(on_screen(i), memory_picture(i));
    const vexoChartBase& pane = chart_->m_panes[i];
    // The centre of bar 20: left margin, one gap, half a bar, then 20 slots of bar plus gap. The
    // vertical line snaps to this x and does not use the 300 given as the mouse's x.
    const int x = static_cast<int>(pane.m_marginLeft + pane.m_barSpacing + pane.m_barWidth / 2 +
                                   20 * (pane.m_barWidth + pane.m_barSpacing));
    EXPECT_EQ(chart_->m_crossCursor[i].m_line1From.x, x);
    EXPECT_EQ(chart_->m_crossCursor[i].m_line2From.y, i == 1 ? 60 : -1);
  }
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_cross.png")));
  chart_->m_cursorMode = 0;
  chart_->DrawAllCorssCursor();
  // With the cursor mode off, each pane must match its memory picture again pixel by pixel, so no
  // trace of the lines may stay on screen.
  for (int i = 0; i < chart_->m_paneCount; ++i) EXPECT_EQ(on_screen(i), memory_picture(i)) << i;
}

TEST_F(HistoryDrawing, InKeyboardModeTheMainLineSitsAtTheCursorBarsClose) {
  chart_->m_cursorMode = 1;
  chart_->m_keyCursor = 1;
  // 100000 lies far past the series and has to end on the last bar, as the std::min below
  // computes.
  for (int index : {5, 40, 100000}) {
    SCOPED_TRACE(index);
    chart_->m_cursorIndex = index;
    for (int i = 0; i < chart_->m_paneCount; ++i) chart_->m_crossPoint[i] = POINT{300, 70};
    chart_->DrawAllCorssCursor();
    const int bar = std::min(chart_->m_firstShown + index, chart_->m_showCount - 1);
    const double close = chart_->m_dayShow[bar].close / 100.0;
    // Pane 0 ignores the mouse height of 70 and takes the y of the close, converted from
    // hundredths. Pane 1 has no price scale to follow and keeps 70.
    EXPECT_EQ(chart_->m_crossCursor[0].m_line2From.y, chart_->m_panes[0].ValueToPixel(close, 0, 1));
    EXPECT_EQ(chart_->m_crossCursor[1].m_line2From.y, 70);
  }
}

}  // namespace
}  // namespace history_test

namespace history_test {
namespace {

// Python recomputes, from the bar file and the zoom row alone, the window, the main range
// (highs, lows, moving averages, 10 % margin), the bar geometry, every candle's wick and body
// in pane 0's picture and the value-axis texts.
constexpr const char* kCandleCheck = R"PY(
import struct, sys
from PIL import Image
bars_path, png, params, geo = sys.argv[1:5]
recs = open(bars_path, 'rb').read()
bars = []
for at in range(0, len(recs), 122):
    date, status, pre, o, h, l, c = struct.unpack_from('<IBiiiii', recs, at)
    bars.append((date, o, h, l, c))
periods = [int(p) for p in params.split(',')]
width, height, bar_w, bar_s, up, down, lines = geo.split(';')
width, height = int(width), int(height)
bar_w, bar_s = float(bar_w), float(bar_s)
up, down = int(up), int(down)
allowed_extra = {int(x) for x in lines.split(',')}
left, right_margin, top, bottom = 2, 60, 30 + 16, height
room = width - left - right_margin - bar_s - 2.0
fit = int(room / (bar_w + bar_s))
n = len(bars)
first = max(n - fit, 0)
visible = min(fit, n, n - first)
hi, lo = 0.0, 1e11
closes = [b[4] for b in bars]
for p in periods:
    for i in range(first, first + visible):
        if i + 1 < p: continue
        v = sum(closes[i - p + 1:i + 1]) / p / 100.0 * 100
        if v > 0:
            hi = max(hi, float(int(v))); lo = min(lo, float(int(v)))
for b in bars[first:first + visible]:
    hi = max(hi, b[2])
    if 0 < b[3] < lo: lo = b[3]
margin = (hi - lo) * 0.1 / 100
vmax, vmin = hi / 100 + margin, lo / 100 - margin
def y(v):
    r = int(bottom - (bottom - top) * (v - vmin) / (vmax - vmin))
    return min(max(r, top + 1), bottom - 1)
img = Image.open(png).convert('RGB')
px = img.load()
def colref(rgb): return rgb[0] | rgb[1] << 8 | rgb[2] << 16
bad = []
for k in range(visible):
    d, o, h, l, c = bars[first + k]
    o, h, l, c = o / 100, h / 100, l / 100, c / 100
    x_left = int(left + bar_s + k * (bar_w + bar_s))
    x_right = int(left + bar_s + k * (bar_w + bar_s) + bar_w)
    centre = int(left + bar_s + bar_w / 2 + k * (bar_w + bar_s))
    if c == o: continue
    pen = up if c > o else down
    ok = {pen} | allowed_extra
    body_top, body_bottom = sorted((y(o), y(c)))
    for row in range(y(h) + 1, y(l)):
        if c > o and body_top < row < body_bottom: continue  # a rising body is hollow
        if colref(px[centre, row]) not in ok: bad.append(('wick', k, row, colref(px[centre, row])))
    for row in range(body_top + 1, body_bottom):
        col = x_left if c > o else x_left + 1
        if colref(px[col, row]) not in ok: bad.append(('body', k, row, colref(px[col, row])))
    if c > o and body_bottom - body_top > 2:
        inside = colref(px[(x_left + x_right) // 2 + 1, (body_top + body_bottom) // 2])
        if inside == pen and x_right - x_left > 3: bad.append(('hollow', k, inside))
print('window', first, visible)
print('bad', bad[:5], len(bad))
steps = 9 if height >= 300 else (5 if height >= 200 else 3)
step = (vmax - vmin) / steps
texts = []
for j in range(steps):
    v = vmax - j * step
    texts.append('%.2f' % (int(v * 100) / 100))
print('values', ' '.join(texts))
)PY";

TEST_F(HistoryDrawing, CandlesAndAxisTextsMatchAnIndependentWalk) {
  // -1 asks ResetData to place the window at the newest bars, which is where the script puts it
  // with max(n - fit, 0).
  chart_->m_firstShown = -1;
  chart_->ResetData(1, 0);
  const vexoChartBase& pane = chart_->m_panes[0];
  // The records go out as raw memory. The script steps 122 bytes at a time and unpacks the leading
  // fields without padding, so a change to the layout of tagHistoryData must be repeated there.
  std::string bytes(reinterpret_cast<const char*>(chart_->m_dayShow),
                    static_cast<size_t>(chart_->m_showCount) * sizeof(tagHistoryData));
  const std::string barsPath = home_.file("bars.bin");
  vexo::testing::write_file(barsPath, bytes);
  const std::string png = wb_test::picture_dir() + "/history_pane0.png";
  ASSERT_TRUE(vexo::save_bitmap(static_cast<HBITMAP>(GetCurrentObject(pane.m_memDC, OBJ_BITMAP)), wb_test::u16(png)));
  const tagVexoCalcFormula* ma = chart_->m_paneFormula[0];
  std::string params;
  for (int p = 0; p < ma->line_count; ++p) params += (p ? "," : "") + std::to_string(ma->params[p].value);
  std::string lines;
  // Average lines may cover parts of a candle, so their colours, and one grey, are accepted beside
  // the candle's own. They are written as COLORREF numbers with red in the low byte, the form the
  // script's colref builds.
  for (int k = 0; k < ma->line_count; ++k) lines += std::to_string(pane.m_lineColors[k]) + ",";
  lines += std::to_string(RGB(0x90, 0x90, 0x90));
  // The order must match the script's split on semicolons: width, height, bar width, gap, rising
  // colour, falling colour, accepted colours.
  const std::string geo = std::to_string(pane.m_width) + ";" + std::to_string(pane.m_height) + ";" +
                          std::to_string(pane.m_barWidth) + ";" +
                          std::to_string(pane.m_barSpacing) + ";" + std::to_string(pane.m_upColor) + ";" +
                          std::to_string(pane.m_downColor) + ";" + lines;
  const std::string out = wb_test::python(kCandleCheck, {barsPath, png, params, geo});
  std::string texts = "values";
  for (int j = 0; j < pane.m_priceLabelCount; ++j) texts += " " + wb_test::utf8(pane.m_priceLabels[j].right);
  // One comparison covers the window, the candles and the labels. The script prints up to five bad
  // pixels with kind, bar and row, so a failure shows where to look.
  EXPECT_EQ(out, "window " + std::to_string(chart_->m_firstShown) + " " + std::to_string(chart_->m_visibleCount) +
                     "\nbad [] 0\n" + texts + "\n");
}

}  // namespace
}  // namespace history_test
