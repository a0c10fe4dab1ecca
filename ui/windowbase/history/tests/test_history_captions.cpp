// The history chart's captions: the header and caption items of the main pane for a table of
// cursor positions, periods, adjustments and instrument kinds, compared with what Python builds
// from the same bar records and colour table; the time box, and the captions drawn headless.
#include <cmath>
#include <sstream>

#include "base/calculation/vexo_calc_formula.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "platform/gdi/image.h"
#include "platform/testing/testing.h"
#include "ui/windowbase/history/tests/history_fixture.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace history_test {
namespace {

// Builds the header items from the records' bytes. Input lines: the colour table (hex), the
// daily records (hex), the minute records (hex), then one case per line:
// "minute market type adjust period first cursor count".
const char* const kHeaderScript = R"PY(
import struct, sys
lines = sys.stdin.read().split('\n')
env = bytes.fromhex(lines[0])
color = lambda word: struct.unpack_from('<I', env, 4 * word)[0]
daily = bytes.fromhex(lines[1])
minute = bytes.fromhex(lines[2])
def day(i):
    r = daily[122 * i:122 * (i + 1)]
    date, pre, o, h, l, c = struct.unpack_from('<I', r, 0)[0], *struct.unpack_from('<iiiii', r, 5)
    settle_ref = struct.unpack_from('<i', r, 29)[0]
    amount, volume = struct.unpack_from('<qq', r, 82)
    return dict(date=date, pre=pre, settle_ref=settle_ref, o=o, h=h, l=l, c=c, v=volume, a=amount)
def mins(i):
    r = minute[227 * i:227 * (i + 1)]
    t = struct.unpack_from('<i', r, 1)[0]
    o, h, l, c = struct.unpack_from('<iiii', r, 6)
    v, a = struct.unpack_from('<qq', r, 26)
    date, ref = struct.unpack_from('<ii', r, 66)
    return dict(time=t, o=o, h=h, l=l, c=c, v=v, a=a, date=date, ref=ref)
def price(p):
    return '%.2f' % (p / 100.0)
def count(v):
    if v < 10000: return str(v)
    if v < 10000000: return '%.02f万' % (v / 10000.0)
    return '%.02f亿' % (v / 100000000.0)
def pcolor(p, ref):
    return color(3) if p > ref else color(4) if p < ref else color(5)
periods = ['日线', '周线', '月线', '季线', '年线', '', '一分钟', '三分钟', '五分钟', '十五分钟', '三十分钟',
           '六十分钟', '', '二小时', '三小时', '四小时']
out = []
for line in lines[3:]:
    if not line: continue
    is_min, market, typ, adjust, period, first, cursor, n = map(int, line.split())
    items = [('600000', color(1), 4), ('浦发', color(2), 0)]
    name = periods[period]
    if typ in (10, 11): items.append(('(%s)' % name, color(0), 4))
    else: items.append(('(%s-%s)' % (name, {1: '前复权', 2: '后复权'}.get(adjust, '除权')), color(0), 4))
    c = first + cursor
    if cursor < 0 or c >= n: c = n - 1
    if is_min:
        b = mins(c)
        prev = mins(c - 1 if c > 0 else c)
        items.append(('%d-%d-%d %02d:%02d' % (b['date'] // 10000, b['date'] % 10000 // 100, b['date'] % 100,
                                              b['time'] // 36000, b['time'] // 600 % 60), color(0), 6))
        ref = prev['c']
        change_ref = ref if c > 0 else b['o']
        fund_ref = b['ref']
    else:
        b = day(c)
        items.append(('%d-%d-%d' % (b['date'] // 10000, b['date'] % 10000 // 100, b['date'] % 100), color(0), 6))
        ref = b['pre']
        change_ref = b['settle_ref'] if typ in (5, 6, 7, 8, 10) else b['pre']
        fund_ref = ref
    if market == 99:
        items += [('基金净值:', pcolor(b['c'], fund_ref), 2), (price(b['c']), pcolor(b['c'], fund_ref), 6)]
    else:
        for label, value, col in [('开:', price(b['o']), pcolor(b['o'], ref)), ('高:', price(b['h']), pcolor(b['h'], ref)),
                                  ('低:', price(b['l']), pcolor(b['l'], ref)), ('收:', price(b['c']), pcolor(b['c'], ref)),
                                  ('量:', count(b['v']), color(6)), ('额:', count(b['a']), color(7)),
                                  ('涨幅:', '--' if change_ref == 0 else '%.02f%%' % ((b['c'] - change_ref) * 100.0 / change_ref),
                                   pcolor(b['c'], ref))]:
            items += [(label, col, 2), (value, col, 6)]
    out.append(';'.join('%s|%06X|%d' % i for i in items))
print('\n'.join(out))
)PY";

// Finds the ink of each caption item in a pane picture and checks it against Pango's measurement
// of the item's text in the face the shared 18-pixel font maps to (WenQuanYi Micro Hei, sized so
// ascent + descent is the 18-pixel cell). The chart's text has unhinted metrics: a text's width is
// measured at 64 times the size (where hinting moves nothing), scaled back and rounded up to whole
// pixels as a measured extent is. Input rows: "picture x y" (picture: an index into argv) and then,
// tab-separated, "hex-text colour gap" per item; the row's items follow one another, each advanced
// by its measured width and its gap. argv: the pictures. Prints "ok" or the mismatches.
const char* const kStripScript = R"PY(
import math, sys
import gi
import numpy as np
from PIL import Image
gi.require_version('Pango', '1.0')
gi.require_version('PangoCairo', '1.0')
from gi.repository import Pango, PangoCairo
pictures = [np.array(Image.open(path).convert('RGB')).astype(int) for path in sys.argv[1:]]
context = PangoCairo.FontMap.get_default().create_context()
face = Pango.FontDescription.from_string('WenQuanYi Micro Hei')
face.set_absolute_size(1000 * Pango.SCALE)
metrics = context.get_metrics(face, None)
em = 18 * 1000 / ((metrics.get_ascent() + metrics.get_descent()) / Pango.SCALE)
face.set_absolute_size(64 * em * Pango.SCALE)
def width(text):
    layout = Pango.Layout.new(context)
    layout.set_font_description(face)
    layout.set_text(text, -1)
    return math.ceil(layout.get_extents()[1].width / Pango.SCALE / 64 - 1e-6)
def rgb(c): return np.array([c & 255, (c >> 8) & 255, (c >> 16) & 255])
problems = []
for row in sys.stdin.read().split('\n'):
    if not row: continue
    head, *items = row.split('\t')
    picture, x, y = map(int, head.split())
    img = pictures[picture]
    W = img.shape[1]
    # The row's background: its most common colour.
    colours, counts = np.unique(img[y:y + 20].reshape(-1, 3), axis=0, return_counts=True)
    bg = colours[counts.argmax()]
    for item in items:
        text, colour, gap = item.split(' ')
        text, colour = bytes.fromhex(text).decode('utf-8'), rgb(int(colour, 16))
        w = width(text)
        x0, x1 = max(0, x - 1), min(W, x + w + 1)
        band = img[y:y + 20, x0:x1]
        near_colour = np.abs(band - colour).sum(axis=2)
        off_background = np.abs(band - bg).sum(axis=2)
        columns = np.where(((near_colour < off_background) & (off_background > 60)).any(axis=0))[0]
        if len(columns) == 0:
            problems.append('%s: no ink in %d..%d' % (text, x0, x1))
        else:
            left, right = x0 + columns[0], x0 + columns[-1] + 1
            if not x - 1 <= left <= x + 4 or not x + w - 5 <= right <= x + w + 1:
                problems.append('%s: ink %d..%d, Pango places it at %d..%d' % (text, left, right, x, x + w))
        x += w + int(gap)
print('ok' if not problems else '\n'.join(problems))
)PY";

std::string hex_bytes(const void* data, std::size_t size) {
  return hex_of(std::string(static_cast<const char*>(data), size));
}

std::string items_text(const std::vector<vexoHistoryChart::tagCaptionItem>& items) {
  std::string out;
  for (const auto& item : items) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "|%06X|%d", item.color, item.gap);
    out += (out.empty() ? "" : ";") + wb_test::utf8(item.text) + tail;
  }
  return out;
}

class Captions : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make(1200, 800);
    show_instrument(chart_, named(instrument()));
    for (int32_t i = 0; i < kBars; ++i) {
      const int32_t mid = 1000 + static_cast<int32_t>(90 * std::sin(i / 5.0));
      tagHistoryData& d = days_[i];
      d = bar(static_cast<uint32_t>(calendar_[500 + i]), mid - 4, mid + 9, mid - 9, mid + (i % 3) * 5 - 5,
              static_cast<int64_t>(i) * i * i * 9000 + 7);
      d.pre_settle = i == 3 ? 0 : mid + 2;
      if (i == 4) d.pre_close = 0;
      if (i == 6) d.close = d.pre_close;
      tagMinuteDataBase& m = minutes_[i];
      m = tagMinuteDataBase{};
      m.time = (9 * 60 + 31 + i) * 600;
      m.trade_date = 20240308;
      m.open = mid - 1;
      m.high = mid + 6;
      m.low = mid - 7;
      m.close = i == 5 ? 0 : mid + (i % 4) - 2;
      m.volume = 100 + i;
      m.amount = m.volume * mid;
      m.ref_price = 990;
    }
  }

  static tagStockBaseIndex named(tagStockBaseIndex r) {
    const std::u16string name = u"浦发";
    std::memcpy(r.wname, name.data(), name.size() * sizeof(char16_t));
    return r;
  }

  static constexpr int32_t kBars = 12;
  vexoHistoryChart* chart_ = nullptr;
  tagHistoryData days_[kBars];
  tagMinuteDataBase minutes_[kBars];
};

TEST_F(Captions, HeaderItemsEqualPythonsFromTheSameBars) {
  struct Case {
    int minute, market, type, adjust, period, first, cursor;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 2},   {0, 0, 0, 1, 0, 0, 2},  {0, 0, 0, 2, 1, 2, 3},   {0, 0, 10, 1, 0, 0, 1},
      {0, 0, 11, 2, 2, 0, 7},  {0, 0, 5, 0, 0, 0, 2},  {0, 0, 8, 0, 0, 0, 3},   {0, 0, 0, 0, 0, 0, 4},
      {0, 0, 0, 0, 0, 0, -1},  {0, 0, 0, 0, 0, 5, 30}, {0, 99, 0, 0, 0, 0, 6},  {0, 0, 6, 0, 0, 0, 11},
      {1, 0, 0, 0, 8, 0, 0},   {1, 0, 0, 0, 8, 0, 6},  {1, 0, 0, 1, 6, 3, 2},   {1, 99, 0, 0, 6, 0, 4},
      {1, 0, 0, 0, 6, 0, 5},   {1, 0, 0, 0, 6, 0, -1},
  };
  std::string input = hex_bytes(&uwpEnv, sizeof uwpEnv) + "\n" + hex_bytes(days_, sizeof days_) + "\n" +
                      hex_bytes(minutes_, sizeof minutes_) + "\n";
  std::vector<std::string> ours;
  for (const Case& c : cases) {
    tagStockBaseIndex record = named(instrument(static_cast<uint8_t>(c.type)));
    record.key = (record.key & ~0xFFull) | static_cast<uint64_t>(c.market);
    *chart_->m_stock = record;
    chart_->m_minuteMode = c.minute;
    chart_->m_fuquanMode = c.adjust;
    chart_->m_periodIndex = c.period;
    chart_->m_firstShown = c.first;
    chart_->m_cursorIndex = c.cursor;
    chart_->m_showCount = kBars;
    std::copy(std::begin(days_), std::end(days_), chart_->m_dayShow);
    std::copy(std::begin(minutes_), std::end(minutes_), chart_->m_minShow);
    ours.push_back(items_text(chart_->HeaderItems()));
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d\n", c.minute, c.market, c.type, c.adjust, c.period,
                  c.first, c.cursor, kBars);
    input += line;
  }
  const vexo::testing::RunResult python = vexo::testing::run_python(kHeaderScript, {}, input);
  ASSERT_EQ(python.exit_code, 0);
  std::istringstream lines(python.out);
  for (std::size_t k = 0; k < ours.size(); ++k) {
    SCOPED_TRACE(k);
    std::string expected;
    std::getline(lines, expected);
    EXPECT_EQ(ours[k], expected);
  }
}

TEST_F(Captions, CaptionRowsNameTheFormulaOrLeaveItToTheLabels) {
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t mid = 1000 + static_cast<int32_t>(100 * std::sin(i / 9.0));
    chart_->m_daySrc[i] = bar(static_cast<uint32_t>(calendar_[400 + i]), mid, mid + 9, mid - 9, mid + 2);
  }
  chart_->m_daySrcCount = 300;
  chart_->m_firstShown = 0;
  chart_->OnSize(1200, 800);
  chart_->ResetData(1, 1);
  chart_->m_cursorIndex = 2;
  // MA: the labels carry the parameters and no name; the early MA60 has no value yet.
  const std::string ma = items_text(chart_->CaptionItems(0));
  EXPECT_EQ(ma.rfind("MA5:|", 0), 0u) << ma;
  EXPECT_NE(ma.find(";MA60:|"), std::string::npos) << ma;
  // A formula without formatted labels: name, then the parameters in brackets.
  chart_->m_paneFormula[2] = vexoCalc_GetFormula(u"MACD");
  chart_->ResetData(0, 1);
  const std::string macd = items_text(chart_->CaptionItems(2));
  char head[64];
  std::snprintf(head, sizeof head, "MACD|%06X|2;(12,26,9)|%06X|2;DIF:", uwpEnv.color(0), uwpEnv.color(0));
  EXPECT_EQ(macd.rfind(head, 0), 0u) << macd;
  EXPECT_NE(macd.find(";DEA:"), std::string::npos);
  EXPECT_NE(macd.find(";MACD:"), std::string::npos);
}

TEST_F(Captions, AnOutsideIndicatorShowsItsNameAndItsDeclaredLines) {
  const char* const name = "\xcb\xab\xcf\xdf";  // 双线 in GBK
  std::strcpy(chart_->m_paneFormulaName[2].name, name);
  chart_->m_paneFormulaName[2].isOutside = 1;
  chart_->m_paneFormula[2] = nullptr;
  vexo::history::OutsideIndicator record;
  record.propCount = 3;
  std::strcpy(record.props[0].name, "CLOSE");
  std::strcpy(record.props[1].name, "\xca\xd5");  // 收
  std::strcpy(record.props[2].name, "OPEN");
  chart_->m_indicators[name] = record;
  vexoChartBase& pane = chart_->m_panes[2];
  pane.AllocLineValues(3, 4, 0, 0);
  pane._numData = 4;
  const double lines[3][4] = {{1, 3.14159, 2.5, 4}, {0, -0.5, 1.005, 8.125}, {6, 7, 9.999, 0}};
  for (int k = 0; k < 3; ++k) std::copy(lines[k], lines[k] + 4, pane.m_lineValues[k]);
  vexoCalc_setinvalid(&pane.m_lineValues[2][3], 1);
  char head[64];
  std::snprintf(head, sizeof head, "双线|%06X|2;", uwpEnv.color(0));
  const auto tail = [](const char* close, const char* shou, const char* open) {
    char text[160];
    std::snprintf(text, sizeof text, "CLOSE:%s|%06X|6;收:%s|%06X|6;OPEN:%s|%06X|6", close, uwpEnv.color(32), shou,
                  uwpEnv.color(33), open, uwpEnv.color(34));
    return std::string(text);
  };
  struct Case {
    int cursor;
    std::string items;
  };
  // Past the pane's bars, or without a cursor, the last bar's values; an invalid value leaves its
  // label alone.
  for (const Case& c : {Case{1, tail("3.14", "-0.50", "7.00")}, Case{2, tail("2.50", "1.00", "10.00")},
                        Case{-1, tail("4.00", "8.12", "")}, Case{9, tail("4.00", "8.12", "")}}) {
    SCOPED_TRACE(c.cursor);
    chart_->m_cursorIndex = c.cursor;
    EXPECT_EQ(items_text(chart_->CaptionItems(2)), head + c.items);
  }
  // An indicator the chart does not hold: neither name nor values.
  chart_->m_indicators.erase(name);
  EXPECT_EQ(items_text(chart_->CaptionItems(2)), "");
}

// A strip row for kStripScript.
std::string strip_row(int picture, int x, int y, const std::vector<vexoHistoryChart::tagCaptionItem>& items) {
  char head[48];
  std::snprintf(head, sizeof head, "%d %d %d", picture, x, y);
  std::string row = head;
  for (const auto& item : items) {
    char tail[32];
    std::snprintf(tail, sizeof tail, " %06X %d", item.color, item.gap);
    row += "\t" + hex_of(wb_test::utf8(item.text)) + tail;
  }
  return row + "\n";
}

TEST_F(Captions, DrawnStripsAgreeWithPangosMeasurement) {
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t mid = 1000 + static_cast<int32_t>(100 * std::sin(i / 9.0));
    chart_->m_daySrc[i] = bar(static_cast<uint32_t>(calendar_[400 + i]), mid, mid + 9, mid - 9, mid + 2, 5000 + i * 977);
  }
  chart_->m_daySrcCount = 300;
  chart_->m_firstShown = -1;
  chart_->OnSize(1200, 800);
  chart_->ResetData(1, 1);
  chart_->m_paneFormula[2] = vexoCalc_GetFormula(u"MACD");
  chart_->ResetData(0, 1);
  chart_->m_cursorIndex = chart_->m_visibleCount / 2;
  // No pane under the mouse: no price box over the rows.
  for (POINT& p : chart_->m_crossPoint) p = POINT{-1, -1};
  chart_->DrawAllChart(1);
  chart_->DrawAllFormulaInfo();
  // The main pane's header and caption rows, and an indicator pane's row (MACD with its
  // parameters and line values).
  const vexoChartBase& main = chart_->m_panes[0];
  const vexoChartBase& macd = chart_->m_panes[2];
  const std::string pictures[2] = {wb_test::picture_dir() + "/history_caption_strips.png",
                                   wb_test::picture_dir() + "/history_caption_strip_macd.png"};
  ASSERT_TRUE(vexo::save_bitmap(static_cast<HBITMAP>(GetCurrentObject(main.m_memDC, OBJ_BITMAP)), wb_test::u16(pictures[0])));
  ASSERT_TRUE(vexo::save_bitmap(static_cast<HBITMAP>(GetCurrentObject(macd.m_memDC, OBJ_BITMAP)), wb_test::u16(pictures[1])));
  const std::string input = strip_row(0, main.m_marginLeft, 5, chart_->HeaderItems()) +
                            strip_row(0, main.m_marginLeft + 1, main.m_marginTop + 1, chart_->CaptionItems(0)) +
                            strip_row(1, macd.m_marginLeft + 1, macd.m_marginTop + 1, chart_->CaptionItems(2));
  const vexo::testing::RunResult python = vexo::testing::run_python(kStripScript, {pictures[0], pictures[1]}, input);
  ASSERT_EQ(python.exit_code, 0);
  EXPECT_EQ(python.out, "ok\n");
}

TEST_F(Captions, TimeBoxTextReadsOnlyABarOfTheSeries) {
  std::copy(std::begin(days_), std::end(days_), chart_->m_dayShow);
  std::copy(std::begin(minutes_), std::end(minutes_), chart_->m_minShow);
  chart_->m_showCount = kBars;
  struct Case {
    int minute, first, cursor;
    std::u16string text;
  };
  char day3[16];
  const auto d = static_cast<int32_t>(days_[3].date);
  std::snprintf(day3, sizeof day3, "%d-%02d-%02d", d / 10000, d % 10000 / 100, d % 100);
  for (const Case& c : {Case{0, 1, 2, wb_test::u16(day3)}, Case{1, 0, 4, u"3-8 09:35"}, Case{0, 5, 7, u""},
                        Case{0, 0, -1, u""}, Case{1, 11, 1, u""}}) {
    SCOPED_TRACE(c.cursor);
    chart_->m_minuteMode = c.minute;
    chart_->m_firstShown = c.first;
    chart_->m_cursorIndex = c.cursor;
    EXPECT_EQ(chart_->TimeBoxText(), c.text);
  }
}

TEST_F(Captions, DrawnHeadless) {
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t mid = 1000 + static_cast<int32_t>(100 * std::sin(i / 9.0));
    chart_->m_daySrc[i] = bar(static_cast<uint32_t>(calendar_[400 + i]), mid, mid + 9, mid - 9, mid + 2, 5000 + i);
  }
  chart_->m_daySrcCount = 300;
  chart_->m_firstShown = -1;
  chart_->OnSize(1200, 800);
  chart_->ResetData(1, 1);
  chart_->m_cursorMode = 1;
  chart_->m_cursorIndex = chart_->m_visibleCount - 2;
  chart_->m_keyCursor = 1;
  // The mouse over the main pane: the price box sits on the cursor bar's close in keyboard mode.
  chart_->m_crossPoint[0] = POINT{600, 300};
  chart_->DrawAllChart(1);
  chart_->DrawAllFormulaInfo();
  chart_->DrawAllCorssCursor();
  vexo::testing::run_until_idle();
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(wb_test::picture_dir() + "/history_captions.png")));
  // The time box follows the cursor on the time axis: right of it, or left of it where it would
  // pass the pane's right edge (a pane narrowed to put the cursor there).
  const int last = chart_->m_paneCount - 1;
  vexoChartBase& pane = chart_->m_panes[last];
  const int x = static_cast<int>(pane.m_marginLeft + pane.m_barSpacing + pane.m_barWidth / 2 +
                                 chart_->m_cursorIndex * (pane.m_barWidth + pane.m_barSpacing));
  const int y = pane.m_height - pane.m_marginBottom + 1;
  for (const int width : {pane.m_width, x + 60}) {
    SCOPED_TRACE(width);
    HDC dc = CreateCompatibleDC(pane.m_memDC);
    HBITMAP bitmap = CreateCompatibleBitmap(pane.m_memDC, 1200, pane.m_height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const int saved = pane.m_width;
    pane.m_width = width;
    chart_->DrawFormulaInfo(dc, &pane, chart_->m_paneFormula[last], 0, chart_->m_crossPoint[last], last);
    pane.m_width = saved;
    SelectObject(dc, old);
    int w = 0;
    const std::vector<uint32_t> pixels = wb_test::pixels_of(bitmap, &w);
    const auto at = [&](int px) { return pixels[static_cast<std::size_t>(y) * w + px] & 0xFFFFFF; };
    const bool flipped = x + 75 > width;
    EXPECT_EQ(flipped, width != saved);
    EXPECT_EQ(at(x - 78) == 0x303030u, flipped);
    EXPECT_EQ(at(x + 73) == 0x303030u, !flipped);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The price box on the horizontal line of the cursor bar's close, in the main pane.
  const vexoChartBase& main = chart_->m_panes[0];
  int mw = 0;
  const std::vector<uint32_t> mainPixels =
      wb_test::pixels_of(static_cast<HBITMAP>(GetCurrentObject(main.m_memDC, OBJ_BITMAP)), &mw);
  const int32_t close = chart_->m_dayShow[chart_->m_firstShown + chart_->m_cursorIndex].close;
  const int py = main.ValueToPixel(close / 100.0, 0, 1);
  EXPECT_EQ(mainPixels[static_cast<std::size_t>(py - 8) * mw + (main.m_width - main.m_marginRight + 2)] & 0xFFFFFF,
            0x303030u);
}

}  // namespace
}  // namespace history_test
