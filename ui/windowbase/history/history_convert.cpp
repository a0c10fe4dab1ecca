// Source bars to shown bars: price adjustment for capital changes, period conversion, the
// diagnostic dump of the 3-minute conversion, and the step that aligns two bar series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/mathbase/daily_convert.h"
#include "base/mathbase/market_session.h"
#include "base/mathbase/minute_convert.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/quote_data.h"
#include "platform/files/path.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_convert.h"

using namespace vexo::history;

// Rounds toward zero after widening the product by one part in a billion, away from zero for
// either sign. 1005 x 0.5 is 502.5 and gives 502; -1005 gives -502.
int32_t history_adjust_price(int32_t price, double factor) {
  const double value = static_cast<double>(price) * factor;
  // A product such as 290 x 0.1 lands just below the whole number it stands for.
  const double nudged = std::trunc(value + std::copysign(std::fabs(value) * 1e-9, value));
  // Only NaN differs from itself. It must be caught here, since it would pass both range tests
  // below and converting it to an integer is undefined.
  if (!(nudged == nudged)) return 0;
  // Both limits are exact in a double, so the range is settled before the cast; infinities end at
  // a limit too.
  if (nudged >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (nudged <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(nudged);
}

namespace {

// The flag must match the array's real type, because the void pointer carries no layout. The
// minute date is made unsigned so that both kinds of bar compare alike.
uint32_t bar_date(const void* bars, int32_t i, bool minute) {
  return minute ? static_cast<uint32_t>(static_cast<const tagMinuteDataBase*>(bars)[i].trade_date)
                : static_cast<const tagHistoryData*>(bars)[i].date;
}

// Scales in place, so a second call on the same bar compounds the factor. The reference price
// moves with the others, which keeps a bar's change against it in proportion.
void scale_bar(void* bars, int32_t i, bool minute, double factor) {
  if (minute) {
    tagMinuteDataBase& b = static_cast<tagMinuteDataBase*>(bars)[i];
    b.open = history_adjust_price(b.open, factor);
    b.high = history_adjust_price(b.high, factor);
    b.low = history_adjust_price(b.low, factor);
    b.close = history_adjust_price(b.close, factor);
    b.ref_price = history_adjust_price(b.ref_price, factor);
  } else {
    tagHistoryData& b = static_cast<tagHistoryData*>(bars)[i];
    b.pre_close = history_adjust_price(b.pre_close, factor);
    b.open = history_adjust_price(b.open, factor);
    b.high = history_adjust_price(b.high, factor);
    b.low = history_adjust_price(b.low, factor);
    b.close = history_adjust_price(b.close, factor);
  }
}

// One line per bar: its time as HHMM00.
void dump_times(const std::u16string& path, const tagMinuteDataBase* bars, int32_t count) {
  const std::optional<std::string> native = vexo::native_path(path);
  if (!native) return;
  FILE* file = std::fopen(native->c_str(), "w");
  if (file == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    // The two integer steps drop the last two digits: 93015 becomes 930, then 93000.
    const int32_t value = timestamp_to_himmss(bars[i].time / 10) / 100 * 100;
    std::fprintf(file, "%d\n", value);
    OutputDebugStringW(vexo::format(u"%d\n", value).c_str());
  }
  std::fclose(file);
}

}  // namespace

// Applies each event of the instrument's chain in turn to the bars whose dates it spans. A bar
// inside two events takes both factors, truncated after each. The bars are overwritten, so callers
// pass a working copy and never the source.
void vexoHistoryChart::adjust_prices(const tagStockBaseIndex* instrument, void* bars, int32_t count,
                                     bool minute) const {
  if (m_fuquanMode == 0 || _dataFinance == nullptr || count <= 0) return;
  const std::string code(vexo::text_field(instrument->code));
  const vexo::FuquanChain chain = _dataFinance->getStockSeed(instrument->market(), code.c_str());
  for (const tagFuquanIndex& event : chain) {
    const int32_t start = GetIndexFromDate_min(count, event.from, bars, 0, minute ? 1 : 0);
    const int32_t end = GetIndexFromDate_min(count, event.to, bars, 1, minute ? 1 : 0);
    // An event that covers no bar changes nothing; one that covers a single bar adjusts it.
    const uint32_t from = static_cast<uint32_t>(event.from);
    const uint32_t to = static_cast<uint32_t>(event.to);
    // The lookup may land on a neighbouring bar when no date falls inside the event. With bars on
    // 20200102 and 20200203, an event from 20200110 to 20200120 fails here whichever of the two is
    // returned.
    if (start > end || bar_date(bars, start, minute) < from || bar_date(bars, start, minute) > to ||
        bar_date(bars, end, minute) < from || bar_date(bars, end, minute) > to) {
      continue;
    }
    double factor = 0.0;
    // The mode is the menu command's offset: 1 for forward, 2 for backward adjustment. Any other
    // value leaves before a bar is scaled, as the mode stays the same through the loop.
    if (m_fuquanMode == 1) {
      factor = event.first;
    } else if (m_fuquanMode == 2) {
      factor = event.second;
    } else {
      return;
    }
    for (int32_t i = start; i <= end; ++i) scale_bar(bars, i, minute, factor);
  }
}

namespace {

// Copies the source bars into a pool work buffer, adjusts them, and converts them into `show`
// (convert returns false for a period that copies). 0, or 1 for no source bar.
template <class Bar, class Adjust, class Convert>
int32_t source_to_show(const Bar* source, Bar* show, int32_t sourceCount, int32_t capacity, int32_t& showCount,
                       Adjust adjust, Convert convert) {
  // Cleared to its full capacity before the early returns, so a failed call leaves no bars of an
  // earlier period behind. For the same reason source and show must be different buffers.
  std::memset(show, 0, sizeof(Bar) * static_cast<std::size_t>(capacity));
  showCount = 0;
  if (sourceCount < 1) return 1;
  // Source bars past the capacity are dropped from the end of the series.
  const int32_t count = std::min(sourceCount, capacity);
  // The adjustment runs on this copy, so the source keeps its unadjusted prices and another mode
  // can start from them again.
  auto* work = reinterpret_cast<Bar*>(vexo_memory_malloc(capacity * static_cast<int32_t>(sizeof(Bar)), nullptr));
  if (work == nullptr) return 1;
  std::memcpy(work, source, sizeof(Bar) * static_cast<std::size_t>(count));
  adjust(work, count);
  if (!convert(work, count, showCount)) {
    std::memcpy(show, work, sizeof(Bar) * static_cast<std::size_t>(count));
    showCount = count;
  }
  // The block goes back to the pool only here; a new return between the allocation and this point
  // would have to release it as well.
  void* block = work;
  vexo_memory_release(block);
  return 0;
}

}  // namespace

int32_t vexoHistoryChart::SourceToShowData(const tagStockBaseIndex* instrument, const tagHistoryData* source,
                                           tagHistoryData* show, int32_t sourceCount, int32_t& showCount) {
  // A count of zero makes the helper return 1 before the adjustment, which would dereference the
  // instrument.
  if (instrument == nullptr) sourceCount = 0;
  const int32_t period = PeriodTable[std::clamp(m_periodIndex, 0, kPeriodRows - 1)];
  // Period codes 101 to 104 become the day counts the converter takes, so 102 passes 30. Any other
  // code leaves 0, and the adjusted daily bars are copied unchanged.
  const int32_t days = period == 101 ? 7 : period == 102 ? 30 : period == 103 ? 90 : period == 104 ? 365 : 0;
  return source_to_show(
      source, show, sourceCount, m_dayCapacity, showCount,
      [&](tagHistoryData* work, int32_t count) { adjust_prices(instrument, work, count, false); },
      [&](const tagHistoryData* work, int32_t count, int32_t& out) {
        if (days == 0) return false;
        uint32_t n = 0;
        convert_daily_frequency(days, work, static_cast<uint32_t>(count), show, static_cast<uint32_t>(m_dayCapacity), &n);
        out = static_cast<int32_t>(n);
        return true;
      });
}

int32_t vexoHistoryChart::SourceToShowData(const tagStockBaseIndex* instrument, const tagMinuteDataBase* source,
                                           tagMinuteDataBase* show, int32_t sourceCount, int32_t& showCount) {
  if (instrument == nullptr) sourceCount = 0;
  const int32_t period = PeriodTable[std::clamp(m_periodIndex, 0, kPeriodRows - 1)];
  return source_to_show(
      source, show, sourceCount, m_minCapacity, showCount,
      [&](tagMinuteDataBase* work, int32_t count) { adjust_prices(instrument, work, count, true); },
      [&](const tagMinuteDataBase* work, int32_t count, int32_t& out) {
        // One-minute bars already have the shown period, so they take the copying path.
        if (!is_minute_period(period) || period == 1) return false;
        uint32_t n = 0;
        bool firstBar = true;
        convert_minute_frequency(instrument->market(), static_cast<uint32_t>(period), work, count, show,
                                 static_cast<uint32_t>(m_minCapacity), &n, &firstBar, true);
        out = static_cast<int32_t>(n);
        // A last converted bar without a time triggers the dump of input and output. The count is
        // tested first so that the index exists.
        if (period == 3 && out > 0 && show[out - 1].time == 0) {
          dump_times(std::u16string(__main_home__) + u"log\\source.txt", work, count);
          dump_times(std::u16string(__main_home__) + u"log\\show.txt", show, out);
        }
        return true;
      });
}

// Walks both series, which must ascend by date, stepping whichever is earlier until the dates
// agree or one ends. From dates 3, 5, 8 against 5, 8 it stops at i = 1, j = 0. The positions come
// back through i and j, so the caller must check both against their counts. On equal dates nothing
// moves, and the caller has to step past a match.
int32_t vexoHistoryChart::getNextpos(const tagHistoryData* a, const tagHistoryData* b, int32_t& i, int32_t& j,
                                     int32_t countA, int32_t countB, bool) const {
  while (i < countA && j < countB && a[i].date != b[j].date) {
    if (a[i].date > b[j].date) {
      ++j;
    } else {
      ++i;
    }
  }
  return std::max(i, j);
}

// Aligns minute bars by time, trade date and day kind together, since two markets can file the
// same time under neighbouring trade dates. The calendar used is that of the chart's own
// instrument, so series a has to be the one that follows it.
int32_t vexoHistoryChart::getNextpos(const tagMinuteDataBase* a, const tagMinuteDataBase* b, int32_t& i, int32_t& j,
                                     int32_t countA, int32_t countB, bool) const {
  const int32_t market = m_stock->market();
  while (i < countA && j < countB) {
    const int32_t D = a[i].trade_date, T = a[i].time, K = a[i].day_kind;
    const int32_t d = b[j].trade_date, t = b[j].time, k = b[j].day_kind;
    int32_t prev = 0, next = 0;
    if (_dataQuote != nullptr) {
      // Looked up anew on every pass, because both neighbours belong to the date of the current a
      // bar.
      _dataQuote->GetPreTradeDate(market, D, prev, 1);
      _dataQuote->GetNextTradeDate(market, D, next, 1);
    }
    // Times must be equal in every case. Besides the same date and kind, a kind 3 bar of the
    // previous trading day matches kind 1 or 2 of this day, and a kind 1 bar of the next day
    // matches kind 2 or 3. Kind 2 of a neighbouring day matches only kind 1 going back or kind 3
    // going forward.
    if (t == T && ((d == D && k == K) || (d == prev && K != 3 && k == 3) || (d == next && K != 1 && k == 1) ||
                   (d == prev && K == 1 && k == 2) || (d == next && K == 3 && k == 2))) {
      break;
    }
    const uint32_t ud = static_cast<uint32_t>(d);
    bool advanceJ = false;
    if (ud < static_cast<uint32_t>(prev)) {
      advanceJ = true;
    } else if (d == prev) {
      // From the previous day only a kind 3 bar can still be ahead of a; the others are passed
      // over.
      advanceJ = k != 3 || t < T;
    } else if (d == D) {
      // Within one date the kinds rank by number before time counts: k = 1 against K = 2 steps b,
      // k = 3 against K = 1 steps a.
      advanceJ = k == K ? t < T : k < K;
    } else if (d == next) {
      // A next-day bar is normally ahead, so a catches up; only a kind 1 bar with an earlier time
      // is left behind.
      advanceJ = k == 1 && t < T;
    } else if (ud > static_cast<uint32_t>(next)) {
      advanceJ = false;
    } else {
      // A day between the neighbouring trading days that the current market does not trade.
      advanceJ = true;
    }
    // Exactly one index moves on each pass, which is what guarantees that the loop ends.
    if (advanceJ) {
      ++j;
    } else {
      ++i;
    }
  }
  return std::max(i, j);
}
