// Range statistics of the history chart: the record Period_Count fills, read back with Python's
// struct, against Python's aggregation of the same shown bars.
#include <sstream>

#include "platform/testing/testing.h"
#include "ui/windowbase/history/history_statistics.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Input lines: the shown daily records (hex), then per case "first a b ourhex"; prints "ok" or
// the fields that differ.
const char* const kRangeScript = R"PY(
import struct, sys
lines = sys.stdin.read().split('\n')
raw = bytes.fromhex(lines[0])
n = len(raw) // 122
bars = []
for i in range(n):
    r = raw[122 * i:122 * (i + 1)]
    date = struct.unpack_from('<I', r, 0)[0]
    o, h, l, c = struct.unpack_from('<iiii', r, 9)
    amount, volume = struct.unpack_from('<qq', r, 82)
    bars.append(dict(date=date, o=o, h=h, l=l, c=c, v=volume, a=amount))
names = ['isMinute', 'startDate', 'endDate', 'startTime', 'endTime', 'barCount', 'refClose', 'lastClose', 'highest',
         'lowest', 'avgPrice', 'change', 'changeRatio', 'amplitude', 'volume', 'amount', 'decimals']
for line in lines[1:]:
    if not line: continue
    first, x, y, ours = line.split()
    first, x, y = int(first), int(x), int(y)
    got = dict(zip(names, struct.unpack('<6i8d2qi', bytes.fromhex(ours))))
    a, b = min(first + x, n - 1), min(first + y, n - 1)
    a, b = min(a, b), max(a, b)
    sel = bars[a:b + 1]
    ref = float(bars[a - 1]['c'] if a > 0 else bars[a]['c'])
    last = float(bars[b]['c'])
    hi, lo = max([float(bars[a]['o'])] + [float(s['h']) for s in sel]), min([float(bars[a]['o'])] + [float(s['l']) for s in sel])
    vol, amt = sum(s['v'] for s in sel), sum(s['a'] for s in sel)
    change = last - ref
    want = dict(isMinute=0, startDate=bars[a]['date'], endDate=bars[b]['date'], startTime=0, endTime=0,
                barCount=b - a + 1, refClose=ref, lastClose=last, highest=hi, lowest=lo,
                avgPrice=amt / vol * 100.0 if vol else 0.0, change=change,
                changeRatio=change / ref if change and ref else 0.0,
                amplitude=(hi - lo) / lo if hi != lo and lo else 0.0, volume=vol, amount=amt, decimals=2)
    bad = [k for k in names if got[k] != want[k]]
    print('ok' if not bad else ' '.join('%s=%r/%r' % (k, got[k], want[k]) for k in bad))
)PY";

// Each test gets a fresh chart whose shown daily bars are overwritten with known figures, so a
// test may edit single bars without touching the others. The tests place the window and the range
// directly in the chart's fields, then call Period_Count.
class RangeStatistics : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make(1200, 800);
    show_instrument(chart_, instrument());
    for (int32_t i = 0; i < kBars; ++i) {
      // 37 and 90 share no factor, so the 60 mids all differ and jump up and down within 1000 to
      // 1089. Bar 3 gives 111 % 90 = 21: open 1021, high 1033, low 1013, close 1024.
      const int32_t mid = 1000 + (i * 37) % 90;
      tagHistoryData b = bar(static_cast<uint32_t>(calendar_[300 + i]), mid, mid + 12, mid - 8, mid + 3, 100 + i * 11);
      // Case {0, 30, 33} covers exactly these bars, so its volume sum is 0 and the average price
      // has no divisor.
      if (i >= 30 && i < 34) b.volume = b.amount = 0;                               // no trade
      // Case {0, 40, 42} has highest equal to lowest, so its amplitude is 0, while its change from
      // bar 39's close of 1006 is still 228.
      if (i >= 40 && i < 43) b.open = b.high = b.low = b.close = 1234;              // one price
      chart_->m_dayShow[i] = b;
    }
    chart_->m_showCount = kBars;
  }

  static constexpr int32_t kBars = 60;
  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(RangeStatistics, RecordsEqualPythonsAggregation) {
  struct Case {
    // x and y are offsets from first, the first shown bar, and may come in either order.
    int32_t first, x, y;
  };
  // The second case is the first reversed and must give the same bars 3 to 9. {50, 2, 30} runs
  // past the end: bars 52 to 80 are cut to 52 to 59. {0, 0, 4} has no bar before it, so bar 0's
  // own close is the reference. {5, 54, 0} is reversed and ends exactly on the last bar, 59.
  const Case cases[] = {{0, 3, 9}, {0, 9, 3}, {10, 0, 25}, {50, 2, 30}, {0, 0, 4}, {0, 30, 33}, {0, 40, 42}, {5, 54, 0}};
  std::string input = hex_of(std::string(reinterpret_cast<const char*>(chart_->m_dayShow), sizeof(tagHistoryData) * kBars)) + "\n";
  for (const Case& c : cases) {
    chart_->m_firstShown = c.first;
    chart_->m_rangeFirst = c.x;
    chart_->m_rangeLast = c.y;
    tagPreiodCountInfo info;
    // The fill makes a field that Period_Count leaves unset show up as a difference, since the
    // script compares every field.
    std::memset(&info, 0x5A, sizeof info);
    chart_->Period_Count(info);
    input += std::to_string(c.first) + " " + std::to_string(c.x) + " " + std::to_string(c.y) + " " +
             hex_of(std::string(reinterpret_cast<const char*>(&info), sizeof info)) + "\n";
  }
  const vexo::testing::RunResult python = vexo::testing::run_python(kRangeScript, {}, input);
  // The script's unpack fails unless the record is exactly 108 bytes, so a changed layout stops
  // the test here.
  ASSERT_EQ(python.exit_code, 0);
  std::istringstream lines(python.out);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "ok");
  }
}

TEST_F(RangeStatistics, RatiosWithoutADivisorAreZero) {
  // A reference close of 0 and a lowest price of 0 with a higher highest.
  chart_->m_dayShow[9].close = 0;
  // Bar 9 precedes the range and supplies the reference close of 0. The change is then bar 11's
  // close, 1050, and the highest is its high, 1059, so both ratios have a numerator but no
  // divisor.
  chart_->m_dayShow[10].open = 0;
  chart_->m_dayShow[10].low = 0;
  chart_->m_dayShow[11].low = 0;
  chart_->m_firstShown = 0;
  chart_->m_rangeFirst = 10;
  chart_->m_rangeLast = 11;
  tagPreiodCountInfo info;
  chart_->Period_Count(info);
  EXPECT_EQ(info.refClose, 0.0);
  EXPECT_NE(info.change, 0.0);
  EXPECT_EQ(info.changeRatio, 0.0);
  EXPECT_EQ(info.lowest, 0.0);
  EXPECT_GT(info.highest, 0.0);
  EXPECT_EQ(info.amplitude, 0.0);
}

TEST_F(RangeStatistics, EmptyRangeLeavesTheRecordAndARangeOutsideZeroesIt) {
  tagPreiodCountInfo info;
  std::memset(&info, 0x5A, sizeof info);
  // Equal ends count as no range, not as one bar.
  chart_->m_rangeFirst = chart_->m_rangeLast = 4;
  chart_->Period_Count(info);
  EXPECT_EQ(info.isMinute, 0x5A5A5A5A);
  // The range now covers bars -10 to -7, all before the first. The record still holds the fill
  // from above, so the comparison with zero proves that this call cleared it.
  chart_->m_firstShown = -10;
  chart_->m_rangeFirst = 0;
  chart_->m_rangeLast = 3;
  chart_->Period_Count(info);
  const tagPreiodCountInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

}  // namespace
}  // namespace history_test
