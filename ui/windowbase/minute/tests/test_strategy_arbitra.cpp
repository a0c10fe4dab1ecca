// The strategy chart's live-view header and the formula values of an overlaid custom code: the
// search that puts an overlaid instrument's values beside a strategy row, the texts of every
// overlaid instrument against Python's reading of the same lists, the formula values per pane,
// and a headless picture of the live view after a mouse move, whose header Python places with
// Pango's widths and probes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/windowbase/minute/strategy_overlay_nodes.h"
#include "ui/windowbase/minute/tests/strategy_fixture.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace strategy_test {
namespace {

#pragma pack(push, 1)
// An overlay value as the feed keeps it: date, time (HHMMSSt), price x 10^decimals.
struct FeedOverlayRecord {
  int32_t date;
  int32_t time;
  int32_t price;
};
#pragma pack(pop)

// A feed as the chart's view of it expects: nodes under their key text, a lock.
struct TestNode {
  tagStockBaseIndex item{};
  vexo_dynamic_link_memory<FeedOverlayRecord> overlay_values;
  vexo_dynamic_link_memory<tagCustomFormulaValue> formula_values;
};

struct TestFeed {
  TestFeed() { InitializeCriticalSection(&lock); }
  ~TestFeed() {
    for (auto& entry : code_nodes) delete entry.second;
    DeleteCriticalSection(&lock);
  }
  TestNode& add(const std::string& key, uint8_t market, uint8_t decimals, const std::u16string& name, bool custom) {
    auto* node = new TestNode;
    node->item.key = vexo::make_stock_key(market, 0, decimals);
    node->item.set_wide_name(name);
    node->item.custom = custom ? 1 : 0;
    code_nodes[key] = node;
    return *node;
  }
  std::map<std::string, TestNode*> code_nodes;
  CRITICAL_SECTION lock;
};

TEST(StrategyOverlayAlign, FindsTheLastRecordNotAfterTheRowFromAnyPosition) {
  // Minute rows of one day and ticks inside them (HHMMSSt).
  const std::vector<int64_t> times = {930000, 930155, 931000, 931595, 933000, 935000};
  struct Case {
    int32_t position;
    int32_t rowTime;
    int32_t frequency;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 931000, 0, 2},   {5, 931000, 0, 2},    // forwards and backwards onto an exact time
      {0, 931500, 0, 2},   {4, 931500, 0, 2},    // between two records: the earlier one
      {2, 931000, 1, 3},   {0, 931999, 1, 3},    // minutes: 09:31:59.5 is still 09:31
      {3, 932000, 1, 3},   {0, 930000, 1, 1},    // 09:32 falls back to 09:31; 09:30 takes its last tick
      {0, 925000, 0, 0},   {4, 925000, 1, 0},    // before the first record: the first
      {0, 999999, 0, 5},   {-7, 999999, 100, 5}, // after the last: the last; a stale position
      {40, 930155, 100, 1},                       // a position past the list comes back inside
  };
  for (const Case& c : cases) {
    const auto key = [&](int32_t i) { return strategy::overlay_key(20250102, static_cast<int32_t>(times[i]), c.frequency); };
    EXPECT_EQ(strategy::AlignOverlay(static_cast<int32_t>(times.size()), c.position,
                                     strategy::overlay_key(20250102, c.rowTime, c.frequency), key),
              c.expected)
        << "from " << c.position << " to " << c.rowTime << " at frequency " << c.frequency;
  }
  // Another day orders before the time of day; an empty list leaves the position alone.
  const auto byDate = [](int32_t i) { return strategy::overlay_key(20250102 + i, 0, 100); };
  EXPECT_EQ(strategy::AlignOverlay(3, 0, strategy::overlay_key(20250103, 235959, 100), byDate), 1);
  EXPECT_EQ(strategy::AlignOverlay(0, 7, 0, byDate), 7);
}

// Python: the overlaid instruments' texts for each row in turn. argv: rows file ("date time"),
// nodes file (one line per node: market decimals custom name path), frequency.
constexpr const char* kTextsScript = R"(
import struct, sys
rows = [tuple(int(v) for v in l.split()) for l in open(sys.argv[1]).read().splitlines()]
freq = int(sys.argv[3])
def key(d, t):
    return (d, t if freq in (0, 100) else t // 1000 * 1000)
nodes = []
for line in open(sys.argv[2], encoding='utf-8').read().splitlines():
    market, decimals, custom, name, path = line.split(' ')
    data = open(path, 'rb').read()
    if custom == '1':
        recs = [struct.unpack_from('<ii', data, o)[::-1] + (None,) for o in range(0, len(data), 88)]
    else:
        recs = [struct.unpack_from('<iii', data, o) for o in range(0, len(data), 12)]
    nodes.append((int(decimals), custom == '1', name, recs))
table = ['E6B936', 'E1E1E1', '351AA1', '29A846', '035200', '2849D6', '97C390', '65C252', '57CDCF', '65AC6B', 'D7A25A']
out = []
for d, t in rows:
    texts = []
    for k, (decimals, custom, name, recs) in enumerate(nodes):
        if not recs:
            continue
        older = [i for i, r in enumerate(recs) if key(r[0], r[1]) <= key(d, t)]
        r = recs[older[-1] if older else 0]
        if custom:
            text = '   %s:  %d  %d ' % (name, r[0], r[1])
        else:
            text = '   %s:  %d  %d  %s' % (name, r[0], r[1], '%.*f' % (decimals, r[2] / 10 ** decimals))
        texts.append(text + '#' + table[k % 11])
    out.append('|'.join(texts))
print('\n'.join(out))
)";

class StrategyArbitraTest : public StrategyTest {
 protected:
  // The chart reads `feed_` and has a run of `count` minute rows of 2025-01-02 from 09:30.
  void SetUpRun(int count, bool secondPane = false) {
    strategy_engine::Engine engine;
    engine.DeclareLine("MA", 0, 0, 0xFF204A, 2);
    if (secondPane) engine.DeclareLine("V", 1, 0, 0x00C000, 2);
    embedder_->Prepare(engine, folder("live"), 0, 1000.0);
    view_ = std::make_unique<strategy::FeedOverlayNodes<TestFeed>>(feed_);
    chart().m_overlayNodes = view_.get();
    std::vector<strategy_engine::StepResult> run(count);
    for (int i = 0; i < count; ++i) {
      run[i].row = row_of(20250102, minute(i), 1000.0 + 3.5 * i, 10.0 + 0.25 * i, 1);
    }
    embedder_->Feed(run);
    vexo::testing::run_until_idle();
  }
  // HHMMSSt of minute i after 09:30.
  static int32_t minute(int i) { return ((9 + (30 + i) / 60) * 10000 + (30 + i) % 60 * 100) * 10; }

  // Writes each node's list for Python; the lines of the nodes file.
  std::string write_nodes() {
    std::string lines;
    int n = 0;
    for (auto& [key, node] : feed_.code_nodes) {
      const std::string file = path("node" + std::to_string(n++) + ".bin");
      std::ofstream out(file, std::ios::binary);
      if (node->item.custom) {
        for (int i = 0; i < node->formula_values.Length(); ++i) {
          const tagCustomFormulaValue v = node->formula_values.at(i);
          out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
      } else {
        for (int i = 0; i < node->overlay_values.Length(); ++i) {
          const FeedOverlayRecord v = node->overlay_values.at(i);
          out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
      }
      lines += std::to_string(node->item.market()) + " " + std::to_string(node->item.price_decimals()) + " " +
               std::to_string(node->item.custom) + " " + wb_test::utf8(node->item.wide_name()) + " " + file + "\n";
    }
    return lines;
  }

  TestFeed feed_;
  std::unique_ptr<strategy::FeedOverlayNodes<TestFeed>> view_;
};

// Ticks at 20 s past every minute from 09:29 on, prices from `base` in units of 10^-decimals.
void add_ticks(TestNode& node, int count, int32_t base, int step) {
  for (int i = 0; i < count; ++i) {
    const int m = 29 + i;
    node.overlay_values.AddObject(FeedOverlayRecord{20250102, ((9 + m / 60) * 10000 + m % 60 * 100 + 20) * 10, base + i * step});
  }
}

TEST_F(StrategyArbitraTest, EachOverlaidInstrumentShowsItsValueAtTheRowAsPythonReadsIt) {
  SetUpRun(40);
  // Twelve instruments: the twelfth takes the first colour again. One custom code whose points
  // come every third minute, one instrument without values, decimals 0 to 3.
  const char16_t* names[] = {u"浦发银行", u"平安银行", u"万科A", u"国农科技", u"世纪星源", u"深振业A",
                             u"全新好", u"神州高铁", u"中国宝安", u"美丽生态", u"深物业A", u"沙河股份"};
  for (int k = 0; k < 12; ++k) {
    const bool custom = k == 3;
    TestNode& node = feed_.add(std::to_string(k % 2) + "_" + std::to_string(600000 + k), static_cast<uint8_t>(k % 2),
                               static_cast<uint8_t>(k % 4), names[k], custom);
    if (custom) {
      for (int i = 0; i < 14; ++i) {
        tagCustomFormulaValue v{};
        v.nDate = 20250102;
        v.nTime = minute(3 * i) + 5;
        v.dValue[0] = i * 1.5;
        node.formula_values.AddObject(v);
      }
    } else if (k != 7) {
      add_ticks(node, 45 - k, 1000 * (k + 1), 7 + k);
    }
  }
  // Rows forwards, backwards and jumping, once with exact times and once cut to minutes.
  const int32_t rows[] = {0, 1, 2, 9, 8, 3, 39, 0, 25, 24, 26};
  for (const int32_t frequency : {0, 1}) {
    chart().SetStdSymbolAndFrequency("SH600000", frequency);
    chart().m_overlayPos = 0;
    std::string times, got;
    for (const int32_t r : rows) {
      const tagStrategyInfo row = chart().m_store->at(r);
      times += std::to_string(row.date) + " " + std::to_string(row.time) + "\n";
      std::string line;
      for (const auto& [text, colour] : chart().ArbitraTexts(row)) {
        char c[16];
        std::snprintf(c, sizeof c, "%06X", static_cast<unsigned>(colour));
        line += (line.empty() ? "" : "|") + wb_test::utf8(text) + "#" + c;
      }
      got += line + "\n";
    }
    const std::string rowsFile = path("rows.txt");
    std::ofstream(rowsFile) << times;
    const std::string nodesFile = path("nodes.txt");
    std::ofstream(nodesFile) << write_nodes();
    EXPECT_EQ(got, wb_test::python(kTextsScript, {rowsFile, nodesFile, std::to_string(frequency)}))
        << "frequency " << frequency;
  }
  // Without the feed's nodes there is nothing to show.
  chart().m_overlayNodes = nullptr;
  EXPECT_TRUE(chart().ArbitraTexts(chart().m_store->at(0)).empty());
}

TEST_F(StrategyArbitraTest, TheCustomCodesFormulaValuesGoToThePanesOfTheirLines) {
  SetUpRun(5);
  vexoStrategyChart& c = chart();
  add_ticks(feed_.add("0_600000", 0, 2, u"浦发银行", false), 5, 1000, 1);
  TestNode& custom = feed_.add("0_SPREAD", 0, 2, u"价差", true);
  for (int i = 0; i < 3; ++i) {
    tagCustomFormulaValue v{};
    v.nDate = 20250102;
    v.nTime = minute(i);
    for (int f = 0; f < 10; ++f) v.dValue[f] = i * 10 + f + 0.25;
    v.dValue[4] = vexo::kInvalidValue;
    custom.formula_values.AddObject(v);
  }
  // Lines 0 and 4 in pane 0, line 2 in pane 1, line 3 without a name, line 6 in a pane that
  // does not exist.
  std::memset(c.m_formulaName, 0, sizeof c.m_formulaName);
  const struct {
    int line;
    const char* name;
    int pane;
  } lines[] = {{0, "A-B", 0}, {2, "A/B", 1}, {3, "", 1}, {4, "LOG(A)", 0}, {6, "B", 9}};
  for (const auto& l : lines) {
    std::strcpy(c.m_formulaName[l.line], l.name);
    c.m_formulaPane[l.line] = l.pane;
  }
  struct Case {
    int32_t position;
    int pane;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // A value that cannot be computed shows its label alone.
      {1, 0, {"data0: 10.25", "data4: "}},
      {2, 1, {"data2: 22.25"}},
      {2, 2, {}},
      {3, 0, {}},   // no point at that position
      {-1, 0, {}},
  };
  for (const Case& k : cases) {
    c.m_overlayPos = k.position;
    std::vector<std::string> got;
    for (const std::u16string& t : c.FormulaValueTexts(k.pane)) got.push_back(wb_test::utf8(t));
    EXPECT_EQ(got, k.texts) << "position " << k.position << " pane " << k.pane;
  }
}

TEST_F(StrategyArbitraTest, WithoutInitialMoneyTheLiveHeaderDrawsNothing) {
  SetUpRun(5);
  add_ticks(feed_.add("0_600000", 0, 2, u"浦发银行", false), 5, 1000, 1);
  wb_test::Canvas canvas(600, 60, 0x101010);
  const std::vector<uint32_t> before = canvas.pixels();
  chart().m_initialMoney = 0.0;
  EXPECT_EQ(chart().DrawArbitraInfo(canvas.dc()), 0);
  EXPECT_EQ(canvas.pixels(), before);
  chart().m_initialMoney = 1000.0;
  EXPECT_EQ(chart().DrawArbitraInfo(canvas.dc()), 1);
  EXPECT_NE(canvas.pixels(), before);
}

// Python shared by the probes below: PIL and Pango, and `layout_of(text)` laying a text out in
// the chart font (WenQuanYi Micro Hei at the 20-pixel cell) with glyphs at their unrounded
// positions, Chinese forms.
const std::string kChartTextPython = R"(
import gi
from PIL import Image
gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo
context = PangoCairo.FontMap.get_default().create_context()
context.set_round_glyph_positions(False)
context.set_language(Pango.Language.from_string('zh-cn'))
face = Pango.FontDescription.from_string("WenQuanYi Micro Hei")
face.set_absolute_size(1000 * Pango.SCALE)
m = context.get_metrics(face, None)
face.set_absolute_size(20 * 1000 / ((m.get_ascent() + m.get_descent()) / Pango.SCALE) * Pango.SCALE)
def layout_of(s):
    layout = Pango.Layout.new(context)
    layout.set_font_description(face)
    layout.set_text(s, -1)
    return layout
)";

// Python: the live view's header after the mouse moved onto row `cross`, placed with Pango's
// widths (the chart font: WenQuanYi Micro Hei at the 20-pixel cell), each text's ink found in its
// own colour. argv: PNG, rows file (181-byte records), nodes file, cross row, frequency.
constexpr const char* kLiveHeaderProbe = R"(
import struct, sys
img = Image.open(sys.argv[1]).convert('RGB')
data = open(sys.argv[2], 'rb').read()
rows = [struct.unpack_from('<iiidd32s15dB', data, o) for o in range(0, len(data), 181)]
cross, freq = int(sys.argv[4]), int(sys.argv[5])
d, t, kind, money, fund = rows[cross][:5]
values = rows[cross][6:21]
def cut(v, n):
    s = '%.10f' % v
    return s[:s.index('.') + 1 + n]
texts = [('当前时间:%02d-%02d-%02d %02d:%02d' % (d // 10000, d // 100 % 100, d % 100, t // 100000, t // 1000 % 100), 0xC8C8C8),
         ('账户资金:%.02f' % fund, 0x00FFFF), ('MA:' + cut(values[0], 2), 0xFF204A)]
def key(dd, tt):
    return (dd, tt if freq in (0, 100) else tt // 1000 * 1000)
table = [0xE6B936, 0xE1E1E1, 0x351AA1, 0x29A846, 0x035200, 0x2849D6, 0x97C390, 0x65C252, 0x57CDCF, 0x65AC6B, 0xD7A25A]
for k, line in enumerate(open(sys.argv[3], encoding='utf-8').read().splitlines()):
    market, decimals, custom, name, path = line.split(' ')
    decimals = int(decimals)
    raw = open(path, 'rb').read()
    if custom == '1':
        recs = [struct.unpack_from('<ii', raw, o)[::-1] for o in range(0, len(raw), 88)]
    else:
        recs = [struct.unpack_from('<iii', raw, o) for o in range(0, len(raw), 12)]
    older = [i for i, r in enumerate(recs) if key(r[0], r[1]) <= key(d, t)]
    r = recs[older[-1] if older else 0]
    text = '   %s:  %d  %d ' % (name, r[0], r[1]) if custom == '1' else \
           '   %s:  %d  %d  %s' % (name, r[0], r[1], '%.*f' % (decimals, r[2] / 10 ** decimals))
    texts.append((text, table[k % 11]))
def width(s):
    return layout_of(s).get_extents()[1].width / Pango.SCALE
problems = []
# Each text starts 6 pixels after the whole-pixel width of the one before.
x = 60
starts = []
for text, colour in texts:
    starts.append(x)
    x += layout_of(text).get_pixel_extents()[1].width + 6
starts.append(x)
for i, (text, colour) in enumerate(texts):
    rgb = (colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16)
    lo, hi = int(starts[i]) - 3, int(starts[i + 1]) - 3
    xs = [xx for xx in range(max(0, lo), min(img.width, hi)) for yy in range(0, 24)
          if max(abs(a - b) for a, b in zip(img.getpixel((xx, yy)), rgb)) < 24]
    if not xs:
        problems.append('%r not drawn' % text)
        continue
    left = starts[i] + width(text[:len(text) - len(text.lstrip())])
    right = starts[i] + width(text.rstrip())
    if not (left - 1 <= min(xs) <= left + 3): problems.append('%r starts at %d, want %.1f' % (text, min(xs), left))
    # The last text runs out of the window.
    right = min(right, img.width)
    if not (right - 4 <= max(xs) + 1 <= right + 1): problems.append('%r ends at %d, want %.1f' % (text, max(xs) + 1, right))
# Nothing after the last text.
tail = [xx for xx in range(int(starts[-1]) + 2, img.width - 60) for yy in range(0, 24) if img.getpixel((xx, yy)) != img.getpixel((img.width - 62, 3))]
if tail: problems.append('ink after the last text from x %d' % min(tail))
print(' '.join(problems))
)";

TEST_F(StrategyArbitraTest, TheLiveHeaderFollowsTheMouseWithTheOverlaidValuesAsPythonPlacesThem) {
  SetUpRun(60);
  vexoStrategyChart& c = chart();
  add_ticks(feed_.add("0_600000", 0, 2, u"浦发银行", false), 70, 1012, 7);
  TestNode& custom = feed_.add("0_SPREAD", 0, 2, u"价差", true);
  for (int i = 0; i < 20; ++i) {
    tagCustomFormulaValue v{};
    v.nDate = 20250102;
    v.nTime = minute(3 * i) + 5;
    custom.formula_values.AddObject(v);
  }
  add_ticks(feed_.add("1_000001", 1, 3, u"平安银行", false), 70, 11250, -13);
  c.m_fundColor = 0x00FFFF;
  c.SetStdSymbolAndFrequency("SH600000", 1);
  c.m_liveFlag = 1;
  // The mouse onto bar 20 of pane 0, inside its plot: the pane tells the chart.
  const vexoChartBase& first = c.m_panes[0];
  const int x = static_cast<int>(first.m_marginLeft + first.m_barSpacing + first.m_barWidth / 2 +
                                 20 * (first.m_barSpacing + first.m_barWidth));
  SendMessageW(first.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, 200));
  vexo::testing::run_until_idle();
  ASSERT_EQ(c.m_crossOffset, 20);
  const std::string png = wb_test::picture_dir() + "/strategy_live_header.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  const std::string rows = path("rows.bin");
  {
    std::ofstream out(rows, std::ios::binary);
    for (int i = 0; i < c.m_store->Length(); ++i) {
      const tagStrategyInfo r = c.m_store->at(i);
      out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
  }
  const std::string nodesFile = path("nodes.txt");
  std::ofstream(nodesFile) << write_nodes();
  EXPECT_EQ(wb_test::python(kChartTextPython + kLiveHeaderProbe, {png, rows, nodesFile, std::to_string(c.m_firstShown + c.m_crossOffset), "1"}),
            "\n");

  // With the formula-info flag the live view's mouse moves draw the ordinary header: the
  // instruments' texts are gone from the header band.
  constexpr const char* kBandColours = R"(
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert('RGB')
near = lambda p, c: max(abs(a - b) for a, b in zip(p, c)) < 24
for c in ((0x36, 0xB9, 0xE6), (0xE1, 0xE1, 0xE1), (0xA1, 0x1A, 0x35)):
    print(sum(near(img.getpixel((x, y)), c) for x in range(480, 1140) for y in range(0, 24)))
)";
  c.m_formulaInfoFlag = 1;
  SendMessageW(first.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x + 3 * (first.m_barSpacing + first.m_barWidth)), 200));
  vexo::testing::run_until_idle();
  ASSERT_EQ(c.m_crossOffset, 23);
  const std::string plain = wb_test::picture_dir() + "/strategy_live_formula_info.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(plain)));
  EXPECT_NE(wb_test::python(kBandColours, {png}), "0\n0\n0\n");
  EXPECT_EQ(wb_test::python(kBandColours, {plain}), "0\n0\n0\n");
}

// Python: the formula values of a custom code's record in the panes of its lines, placed with
// Pango's widths from one pixel inside each pane's top left corner. argv: PNG, formula file
// (88-byte records), record, colour 0xRRGGBB, then per pane "top:line,line,...".
constexpr const char* kFormulaProbe = R"(
import struct, sys
img = Image.open(sys.argv[1]).convert('RGB')
raw = open(sys.argv[2], 'rb').read()
values = struct.unpack_from('<ii10d', raw, 88 * int(sys.argv[3]))[2:]
c = int(sys.argv[4], 16)
rgb = (c >> 16, (c >> 8) & 0xFF, c & 0xFF)
problems = []
for pane in sys.argv[5:]:
    top, lines = pane.split(':')
    top = int(top)
    x = 61
    texts = ['data%d: %.2f' % (k, values[k]) for k in map(int, lines.split(','))]
    for i, text in enumerate(texts):
        w = layout_of(text).get_extents()[1].width / Pango.SCALE
        ink = [(xx, yy) for xx in range(x - 3, x + int(w) + 4) for yy in range(top + 1, top + 23)
               if max(abs(a - b) for a, b in zip(img.getpixel((xx, yy)), rgb)) < 24]
        xs = [p[0] for p in ink]
        if not xs:
            problems.append('%s not drawn at %d' % (text, top))
        elif max(p[1] for p in ink) - min(p[1] for p in ink) < 10:
            problems.append('%s cut: ink %d..%d high' % (text, min(p[1] for p in ink), max(p[1] for p in ink)))
        elif not (x - 1 <= min(xs) <= x + 3 and x + w - 4 <= max(xs) + 1 <= x + w + 1):
            problems.append('%s ink %d..%d, want %d..%.1f' % (text, min(xs), max(xs) + 1, x, x + w))
        x += layout_of(text).get_pixel_extents()[1].width + 6
    # Nothing of that colour after the last text along the pane's top.
    stray = [xx for xx in range(x + 2, img.width - 60) for yy in range(top + 1, top + 21)
             if max(abs(a - b) for a, b in zip(img.getpixel((xx, yy)), rgb)) < 24]
    if stray: problems.append('stray ink at %d from x %d' % (top, min(stray)))
print(' '.join(problems))
)";

TEST_F(StrategyArbitraTest, TheFormulaValuesStandAtTheTopOfTheirPanesAsPythonPlacesThem) {
  SetUpRun(30, true);
  vexoStrategyChart& c = chart();
  ASSERT_EQ(c.m_paneCount, 2);
  TestNode& custom = feed_.add("0_SPREAD", 0, 2, u"价差", true);
  for (int i = 0; i < 3; ++i) {
    tagCustomFormulaValue v{};
    v.nDate = 20250102;
    v.nTime = minute(i);
    for (int f = 0; f < 10; ++f) v.dValue[f] = (i + 1) * (f - 4.5) * 3.25;
    custom.formula_values.AddObject(v);
  }
  std::memset(c.m_formulaName, 0, sizeof c.m_formulaName);
  const struct {
    int line;
    const char* name;
    int pane;
  } lines[] = {{0, "A-B", 1}, {2, "A/B", 1}, {5, "A+B", 1}, {7, "B", 0}};
  for (const auto& l : lines) {
    std::strcpy(c.m_formulaName[l.line], l.name);
    c.m_formulaPane[l.line] = l.pane;
  }
  // The panes painted whole, then their margins and headers redrawn as a mouse move does.
  c.m_overlayPos = 1;
  c.RefreshChartView(0);
  vexo::testing::run_until_idle();
  c.DrawAllFormulaInfo();
  vexo::testing::run_until_idle();
  const std::string png = wb_test::picture_dir() + "/strategy_formula_values.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  const std::string file = path("formula.bin");
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < custom.formula_values.Length(); ++i) {
      const tagCustomFormulaValue v = custom.formula_values.at(i);
      out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
  }
  char colour[16];
  std::snprintf(colour, sizeof colour, "%06X", wb_test::rgb_of(uwpEnv.color(2)));
  RECT second{};
  GetWindowRect(c.m_panes[1].GetSafeHwnd(), &second);
  RECT host{};
  GetWindowRect(host_, &host);
  const int top1 = second.top - host.top;
  EXPECT_EQ(wb_test::python(kChartTextPython + kFormulaProbe, {png, file, "1", colour, std::to_string(c.m_panes[0].m_marginTop) + ":7",
                                            std::to_string(top1) + ":0,2,5"}),
            "\n");
}

}  // namespace
}  // namespace strategy_test
