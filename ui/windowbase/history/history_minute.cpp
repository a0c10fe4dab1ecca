// Minute history of the history chart: the day files read from the newest day back and prepended
// to the minute source bars, the cmd_period_minutedata request for missing days, and the
// deferred first load.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/quote_cache_file.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_records.h"

using namespace vexo::history;

namespace {

// The day file of an instrument; nullopt for a code that may not become a path.
std::optional<std::u16string> day_path(const tagStockBaseIndex& instrument, int32_t date) {
  const std::optional<std::u16string> name = vexo::instrument_file_name(instrument);
  if (!name) return std::nullopt;
  return vexo::past_file_path(vexo::BAR_MINUTE, *name, date);
}

// A byte comparison of the whole record. GetMinuteData_history uses it to turn away an instrument
// that is neither an overlay nor exactly the one shown.
bool same_instrument(const tagStockBaseIndex& a, const tagStockBaseIndex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The loaders call this before they test for the day file, so the folder is prepared even when the
// file is missing and the day has to be requested.
void ensure_folder(const std::u16string& path) {
  const std::u16string folder = vexo::folder_of(path);
  if (FolderExist(folder) != 1) vexoCreateFolder(folder);
}

}  // namespace

// Cleans one day's bars in place and returns how many are left at the front of the array. Bars are
// cut from the start only; what lies behind the returned count is leftover data.
int32_t history_trim_minute_day(tagMinuteDataBase* day, int32_t count, int32_t market) {
  int32_t first = 0;
  // For these two markets bars with time / 10 below 33900 are dropped: a time of 338990 gives
  // 33899 and goes, 339000 stays.
  if (market == 0 || market == 1) {
    while (first < count && day[first].time / 10 < 33900) ++first;
  }
  // If the first remaining bar has status 1, everything up to the first bar with status 0 is cut.
  // When no such bar follows, nothing is left and the result is 0.
  if (first < count && day[first].status == 1) {
    while (first < count && day[first].status != 0) ++first;
  }
  const int32_t kept = count - first;
  // Source and target may overlap, hence memmove.
  std::memmove(day, day + first, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(kept));
  // Leading bars without an open price take the reference price, so the day does not begin at
  // zero. The loop ends at the first bar with an open; a zero bar after that is left alone.
  for (int32_t i = 0; i < kept && day[i].open == 0; ++i) {
    day[i].open = day[i].high = day[i].low = day[i].close = day[i].ref_price;
  }
  return kept;
}

// Puts one day in front of the bars already loaded, which keeps the buffer in time order while
// days are read backwards. Returns the number of bars added, 0 when the file gives none, and -1
// when the day does not fit.
int32_t vexoHistoryChart::prepend_day_file(const tagStockBaseIndex& instrument, int32_t date, tagMinuteDataBase* bars,
                                           int32_t& count) {
  const std::optional<std::u16string> path = day_path(instrument, date);
  if (!path) return 0;
  // Taken before the file is opened and held until the method returns, so the count and the read
  // see the same file state.
  vexo::BarFileLock lock(instrument.market(), vexo::BAR_MINUTE);
  vexo::QuoteCacheFile file(vexo::BAR_MINUTE);
  if (!file.open_always(*path)) return 0;
  const int64_t total = file.record_count();
  if (total <= 0) return 0;
  if (total > kDayMinutes) {
    write_log(u"history: the day file %s holds %d records; %d are read", path->c_str(),
              static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)), kDayMinutes);
  }
  std::vector<tagMinuteDataBase> day(kDayMinutes);
  const int32_t got = file.read(0, day.data(), kDayMinutes);
  if (got <= 0) return 0;
  const int32_t m = history_trim_minute_day(day.data(), got, instrument.market());
  // Tested before anything moves, so a refused day leaves the buffer intact. With a capacity of
  // 1000, 900 bars loaded and 240 new ones, 1140 is too many and the result is -1.
  if (count + m > m_minCapacity) {
    write_log(u"history: the day %d does not fit the minute buffer", date);
    m_minBufferFull = 1;
    return -1;
  }
  // The old bars must move back first; copying the day first would overwrite them.
  std::memmove(bars + m, bars, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(count));
  std::memcpy(bars, day.data(), sizeof(tagMinuteDataBase) * static_cast<std::size_t>(m));
  count += m;
  return m;
}

// Walks back from date one trade day at a time, reading day files until the chart is filled, the
// lower bound is reached or a file is missing. Returns 1 when the walk ended with a reset, 0 when
// days were requested or the instrument is not part of the chart, and -1 for bad input or a day
// already covered.
int32_t vexoHistoryChart::GetMinuteData_history(const tagStockBaseIndex* instrument, int32_t date) {
  if (instrument == nullptr || m_stock->code[0] == 0) return -1;
  if (date < m_minFirstDate) {
    ResetData(1, 1);
    return 1;
  }
  const std::string key = stock_key(*instrument);
  const std::string setKey = findInMap(key);
  tagHisStockIndex* overlay = setKey.empty() ? nullptr : &m_overlayIndex[setKey];
  // An answer to an earlier choice can name an instrument that is no longer shown; it is ignored.
  if (overlay == nullptr && !same_instrument(*instrument, *m_stock)) return 0;
  tagMinuteDataBase* bars = m_minSrc;
  int32_t* count = &m_minSrcCount;
  if (overlay != nullptr) {
    auto buffer = m_overlayMinSrc.find(key);
    if (buffer == m_overlayMinSrc.end() || buffer->second == nullptr) return 0;
    bars = buffer->second;
    count = &overlay->minSrcCount;
  }
  int32_t loaded = 0;
  while (date >= m_minFirstDate) {
    // Source minutes are divided by the period first: 600 one-minute bars make 120 five-minute
    // bars, enough when 100 fit. An overlay must also have passed the main instrument's limit, or
    // its line would begin later than the main bars.
    if (loaded / m_minuteMultiple > m_barsFit && (overlay == nullptr || date < m_minDateLimit)) {
      ResetData(1, 1);
      return 1;
    }
    if (overlay != nullptr && date < m_minDateLimit) {
      ResetData(0, 1);
      return 1;
    }
    // The limit is the earliest day already loaded or requested. Only days before it are new,
    // which prevents loading or asking twice.
    if (date >= (overlay != nullptr ? overlay->minDateLimit : m_minDateLimit)) return -1;
    const std::optional<std::u16string> path = day_path(*instrument, date);
    if (path) ensure_folder(*path);
    // A code that may not become a path has no day files: its days come from the server.
    if (!path || vexoFileExist(*path) != 1) {
      // The walk does not wait for the server; it ends here with the bars loaded so far.
      request_minute_days(*instrument, overlay, date);
      return 0;
    }
    int32_t& oldest = overlay != nullptr ? overlay->minOldestDate : m_minOldestDate;
    int32_t& newest = overlay != nullptr ? overlay->minNewestDate : m_minNewestDate;
    int32_t& limit = overlay != nullptr ? overlay->minDateLimit : m_minDateLimit;
    // Prepending is right only for a day older than all loaded ones. Zero means the buffer has no
    // day yet.
    if (date < oldest || oldest == 0) {
      if (prepend_day_file(*instrument, date, bars, *count) < 0) {
        ResetData(1, 1);
        return 1;
      }
      // This is the buffer's total, including bars from earlier calls, and not just this day's.
      loaded = *count;
      if (newest == 0) newest = date;
      oldest = date;
      limit = date;
    }
    // Overlays also step by the main instrument's market, so both series follow one calendar.
    const int32_t previous = getPreTradeDate(m_stock->market(), date);
    if (previous < 0) break;
    date = previous;
  }
  ResetData(1, 1);
  return 1;
}

// Collects up to eight missing days, going back from date, and sends them as one request. Days
// present on disk are not requested but count towards the bars expected, so the request covers no
// more than the chart needs.
void vexoHistoryChart::request_minute_days(const tagStockBaseIndex& instrument, tagHisStockIndex* overlay,
                                           int32_t date) {
  tagReqPeriodMinuteData request = {};
  request.market = instrument.market();
  vexo::set_text_field(request.code, vexo::text_field(instrument.code));
  request.one = 1;
  int32_t loaded = overlay != nullptr ? overlay->minSrcCount : m_minSrcCount;
  const int32_t market = m_stock->market();
  const int32_t today = _dataQuote != nullptr ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(market)) : 0;
  int32_t& limit = overlay != nullptr ? overlay->minDateLimit : m_minDateLimit;
  int32_t added = 0;
  while (added < 8) {
    // The current trade day is requested without looking for a file, and only the minutes elapsed
    // so far are counted for it.
    if (date == today) {
      const int32_t tradeTime = market >= 0 && market < vexo::kMarketSlots ? _vexoMarketTradeTime[market] : 0;
      int32_t index = get_minute_index_from_himmssms(true, market, tradeTime * 10,
                                                     _dataQuote->GetMinuteTimeFrom(), _dataQuote->GetMinuteTimeTo(), 2);
      if (market == 0 || market == 1) index -= 10;
      if (index > 0) loaded += index;
      request.dates[added++] = date;
    } else {
      // An overlay asks for nothing older than the main instrument's limit.
      if (date < m_minFirstDate || (overlay != nullptr && date < m_minDateLimit)) break;
      const std::optional<std::u16string> path = day_path(instrument, date);
      if (path) ensure_folder(*path);
      if (!path || vexoFileExist(*path) != 1) request.dates[added++] = date;
      loaded += vexo::market_minutes_per_day(instrument.market());
    }
    // Lowering the limit for each visited day marks it as covered, so GetMinuteData_history
    // answers -1 if the same day comes up again.
    limit = date;
    const int32_t previous = getPreTradeDate(market, date);
    // With 240 minutes a day, a multiple of 5 and room for 100 bars, two days give 96 and the loop
    // goes on; three give 144 and it stops.
    if (previous < 0 || loaded / m_minuteMultiple > m_barsFit) break;
    date = previous;
    if (date < m_minFirstDate) break;
  }
  // If every visited day was found on disk there is nothing to ask for, and neither the notice nor
  // the counter is touched.
  if (added == 0) return;
  request.count = added;
  // The busy notice goes out once, until m_busyNoticeSent is cleared again.
  if (m_minuteMultiple > 15 && m_busyNoticeSent == 0) {
    PostMessageW(m_notifyHwnd, WM_VEXO_CHART_BUSY, 1, 1);
    m_busyNoticeSent = 1;
  }
  ++m_requestCount;
  m_requestSender(m_hWnd, cmd_period_minutedata, &request, sizeof request, 0);
}

// Moves day files already on disk into the source bars, from date back to m_minDateLimit. For an
// overlay, key is its key in m_overlayIndex, while its bar buffer is found by the instrument's own
// key. Returns -1 for bad input, 1 when it ended with a reset or the overlay is unknown, and
// otherwise 0.
int32_t vexoHistoryChart::insert_local_minutedata(const tagStockBaseIndex* instrument, int32_t date,
                                                  int32_t isOverlay, const std::string& key) {
  if (instrument == nullptr || m_stock->code[0] == 0) return -1;
  tagHisStockIndex* overlay = nullptr;
  tagMinuteDataBase* bars = m_minSrc;
  int32_t* count = &m_minSrcCount;
  if (isOverlay != 0) {
    auto entry = m_overlayIndex.find(key);
    if (entry == m_overlayIndex.end()) return 1;
    overlay = &entry->second;
    auto buffer = m_overlayMinSrc.find(stock_key(*instrument));
    if (buffer == m_overlayMinSrc.end() || buffer->second == nullptr) return 1;
    bars = buffer->second;
    count = &overlay->minSrcCount;
  }
  const bool current = overlay == nullptr;
  while (true) {
    // In a strategy run an overlay is not needed before the strategy's start date.
    if (m_strategyMode != 0 && !current && date < m_strategyStartDate) {
      ResetData(1, 1);
      return 1;
    }
    if (date < m_minDateLimit || (current && *count / m_minuteMultiple > m_barsFit)) {
      ResetData(1, 1);
      return 1;
    }
    const std::optional<std::u16string> path = day_path(*instrument, date);
    if (path) ensure_folder(*path);
    // A gap ends the walk: prepending an older day across it would leave a hole that could not be
    // filled later.
    if (!path || vexoFileExist(*path) != 1) break;
    int32_t& oldest = current ? m_minOldestDate : overlay->minOldestDate;
    int32_t& newest = current ? m_minNewestDate : overlay->minNewestDate;
    if (date < oldest || oldest == 0) {
      if (prepend_day_file(*instrument, date, bars, *count) < 0) {
        ResetData(1, 1);
        return 1;
      }
      if (newest == 0) newest = date;
      oldest = date;
    }
    // The limit is reached but the chart is not full, so older days are wanted. They are started
    // only when the main instrument and all overlays have loaded back to the limit; otherwise one
    // series would run ahead of the rest.
    if (date == m_minDateLimit && *count / m_minuteMultiple < m_barsFit && date > m_minFirstDate) {
      bool blocked = m_minOldestDate > m_minDateLimit;
      for (const auto& [setKey, entry] : m_overlayIndex) blocked = blocked || entry.minOldestDate > m_minDateLimit;
      if (!blocked) {
        const int32_t previous = getPreTradeDate(m_stock->market(), date);
        GetMinuteData_history(m_stock, previous);
        for (auto& [setKey, entry] : m_overlayIndex) GetMinuteData_history(&entry.instrument, previous);
        break;
      }
    }
    const int32_t previous = getPreTradeDate(m_stock->market(), date);
    if (previous < 0) break;
    date = previous;
  }
  // The walk ended on a day inside the main instrument's range that this overlay's own limit has
  // not passed, so the normal loader takes over from there.
  if (overlay != nullptr && overlay->minDateLimit >= date && date >= m_minDateLimit) {
    GetMinuteData_history(instrument, date);
  }
  if (date < m_minFirstDate || *count / m_minuteMultiple > m_barsFit) ResetData(1, 1);
  return 0;
}

// Works in steps across calls: the first stores the instrument and returns 0, the next loads it
// and returns 1, and later ones return -1 until a new instrument resets the state.
int32_t vexoHistoryChart::GetDelayMinuteData() {
  if (m_delayStock->code[0] == 0) {
    *m_delayStock = *m_stock;
    return 0;
  }
  if (m_delayDone != 0) return -1;
  if (m_minuteMode != 0) {
    m_lastTradeDate = _dataQuote != nullptr ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(m_stock->market())) : 0;
    // One above the newest day, because GetMinuteData_history turns away any date that is not
    // below the limit.
    m_minDateLimit = m_lastTradeDate + 1;
    GetMinuteData_history(m_delayStock, m_lastTradeDate);
  } else if (GetHistoryData(m_delayStock) == 0) {
    ResetData(1, 1);
  }
  m_delayDone = 1;
  return 1;
}
