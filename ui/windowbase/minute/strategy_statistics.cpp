// vexoStrategyChart: statistics read straight from the block files of the strategy manager
// folder, the fund's drawdown, and the replay step.
#include <algorithm>
#include <cstring>
#include <functional>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/folder_utils.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"
#include "ui/windowbase/minute/strategy_chart.h"

namespace {

// The largest block file the statistics read: 64 MiB of rows.
constexpr size_t kMaxBlockBytes = size_t{64} << 20;

// Calls `visit` with every whole row of "<folder>\0.cache", "<folder>\1.cache" ... in order,
// until the first missing number. An unreadable file is skipped; a trailing partial row is left
// out with a log line.
void for_each_block_row(const WCHAR* folder, const std::function<void(const tagStrategyInfo&)>& visit) {
  // An empty folder would otherwise make the name "\0.cache", a file in the root of the current
  // drive.
  if (!folder[0]) return;
  for (int k = 0;; ++k) {
    WCHAR name[300];
    vexo::swprintf(name, 300, u"%s\\%d.cache", folder, k);
    if (!vexoFileExist(name)) return;
    const auto bytes = vexo::read_file_bytes(name, kMaxBlockBytes);
    if (!bytes) {
      write_log(u"strategy statistics: block %s cannot be read; skipped", name);
      continue;
    }
    // Integer division drops the tail: 400 bytes hold 2 rows of 181 and leave 38 over.
    const size_t rows = bytes->size() / sizeof(tagStrategyInfo);
    if (const size_t rest = bytes->size() % sizeof(tagStrategyInfo); rest != 0) {
      write_log(u"strategy statistics: block %s ends in a partial row of %d bytes; left out", name,
                static_cast<int>(rest));
    }
    for (size_t i = 0; i < rows; ++i) {
      tagStrategyInfo row;
      std::memcpy(&row, bytes->data() + i * sizeof row, sizeof row);
      visit(row);
    }
  }
}

}  // namespace

// Reads the files under m_managerPath, not the rows held by m_store. A day begins with the money
// the day before ended with, and only the first day begins with its own first row. Rows of 100 and
// 110 on one day, then 105 and 120 on the next, give 100 to 110 and 110 to 120.
int vexoStrategyChart::StatisticDayMoneyInfo(std::vector<day_stock_money>& days) {
  days.clear();
  for_each_block_row(m_managerPath, [&days](const tagStrategyInfo& row) {
    // Only the last entry is compared, so rows must come grouped by date; a date that returned
    // later would open a second entry.
    if (days.empty() || days.back().date != row.date) {
      // The unary plus makes plain values of the packed doubles, so the conditional does not yield
      // a reference to an unaligned field.
      days.push_back(day_stock_money{row.date, days.empty() ? +row.dayMoney : +days.back().endMoney, 0.0});
    }
    // Overwritten by each row, so the day's last row decides.
    days.back().endMoney = row.dayMoney;
  });
  return 1;
}

int vexoStrategyChart::StatisticMoneyInfo(std::vector<pillor_stock_money>& bars, std::vector<day_stock_money>& days) {
  bars.clear();
  StatisticDayMoneyInfo(days);
  if (days.empty()) return 1;
  // The opening bar shares its date with the first day's closing bar, so n days give n + 1 bars.
  bars.push_back(pillor_stock_money{days.front().date, days.front().beginMoney});
  for (const day_stock_money& day : days) bars.push_back(pillor_stock_money{day.date, day.endMoney});
  return 1;
}

// Only the first day takes its begin money from dayMoney; later days continue from the previous
// day's last fund.
void vexoStrategyChart::GetdailyMoneyInfo(std::vector<daily_proformance>& rows) {
  rows.clear();
  for_each_block_row(m_managerPath, [&rows](const tagStrategyInfo& row) {
    if (rows.empty() || rows.back().date != row.date) {
      daily_proformance day;
      std::memset(&day, 0, sizeof day);
      day.date = row.date;
      if (rows.empty()) {
        day.beginMoney = row.dayMoney;
      } else {
        // A day's profit is settled when the next date appears, because its end money is final
        // only then; the last day is settled after the loop.
        rows.back().profit = rows.back().endMoney - rows.back().beginMoney;
        day.beginMoney = rows.back().endMoney;
      }
      rows.push_back(day);
    }
    rows.back().endMoney = row.fund;
  });
  if (!rows.empty()) rows.back().profit = rows.back().endMoney - rows.back().beginMoney;
}

// The fraction belongs to the largest fall in money, which need not be the largest fraction: funds
// of 100, 50, 1000, 900 give 100 and 0.1, although the earlier fall was 0.5.
void vexoStrategyChart::GetMaxDrawdown(tagDrawdownInfo& info) {
  info = tagDrawdownInfo{};
  bool any = false;
  double peak = 0.0;
  for_each_block_row(m_managerPath, [&](const tagStrategyInfo& row) {
    // The flag makes the first row the peak even when its fund is negative, where starting from
    // 0.0 would report a false fall.
    if (!any || row.fund > peak) peak = row.fund;
    any = true;
    const double fall = peak - row.fund;
    if (fall > info.money) {
      info.money = fall;
      info.percent = peak != 0.0 ? fall / peak : 0.0;
    }
  });
}

// Returns 1 once `bar` lies past the stored rows, otherwise 0. `count` is added to and not reset
// here, and `cursor` carries the search position between calls. With points on bars 3, 3 and 7,
// bar 3 adds 2 and leaves the cursor at index 2. This relies on the points being in bar order.
int vexoStrategyChart::replay(long bar, long& cursor, long& count) {
  const long rows = m_store ? m_store->Length() : 0;
  if (bar >= rows) return 1;
  m_replayPos = static_cast<int32_t>(bar + 1);
  if (!signal_pane_valid()) return 0;
  vexoChartBase& pane = m_panes[m_signalPane];
  vexo::CriticalSectionLock hold(pane.m_lock);
  const int n = pane.m_signalPoints.Count();
  // A cursor outside the list, such as one kept from a longer list, restarts the search at the
  // first point.
  if (cursor < 0 || cursor >= n) cursor = 0;
  for (long i = cursor; i < n; ++i) {
    const tagSignalPoint* point = pane.m_signalPoints.At(static_cast<int>(i));
    if (point->barIndex == bar) ++count;
    if (point->barIndex > bar) {
      cursor = i;
      break;
    }
  }
  return 0;
}
