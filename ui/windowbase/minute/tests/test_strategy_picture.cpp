// What the strategy chart puts on the screen: a run of 120 daily rows in three panes rendered
// headless to a 1,200 x 800 PNG with the cross-hair and its price boxes, probed by Python, which
// computes the pane layout, the value ranges (with the value shift after a candle group), the
// time labels and the positions of the fund line, bars, candles and signal icons on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace strategy_test {
namespace {

// Feeds synthetic rows built from sine and cosine waves through the embedder into the chart, puts
// a cross-hair on it by setting fields, and saves the window as an image. The stored rows, the
// axis texts and the bar geometry then go to the embedded Python script, which works out which
// pixel should have which colour and prints the name of each miss. The two sides meet only in
// files and command-line arguments, so the record layout, the argument order and the style list
// must change on both together. The script also names rows 30, 60 and 90 itself, which ties it to
// this row count and to the signal rows chosen in the test.
constexpr int kRows = 120;

// Python: argv = rows file (181-byte records), PNG, bar width, gap, cross-hair offset, cursor y,
// visible count, the properties' styles, the time label texts of the last pane, the price-axis
// labels of each pane ("text#colour" by pane).
constexpr const char* kProbe = R"(
import struct, sys
from PIL import Image
data = open(sys.argv[1], 'rb').read()
img = Image.open(sys.argv[2]).convert('RGB')
bw, gap, cross, cy = float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
rows = [struct.unpack_from('<iiidd32s15dB', data, o) for o in range(0, len(data), 181)]
visible = int(sys.argv[7])
# The window follows the end: all rows when they fit, else the last visible - 1 rows.
first = 0 if visible >= len(rows) else len(rows) - visible + 1
rows = rows[first:]
n = len(rows)
fund = [r[4] for r in rows]
vals = [r[6:21] for r in rows]
W, H = 1200, 800
# Pane layout of three panes: 60, 80, 100 percent of the height below the 26-pixel strip.
bottoms = [(H - 26) * p // 100 + 26 for p in (60, 80, 100)]
tops = [0] + bottoms[:2]
def plot(p):
    top = tops[p] + (14 + 12 if p == 0 else 12)
    bottom = bottoms[p] - (14 if p == 2 else 0)
    return 60, W - 60, top, bottom
def rng(lows, highs, symmetric=False):
    hi, lo = max(highs), min(lows)
    if symmetric:
        m = max(hi if hi > 0 else 0, -lo if lo < 0 else 0)
        return -m, m
    pad = abs((hi - lo) / 15)
    return lo - pad, hi + pad
def y_of(p, v, r):
    l, rr, t, b = plot(p)
    return int(round(b - (b - t) * (v - r[0]) / (r[1] - r[0])))
cx = lambda i: int(60 + gap + bw / 2 + i * (gap + bw))
# The value shift: a line property after a candle group reads 3 values further, after an order
# group 11 further, after both 14; the groups themselves read from their own index.
styles = [int(x) for x in sys.argv[8].split(',')]
def shifted(v):
    if styles[v] in (3, 4):
        return v
    candle, order = 3 in styles[:v], 4 in styles[:v]
    return v + (14 if candle and order else 3 if candle else 11 if order else 0)
ma = [v[shifted(1)] for v in vals]
vv = [v[shifted(2)] for v in vals]
r0 = rng(fund + ma, fund + ma)
r1 = rng(vv, vv, True)
r2 = rng([v[2] for v in vals], [v[0] for v in vals])
misses = []
def near(x, y, colour, d=2):
    return any(img.getpixel((xx, yy)) == colour for xx in range(x - d, x + d + 1) for yy in range(y - d, y + d + 1)
               if 0 <= xx < W and 0 <= yy < H)
FUND, MA, V = (0x36, 0xB9, 0xE6), (0x4A, 0x20, 0xFF), (0x00, 0xC0, 0x00)
for i in range(2, n, 7):
    if not near(cx(i), y_of(0, fund[i], r0), FUND): misses.append('fund%d' % i)
    if not near(cx(i), y_of(0, ma[i], r0), MA): misses.append('ma%d' % i)
    # A bar from the zero line: its colour halfway between zero and the value.
    if abs(vv[i]) > 0.5 and not near(cx(i), (y_of(1, 0, r1) + y_of(1, vv[i], r1)) // 2, V, 1): misses.append('bar%d' % i)
    # A candle: something drawn at the middle of its body, the plot colour well above its high.
    o, c, hi = vals[i][1], vals[i][3], vals[i][0]
    mid = y_of(2, (o + c) / 2, r2)
    bg = img.getpixel((cx(i), plot(2)[2] + 2))
    # Rising candles are hollow: the body's row holds its outline.
    if all(img.getpixel((xx, mid)) == bg for xx in range(int(cx(i) - bw / 2) - 1, int(cx(i) + bw / 2) + 2)):
        misses.append('candle%d' % i)
    if y_of(2, hi, r2) - 6 > plot(2)[2] + 2 and img.getpixel((cx(i), y_of(2, hi, r2) - 6)) != bg: misses.append('above%d' % i)
# Signal icons on the first visible bar and on row 60, at the fund's height.
# Icon and name pixels: neither background, grid, fund line, MA line nor cross-hair.
plain = {FUND, MA, (0x12, 0x12, 0x12), (0x41, 0x41, 0x41), (255, 255, 255)}
def icon_pixels(i):
    x, y = cx(i), y_of(0, fund[i], r0)
    return sum(img.getpixel((xx, yy)) not in plain for xx in range(x - 12, x + 13) for yy in range(y - 20, y + 21))
for i in (0, 60 - first):
    if icon_pixels(i) < 8: misses.append('signal%d' % i)
for i in (30 - first, 90 - first):
    if icon_pixels(i) > 2: misses.append('stray-signal%d' % i)
# The cross-hair: white dots down the bar centre of the offset in every pane; price boxes at the
# cursor's height over both margins (frame 0x4D4D4D, inside 0x303030).
x = cx(cross)
for p in range(3):
    l, rr, t, b = plot(p)
    if sum(img.getpixel((x, yy)) == (255, 255, 255) for yy in range(t + 2, b - 2)) < (b - t) // 4: misses.append('cross%d' % p)
for bx in (30, W - 30):
    if img.getpixel((bx, cy - 10)) != (0x4D, 0x4D, 0x4D): misses.append('boxframe%d' % bx)
    if img.getpixel((bx - 25, cy + 8)) != (0x30, 0x30, 0x30): misses.append('boxfill%d' % bx)
# Price-axis labels of each pane: grid lines + 1 steps from the maximum down to the minimum (3
# grid lines below 200 pixels of pane height, 9 from 300 on, else 5), "%.2f" below 10,000, the
# environment's up colour above the middle label, its flat colour at it, its down colour below.
def price_labels(p, r):
    h = bottoms[p] - tops[p]
    g = (3 if h < 200 else 9 if h >= 300 else 5) + 1
    out = []
    for i in range(g + 1):
        v = r[1] - i * (r[1] - r[0]) / g
        text = '%.2f' % v if abs(v) < 10000 else '%d' % int(v)
        out.append('%s#%06X' % (text, 0x3333FF if i < g // 2 else 0xE6E6E6 if i == g // 2 else 0x4AB254))
    return ','.join(out)
want = '/'.join(price_labels(p, r) for p, r in enumerate((r0, r1, r2)))
if want != sys.argv[10]: misses.append('price-labels[%s]want[%s]' % (sys.argv[10], want))
# Time labels under the last pane: a label where the month of the daily rows changes, at least
# k = 100 / (bar width + gap) bars after the previous label and at most 32; the year only when it
# differs from the previous label's. Each stands centred in its box (60 pixels, 70 for a text of
# 10 characters or more, moved inside the right edge), a text closer than 4 pixels to the last one
# drawn is left out; Pango measures the texts in the chart font at the 18-pixel cell.
import gi
gi.require_version('Pango', '1.0')
gi.require_version('PangoCairo', '1.0')
from gi.repository import Pango, PangoCairo
context = PangoCairo.FontMap.get_default().create_context()
face = Pango.FontDescription.from_string('WenQuanYi Micro Hei')
face.set_absolute_size(1000 * Pango.SCALE)
m = context.get_metrics(face, None)
face.set_absolute_size(18 * 1000 / ((m.get_ascent() + m.get_descent()) / Pango.SCALE) * Pango.SCALE)
def width(text):
    layout = Pango.Layout.new(context)
    layout.set_font_description(face)
    layout.set_text(text, -1)
    return layout.get_extents()[1].width / Pango.SCALE
k = int(100.0 / (bw + gap))
labels, last_key, last_b, year = [], None, -10 ** 6, None
for b, r in enumerate(rows):
    key = r[0] // 100
    if key == last_key:
        continue
    last_key = key
    if len(labels) >= 32 or b <= last_b + k:
        continue
    y, mo, d = r[0] // 10000, r[0] // 100 % 100, r[0] % 100
    labels.append((b + 1, '%02d-%02d' % (mo, d) if y == year else '%02d-%02d-%02d' % (y, mo, d)))
    year, last_b = y, b
expected = ' '.join(t for _, t in labels)
if expected != sys.argv[9]: misses.append('labels[%s]want[%s]' % (sys.argv[9], expected))
LABEL = (0xC8, 0xC8, 0xC8)
top = bottoms[2] - 14
timebox = (cx(cross) - 2, cx(cross) + 92)
spans, last = [], None
for index, text in labels:
    x = int(cx(index - 1))
    w = round(width(text))
    left, right = x - 30, (x + 40 if len(text) > 9 else x + 30)
    start = (left + right - w) // 2
    if right > W - 60:
        left, right = left - (right - (W - 2)), W - 2
        start = left
    span = (max(start, left), min(start + w, right))
    if last is not None and span[0] < last[1] + 4 and span[1] > last[0] - 4:
        spans.append((text, span, False))
        continue
    spans.append((text, span, True))
    last = span
def label_ink(x0, x1):
    return [xx for xx in range(max(0, x0), min(W, x1)) if xx < timebox[0] or xx > timebox[1]
            for yy in range(top, H) if max(abs(a - b) for a, b in zip(img.getpixel((xx, yy)), LABEL)) < 40]
for text, (l, r), drawn in spans:
    if l < timebox[1] and r > timebox[0]:
        continue
    xs = label_ink(l - 3, r + 3)
    if not drawn:
        if xs: misses.append('label %s drawn over the one before' % text)
        continue
    if not xs:
        misses.append('label %s missing' % text)
    elif abs(min(xs) - l) > 2 or not (r - 4 <= max(xs) + 1 <= r + 1):
        misses.append('label %s ink %d..%d, want %d..%d' % (text, min(xs), max(xs) + 1, l, r))
# No ink of the label colour outside the labels.
covered = [(l - 3, r + 3) for _, (l, r), drawn in spans if drawn]
stray = [xx for xx in label_ink(0, W) if not any(a <= xx < b for a, b in covered)]
if stray: misses.append('label ink at x %s' % sorted(set(stray))[:5])
print(' '.join(misses))
)";

// The order matters: lines are declared before Prepare receives the engine, signals are placed
// from the visible count read after Prepare, and the picture is saved only once the cross-hair is
// drawn. ASSERT guards the steps that later code depends on; the final EXPECT reports all picture
// misses at once.
TEST_F(StrategyTest, PictureOfThreePanesMatchesPython) {
  strategy_engine::Engine engine;
  // K comes first on purpose. Its style 3 is a candle group that takes values[0..3], so each later
  // line reads three places further: MA, property 1, reads values[4], and V, property 2, reads
  // values[5]. Declaring K later would change which values the other two lines read.
  engine.DeclareLine("K", 2, 3, 0, 2);
  // The colour has red in its low byte: 0xFF204A is red 0x4A, green 0x20, blue 0xFF, which is the
  // pixel (0x4A, 0x20, 0xFF) the script looks for.
  engine.DeclareLine("MA", 0, 0, 0xFF204A, 2);
  engine.DeclareLine("V", 1, 2, 0x00C000, 2);
  embedder_->Prepare(engine, folder("pic"), 0, 1000.0);
  // A signal on the first bar of the window that follows the end, and one halfway.
  const int visible = chart().m_visibleCount;
  // When the rows outnumber the visible count, the window's last position stays empty, hence the +
  // 1. A count of 100 gives row 21, so rows 21 to 119 fill 99 places; a count of 150 would give
  // -29, which max turns into 0.
  const int firstRow = std::max(0, kRows - visible + 1);
  // One date per row from December 2024 carries the run into 2025, so the time labels have both
  // month changes and a change of year to get right.
  const std::vector<int32_t> dates = weekdays(20241202, kRows);
  std::vector<strategy_engine::StepResult> run(kRows);
  for (int i = 0; i < kRows; ++i) {
    tagStrategyInfo& r = run[i].row;
    // This assigns the whole row, so it has to come before the values are filled in. The fund
    // swings between 940 and 1060.
    r = row_of(dates[i], 0, 1000.0 + 60.0 * std::sin(i / 9.0));
    const double mid = 20.0 + 4.0 * std::sin(i / 7.0);
    // Open and close lie on opposite sides of mid, and the sign of cos(i) decides which is higher,
    // so the run holds both rising and falling candles. Row 0 opens at 19.4 and closes at 20.6;
    // row 3 has a negative cosine and falls.
    r.values[1] = mid - 0.6 * std::cos(i);      // open
    r.values[3] = mid + 0.6 * std::cos(i);      // close
    // High and low are derived from open and close, so those two must be set first. The 0.8 margin
    // gives every candle a wick on both ends: row 0 gets a high of 21.4 and a low of 18.6.
    r.values[0] = std::max(r.values[1], r.values[3]) + 0.8;  // high
    r.values[2] = std::min(r.values[1], r.values[3]) - 0.8;  // low
    r.values[4] = 1000.0 + 40.0 * std::cos(i / 11.0);       // MA, after the candle group's shift
    // The lopsided range tells the symmetric scale of a bar pane from the padded one. With -5 to 3
    // the script expects about -5 to 5 and the zero line in the middle, where padding by a
    // fifteenth would give about -5.53 to 3.53.
    r.values[5] = -1.0 + 4.0 * std::sin(i / 5.0);           // V: -5 .. 3
    // The script looks for an icon at both rows and for none at rows 30 and 90, so a signal added
    // elsewhere can break the stray check.
    if (i == firstRow || i == 60) run[i].signals.push_back({"B", 0, 1});
  }
  embedder_->Feed(run);
  vexo::testing::run_until_idle();
  vexoStrategyChart& c = chart();
  // Stops the test here, since the code below indexes panes 0 to 2 and the script assumes a
  // three-pane layout.
  ASSERT_EQ(c.m_paneCount, 3);
  // firstRow came from the count read before feeding. Had feeding changed it, the first signal
  // would no longer sit on the window's first bar.
  ASSERT_EQ(c.m_visibleCount, visible);
  // The cross-hair on bar 40 with the mouse in pane 0.
  const int cross = 40;
  // Pane 0 ends at 774 * 60 / 100 + 26 = 490, so 300 is well inside it, as are the box pixels the
  // script samples at 290 and 308.
  const int cursorY = 300;
  // Counted from the first visible bar, not from row 0 of the store.
  c.m_crossOffset = cross;
  c.m_keyCursor = 1;
  const vexoChartBase& first = c.m_panes[0];
  // The centre of the bar, cut to a whole pixel just as the script's cx does. With a margin of 60,
  // a spacing of 2 and a width of 6, bar 40 is at 60 + 2 + 3 + 40 * 8 = 385.
  const int x = static_cast<int>(first.m_marginLeft + first.m_barSpacing + first.m_barWidth / 2 + cross * (first.m_barSpacing + first.m_barWidth));
  // All panes share x, because the vertical line is expected in each of them; only pane 0 gets a
  // real height, and the price boxes are checked at that height alone.
  for (int p = 0; p < 3; ++p) c.m_cursorPoints[p] = POINT{x, p == 0 ? cursorY : -1};
  c.DrawAllFormulaInfo();
  c.DrawAllCorssCursor();
  vexo::testing::run_until_idle();

  const std::string png = wb_test::picture_dir() + "/strategy_three_panes.png";
  // The script opens this image and has 1200 by 800 written into it, so a failed save ends the
  // test before Python runs.
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  const std::string rows = path("rows.bin");
  {
    // Binary mode keeps a byte of value 10 from being expanded on Windows, which would shift every
    // later record. The stream closes at the end of this block, so the data is on file before
    // Python reads it.
    std::ofstream out(rows, std::ios::binary);
    for (int i = 0; i < kRows; ++i) {
      // Taken from the chart's store rather than from run, so the picture is judged against what
      // the chart holds. All rows are written; the script cuts out the window itself.
      const tagStrategyInfo r = c.m_store->at(i);
      // The raw bytes must match the script's unpadded format: 12 + 16 + 32 + 120 + 1 = 181 bytes
      // per row. A new field or padding in the struct needs the same change in Python.
      out.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
  }
  const vexoChartBase& last = c.m_panes[2];
  std::string labels;
  for (int i = 0; i < last.m_timeLabelCount; ++i) {
    // A single space separates the texts, with none before the first, because the script compares
    // the whole string with its own joined list.
    labels += (labels.empty() ? "" : " ") + wb_test::utf8(last.m_timeLabels[i].text);
  }
  std::string prices;
  for (int p = 0; p < 3; ++p) {
    const vexoChartBase& pane = c.m_panes[p];
    if (p > 0) prices += "/";
    for (int i = 0; i < pane.m_priceLabelCount; ++i) {
      char colour[16];
      // The colour stays the plain number, with no swap of red and blue, since the script compares
      // it as text: 0x3333FF becomes "#3333FF". Even eight hex digits with the sign and the
      // terminator fit the 16 bytes.
      std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(pane.m_priceLabels[i].color));
      // Commas part the labels and slashes the panes, as in the script's own string, so a pane
      // without labels still keeps its place.
      prices += (i > 0 ? "," : "") + wb_test::utf8(pane.m_priceLabels[i].left) + colour;
    }
  }
  // The arguments arrive as sys.argv[1] to [10] in this order. "3,0,2" repeats the styles of K, MA
  // and V and must follow any change to the declarations above. An empty list of misses prints
  // just a newline; otherwise names such as fund9 or cross1 appear in the failure message.
  EXPECT_EQ(wb_test::python(kProbe, {rows, png, std::to_string(first.m_barWidth), std::to_string(first.m_barSpacing),
                                     std::to_string(cross), std::to_string(cursorY), std::to_string(visible), "3,0,2",
                                     labels, prices}),
            "\n");
}

}  // namespace
}  // namespace strategy_test
