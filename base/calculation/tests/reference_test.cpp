// KDJ, MACD, RSI, BOLLINGER and DMI over a fixed 60-bar fixture against values computed
// independently by a short Python script with the textbook formulas: prices are the stored
// integers divided by 10^decimals, price differences are taken on the integers; EMA(n) is
// seeded with the first value and weighs 2/(n+1); SMA(n, 1) is seeded with the first value;
// the standard deviation divides by n; EXPMEMA(n) is the EMA recurrence over the n-bar average,
// seeded with the first average; KDJ starts K, D and J at 50 with an RSV window that is
// shorter at the start; ADX and ADXR are percentages like PDI and MDI.
#include <map>
#include <sstream>
#include <string>

#include "base/calculation/tests/calc_test_util.h"
#include "testing/support.h"

namespace vexo::calc::test {
namespace {

// The script reads one bar per line from stdin and prints one row per output line: the entry name,
// the line number k, then one field per bar. A bar without a value prints as X, and the others go
// through repr, whose digits convert back to the same double. The periods in the final loop are
// written out here, so they have to equal the table's built-in parameters, and POWER has to equal
// 10^decimals of the evaluation below. boll returns two empty series first because the BOLLINGER
// entry has two lines without values ahead of its three bands.
const char* const kReferenceScript = R"PY(
import math, sys

bars = [tuple(int(f) for f in line.split()) for line in sys.stdin if line.strip()]
POWER = 100.0
o = [b[0] for b in bars]; h = [b[1] for b in bars]; l = [b[2] for b in bars]
c = [b[3] for b in bars]
H = [v / POWER for v in h]; L = [v / POWER for v in l]; C = [v / POWER for v in c]
n = len(bars)

def first(x):
    return next((i for i, v in enumerate(x) if v is not None), n)

def ma(x, p):
    out = [None] * n
    for i in range(first(x) + p - 1, n):
        out[i] = sum(x[i - p + 1:i + 1]) / p
    return out

def ema(x, p):
    out = [x[0]]
    for v in x[1:]:
        out.append((2 * v + (p - 1) * out[-1]) / (p + 1))
    return out

def sma1(x, p):
    out = [None] * n
    f = first(x)
    if f < n:
        out[f] = x[f]
        for i in range(f + 1, n):
            out[i] = (x[i] + (p - 1) * out[i - 1]) / p
    return out

def expmema(x, p):
    avg = ma(x, p)
    out = [None] * n
    f = first(avg)
    if f < n:
        out[f] = avg[f]
        for i in range(f + 1, n):
            out[i] = (2 * avg[i] + (p - 1) * out[i - 1]) / (p + 1)
    return out

def ratio(a, b, scale):
    out = [None] * n
    for i in range(n):
        if a[i] is None or b[i] is None:
            continue
        out[i] = out[i - 1] if abs(b[i]) < 1e-6 and i > 0 else (None if abs(b[i]) < 1e-6 else a[i] / b[i] * scale)
    return out

def kdj(N, M1, M2):
    K, D, J = [50.0], [50.0], [50.0]
    for i in range(1, n):
        lo = max(0, i - N + 1)
        hh, ll = max(H[lo:i + 1]), min(L[lo:i + 1])
        rsv = 50.0 if abs(hh - ll) < 1e-6 else (C[i] - ll) / max(hh - ll, 0.0001) * 100
        K.append(K[-1] * (M1 - 1) / M1 + rsv / M1)
        D.append(D[-1] * (M2 - 1) / M2 + K[-1] / M2)
        J.append(3 * K[-1] - 2 * D[-1])
    return [K, D, J]

def macd(short, long, mid):
    dif = [a - b for a, b in zip(ema(C, short), ema(C, long))]
    dea = ema(dif, mid)
    return [dif, dea, [2 * (a - b) for a, b in zip(dif, dea)]]

def rsi(*periods):
    up = [None] + [max(c[i] - c[i - 1], 0) / POWER for i in range(1, n)]
    ab = [None] + [abs(c[i] - c[i - 1]) / POWER for i in range(1, n)]
    return [ratio(sma1(up, p), sma1(ab, p), 100) for p in periods]

def boll(p):
    mid = ma(C, p)
    up, low = [None] * n, [None] * n
    for i in range(p - 1, n):
        sd = math.sqrt(sum((v - mid[i]) ** 2 for v in C[i - p + 1:i + 1]) / p)
        up[i], low[i] = mid[i] + 2 * sd, mid[i] - 2 * sd
    return [[None] * n, [None] * n, up, low, mid]

def dmi(p, m):
    tr, dmp, dmm = [None] * n, [None] * n, [None] * n
    for i in range(1, n):
        tr[i] = max(h[i] - l[i], abs(h[i] - c[i - 1]), abs(c[i - 1] - l[i])) / POWER
        up, down = (h[i] - h[i - 1]) / POWER, (l[i - 1] - l[i]) / POWER
        dmp[i] = 100 * up if up > 0 and up > down else 0.0
        dmm[i] = 100 * down if down > 0 and down > up else 0.0
    trs, dmps, dmms = expmema(tr, p), expmema(dmp, p), expmema(dmm, p)
    pdi, mdi = ratio(dmps, trs, 1), ratio(dmms, trs, 1)
    dx = [None] * n
    for i in range(n):
        if pdi[i] is not None and mdi[i] is not None and pdi[i] + mdi[i] > 1e-6:
            dx[i] = abs(mdi[i] - pdi[i]) / (mdi[i] + pdi[i]) * 100
    adx = expmema(dx, m)
    return [pdi, mdi, adx, expmema(adx, m)]

for name, lines in (("KDJ", kdj(9, 3, 3)), ("MACD", macd(12, 26, 9)), ("RSI", rsi(6, 12, 24)),
                    ("BOLLINGER", boll(20)), ("DMI", dmi(14, 6))):
    for k, line in enumerate(lines):
        print(name, k, " ".join("X" if v is None else repr(v) for v in line))
)PY";

TEST(CalcReference, MatchesTextbookFormulasOverSixtyBars) {
  // Sixty bars outlast each warm-up in the script. The longest is ADXR: the true range starts at
  // bar 1, its 14-bar average at 14, ADX five bars later at 19 and ADXR at 24 at the earliest,
  // which leaves over thirty bars to compare.
  const std::vector<Bar> bars = random_bars(60, 7);
  std::string input;
  for (const Bar& b : bars) {
    // The field order is the script's contract: it takes open, high, low and close as b[0] to b[3]
    // and ignores the volume. Sending the stored integers lets both sides take price differences
    // before dividing.
    input += std::to_string(b.open) + " " + std::to_string(b.high) + " " + std::to_string(b.low) +
             " " + std::to_string(b.close) + " " + std::to_string(b.volume) + "\n";
  }
  const vexo::testing::RunResult python = vexo::testing::run_python(kReferenceScript, {}, input);
  // A script that failed part way could leave truncated rows, so nothing is parsed unless it
  // exited normally.
  ASSERT_EQ(python.exit_code, 0);

  std::map<std::string, std::vector<std::vector<double>>> reference;
  std::istringstream lines(python.out);
  // Each row becomes one series; X fields turn into the test's own missing marker, so warm-up bars
  // are compared as well as numbers.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name, value;
    int k = 0;
    fields >> name >> k;
    std::vector<double> series;
    while (fields >> value) series.push_back(value == "X" ? X : std::stod(value));
    auto& entry = reference[name];
    // Works because the script prints k in ascending order for each name: KDJ grows to 1, 2 and
    // then 3 series. A smaller k arriving after a larger one would cut off series already stored.
    entry.resize(static_cast<size_t>(k) + 1);
    entry[static_cast<size_t>(k)] = series;
  }
  // The comparison loop walks this map, so an indicator absent from the output would otherwise go
  // unchecked without any failure.
  ASSERT_EQ(reference.size(), 5u);

  const std::vector<tagHistoryData> records = daily_bars(bars);
  for (const auto& [name, want] : reference) {
    // Widening char by char is enough because the names the script prints are plain ASCII.
    const std::u16string wide(name.begin(), name.end());
    const tagVexoCalcFormula* e = vexoCalc_GetFormula(wide.c_str());
    ASSERT_NE(e, nullptr) << name;
    // Equal counts keep the index k meaningful on both sides and make sure no output line of the
    // entry escapes the comparison.
    ASSERT_EQ(static_cast<size_t>(e->line_count), want.size()) << name;
    Lines got(60);
    // The first 2 is the number of decimals, giving the divisor 100 that the script uses as POWER.
    vexoCalc_CalcFormula(e, 60, records.data(), got.get(), 2, 2, nullptr);
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_TRUE(SameSeries(got[static_cast<int>(k)], want[k], 1e-9)) << name << " line " << k;
    }
  }
}

}  // namespace
}  // namespace vexo::calc::test
