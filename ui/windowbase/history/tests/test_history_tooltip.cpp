// The history chart's bar tooltip: the tools' texts against Python's from the same records, their
// rectangles on the main pane's price mapping, an overlay scaled from its own first bar, and the
// cases that show none.
#include <cmath>
#include <sstream>

#include "platform/testing/testing.h"
#include "platform/user/commctrl.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Input lines: the name (hex of UTF-8), then "hexrecord" per bar; prints one text per bar, the
// line breaks written as "|".
const char* const kTipScript = R"PY(
import struct, sys
lines = sys.stdin.read().split('\n')
name = bytes.fromhex(lines[0]).decode('utf-8')
def price(p): return '%.2f' % (p / 100.0)
def count(v):
    if v < 10000: return str(v)
    if v < 10000000: return '%.02f万' % (v / 10000.0)
    return '%.02f亿' % (v / 100000000.0)
for line in lines[1:]:
    if not line: continue
    r = bytes.fromhex(line)
    date = struct.unpack_from('<I', r, 0)[0]
    o, h, l, c = struct.unpack_from('<iiii', r, 9)
    amount, volume = struct.unpack_from('<qq', r, 82)
    items = [' 日期: %d-%d-%d' % (date // 10000, date % 10000 // 100, date % 100)]
    if name: items.append(name)
    items += ['开盘: ' + price(o), '最高: ' + price(h), '最低: ' + price(l), '收盘: ' + price(c),
              '总量: ' + count(volume), '总额: ' + count(amount)]
    print(' \r\n '.join(items).replace('\r\n', '|'))
)PY";

// Minute bars: one line per cursor, "hexname decimals hexrecord" for the overlay and then for
// the main instrument; prints per cursor the texts of the tools it expects (an overlay whose
// record is all zero bytes has none), joined by "#".
const char* const kMinuteTipScript = R"PY(
import struct, sys
def count(v):
    if v < 10000: return str(v)
    if v < 10000000: return '%.02f万' % (v / 10000.0)
    return '%.02f亿' % (v / 100000000.0)
def text(name, d, r):
    t = struct.unpack_from('<i', r, 1)[0]
    o, h, l, c = struct.unpack_from('<iiii', r, 6)
    v, a = struct.unpack_from('<qq', r, 26)
    date = struct.unpack_from('<i', r, 66)[0]
    price = lambda p: '%.*f' % (d, p / 10 ** d)
    items = [' %d-%d-%d %02d:%02d' % (date // 10000, date % 10000 // 100, date % 100, t // 36000, t // 600 % 60), name,
             '开盘: ' + price(o), '最高: ' + price(h), '最低: ' + price(l), '收盘: ' + price(c),
             '总量: ' + count(v), '总额: ' + count(a)]
    return ' \r\n '.join(items).replace('\r\n', '|')
for line in sys.stdin.read().split('\n'):
    if not line: continue
    f = line.split()
    tools = []
    for name, d, record in ((f[0], f[1], f[2]), (f[3], f[4], f[5])):
        r = bytes.fromhex(record)
        if any(r): tools.append(text(bytes.fromhex(name).decode('utf-8'), int(d), r))
    print('#'.join(tools))
)PY";

std::string flat(const std::u16string& text) {
  std::string out = wb_test::utf8(text);
  for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n")) out.replace(at, 2, "|");
  return out;
}

class BarTooltip : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    InitCommonControls();  // the program registers the controls at start-up
    chart_ = make(1200, 800);
    tagStockBaseIndex record = instrument();
    const std::u16string name = u"浦发银行";
    std::memcpy(record.wname, name.data(), name.size() * sizeof(char16_t));
    show_instrument(chart_, record);
    for (int32_t i = 0; i < 300; ++i) {
      const int32_t mid = 1000 + static_cast<int32_t>(100 * std::sin(i / 9.0));
      const int32_t high = i == 7 ? mid : mid + 9;
      const int32_t low = i == 7 ? mid : mid - 9;
      chart_->m_daySrc[i] = bar(static_cast<uint32_t>(calendar_[400 + i]), mid, high, low, mid + 2, 3000 + i * 7919);
    }
    chart_->m_daySrcCount = 300;
    chart_->m_firstShown = 0;
    chart_->OnSize(1200, 800);
    chart_->ResetData(1, 1);
  }

  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(BarTooltip, TextsAndRectanglesOfTheMainBar) {
  const vexoChartBase& pane = chart_->m_panes[0];
  std::string input = hex_of("浦发银行") + "\n";
  std::vector<std::string> ours;
  for (const int cursor : {0, 7, 40}) {
    chart_->m_cursorIndex = cursor;
    const std::vector<vexoHistoryChart::tagBarTool> tools = chart_->BarTools();
    ASSERT_EQ(tools.size(), 1u);
    ours.push_back(flat(tools[0].text));
    const tagHistoryData& b = chart_->m_dayShow[cursor];
    input += hex_of(std::string(reinterpret_cast<const char*>(&b), sizeof b)) + "\n";
    // The bar's slot and its high-low span; a bar of one price reaches 0.2 % above it.
    const RECT& r = tools[0].rect;
    const double left = pane.m_marginLeft + pane.m_barSpacing + cursor * (pane.m_barSpacing + pane.m_barWidth);
    EXPECT_EQ(r.left, static_cast<LONG>(left));
    EXPECT_EQ(r.right - r.left, static_cast<LONG>(pane.m_barWidth));
    EXPECT_EQ(r.bottom, pane.ValueToPixel(b.low / 100.0, 0, 1));
    EXPECT_EQ(r.top, pane.ValueToPixel(b.high * (b.high == b.low ? 1.002 : 1.0) / 100.0, 0, 1));
    EXPECT_LT(r.top, r.bottom);
  }
  const vexo::testing::RunResult python = vexo::testing::run_python(kTipScript, {}, input);
  ASSERT_EQ(python.exit_code, 0);
  std::istringstream lines(python.out);
  for (const std::string& text : ours) {
    std::string expected;
    std::getline(lines, expected);
    EXPECT_EQ(text, expected);
  }
  // The control holds the tools of the last call only.
  chart_->m_cursorIndex = 40;
  chart_->add_tooltip();
  chart_->add_tooltip();
  EXPECT_EQ(SendMessageW(chart_->m_panes[0].m_barToolTip.GetSafeHwnd(), TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(BarTooltip, NoneBeyondTheUsableWidthOrTheSeriesOrForOtherKinds) {
  bool beyond = false;
  chart_->m_cursorIndex = chart_->m_barsFit + 3;
  EXPECT_TRUE(chart_->BarTools(&beyond).empty());
  EXPECT_TRUE(beyond);
  // A window with fewer bars than fit: a cursor past the series shows nothing.
  chart_->m_firstShown = 290;
  chart_->m_cursorIndex = 20;
  EXPECT_TRUE(chart_->BarTools(&beyond).empty());
  chart_->m_firstShown = 0;
  chart_->m_cursorIndex = 3;
  for (const int32_t kind : {202, 203}) {
    chart_->m_panes[0].m_paneKind = kind;
    EXPECT_TRUE(chart_->BarTools(&beyond).empty());
    EXPECT_FALSE(beyond);
  }
}

TEST_F(BarTooltip, AnOverlayIsScaledFromItsOwnFirstBar) {
  tagStockBaseIndex other = instrument(0, "600001", 1);
  vexo::set_text_field(other.name, "\xd6\xd0\xd0\xc5");  // GBK
  ASSERT_EQ(chart_->OverlayStock(other), 0);
  tagHistoryData* ov = chart_->m_overlayDayShow[vexoHistoryChart::stock_key(other)];
  // The overlay starts at bar 5, at half the main price.
  for (int32_t i = 5; i < 300; ++i) ov[i] = bar(chart_->m_dayShow[i].date, 500, 520, 480, 500 + i);
  chart_->m_cursorIndex = 20;
  const std::vector<vexoHistoryChart::tagBarTool> tools = chart_->BarTools();
  ASSERT_EQ(tools.size(), 2u);
  const double base = chart_->m_dayShow[0].close;
  const double own = ov[5].close;
  const auto aligned = [&](double v) { return base + (v - own) / own * base; };
  const vexoChartBase& pane = chart_->m_panes[0];
  EXPECT_EQ(tools[0].rect.top, pane.ValueToPixel(aligned(520) / 100.0, 0, 1));
  EXPECT_EQ(tools[0].rect.bottom, pane.ValueToPixel(aligned(480) / 100.0, 0, 1));
  EXPECT_NE(flat(tools[0].text).find(" \xe4\xb8\xad\xe4\xbf\xa1 | \xe5\xbc\x80\xe7\x9b\x98: 5.00 |"), std::string::npos)
      << flat(tools[0].text);
  // No overlay bar at the cursor: no overlay tool.
  chart_->m_cursorIndex = 2;
  EXPECT_EQ(chart_->BarTools().size(), 1u);
  // An overlay whose base close is 0 has no place on the main scale: no tool for it.
  ov[5].close = 0;
  chart_->m_cursorIndex = 20;
  EXPECT_EQ(chart_->BarTools().size(), 1u);
}

TEST_F(BarTooltip, MinuteTextsEqualPythonsForATableOfCursors) {
  vexoHistoryChart* chart = make(1200, 800);
  tagStockBaseIndex record = instrument();
  const std::u16string name = u"浦发银行";
  std::memcpy(record.wname, name.data(), name.size() * sizeof(char16_t));
  show_instrument(chart, record);
  chart->m_minuteMode = 1;
  chart->m_periodIndex = 6;
  chart->m_minBufferFull = 1;  // no older day is asked for
  constexpr int kBars = 240;
  for (int i = 0; i < kBars; ++i) {
    tagMinuteDataBase& m = chart->m_minSrc[i];
    std::memset(&m, 0, sizeof m);
    m.trade_date = 20241226;
    m.time = (9 * 3600 + 31 * 60 + i * 60) * 10;
    m.open = 1000 + i;
    m.high = 1010 + i;
    m.low = 990 + i;
    m.close = 1003 + i;
    m.volume = 500 + i * i * 311;
    m.amount = m.volume * m.close;
  }
  chart->m_minSrcCount = kBars;
  chart->OnSize(1200, 800);
  chart->ResetData(1, 1);
  ASSERT_EQ(chart->m_showCount, kBars);
  // An overlay of three price decimals and a wide name, from the third drawn bar on, with no bar
  // at the eleventh.
  const int32_t first = chart->m_firstShown;
  ASSERT_GT(chart->m_visibleCount, 40);
  tagStockBaseIndex other = instrument(0, "600001", 1);
  other.key = vexo::make_stock_key(0, 0, 3);
  const std::u16string otherName = u"中信证券";
  std::memcpy(other.wname, otherName.data(), otherName.size() * sizeof(char16_t));
  ASSERT_EQ(chart->OverlayStock(other), 0);
  tagMinuteDataBase* ov = chart->m_overlayMinShow[vexoHistoryChart::stock_key(other)];
  ASSERT_NE(ov, nullptr);
  for (int i = first + 3; i < kBars; ++i) {
    if (i == first + 11) continue;
    ov[i] = chart->m_minShow[i];
    ov[i].open = 20000 + 7 * i;
    ov[i].high = 20100 + 7 * i;
    ov[i].low = 19950 + 7 * i;
    ov[i].close = 20040 + 7 * i;
    ov[i].volume = 90000000 + i;
  }
  std::string input;
  std::vector<std::string> ours;
  for (const int cursor : {0, 3, 11, chart->m_visibleCount / 2, chart->m_visibleCount - 1}) {
    SCOPED_TRACE(cursor);
    chart->m_cursorIndex = cursor;
    const int32_t c = chart->m_firstShown + cursor;
    std::string texts;
    for (const vexoHistoryChart::tagBarTool& tool : chart->BarTools()) texts += (texts.empty() ? "" : "#") + flat(tool.text);
    ours.push_back(texts);
    const auto hex = [](const tagMinuteDataBase& b) { return hex_of(std::string(reinterpret_cast<const char*>(&b), sizeof b)); };
    input += hex_of("中信证券") + " 3 " + hex(ov[c]) + " " + hex_of("浦发银行") + " 2 " + hex(chart->m_minShow[c]) + "\n";
  }
  const vexo::testing::RunResult python = vexo::testing::run_python(kMinuteTipScript, {}, input);
  ASSERT_EQ(python.exit_code, 0);
  std::istringstream lines(python.out);
  for (const std::string& texts : ours) {
    std::string expected;
    std::getline(lines, expected);
    EXPECT_EQ(texts, expected);
  }
  DestroyWindow(chart->m_hWnd);
}

}  // namespace
}  // namespace history_test
