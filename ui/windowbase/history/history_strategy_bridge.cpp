// vexoHistoryChart: the strategy data bridge. The shown bars go to an outside engine's callback
// one record per bar (a posting thread per pane for the history, the window thread for live
// updates); the engine answers each record with the indicator's values and signal points, and
// the chart shows the lines once every posted record is answered.
//
// The bridge group (m_indicators, m_strategyLines, the count maps, the queues, m_postRuns and
// m_historyPosting) is guarded by m_bridgeLock; the shown bars by m_showLock (taken first when
// both are needed). A posting thread holds a lease on the chart and lets go of it only around
// the callback, so a chart destroyed while the engine holds the callback goes at once and the
// thread, back from it, ends without touching the chart.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/market_tables.h"
#include "shared/messages.h"
#include "ui/windowbase/history/history_chart.h"

namespace {

using namespace vexo::history;

// How long a stop waits for one posting thread before its lease is abandoned.
constexpr DWORD kPostStopWaitMs = 1000;

// One callback for all charts of the process. It is atomic because posting threads load it while
// another thread may be setting it.
std::atomic<BridgeCallback> g_callback{nullptr};

// What a posting thread needs of the chart, copied on the window thread when it starts: the
// thread never reads the pane's formula row, which the window thread may rewrite meanwhile.
struct PostJob {
  vexoHistoryChart* chart;
  int32_t pane;
  std::string name;
};

// Reads at most `field` bytes, so a name that fills its field without a terminator is still
// handled. The result is the key of the bridge maps, so each entry point has to build it this way
// to find the same indicator.
std::string name_of(const char* name, size_t field) { return std::string(name, strnlen(name, field)); }

// The "SH600000" symbol of an instrument.
void put_symbol(char (&symbol)[20], const tagStockBaseIndex& instrument) {
  // The prefix is narrowed character by character, and snprintf cuts the joined text to 19
  // characters plus the terminator.
  std::string prefix;
  for (char16_t c : vexo::market_prefix(instrument.market())) prefix.push_back(static_cast<char>(c));
  std::snprintf(symbol, sizeof symbol, "%s%s", prefix.c_str(), name_of(instrument.code, sizeof instrument.code).c_str());
}

// Copies at most 99 bytes and writes no terminator: the caller must have zeroed the record before.
void put_name(char (&out)[100], const std::string& name) {
  std::memcpy(out, name.data(), std::min(name.size(), sizeof out - 1));
}

// A pool block holding the record of a minute bar; null when the pool has none.
uint8_t* minute_block(const std::string& name, const tagStockBaseIndex& instrument, const tagMinuteDataBase& bar) {
  // Prices are turned into currency units, 1234 with two decimals into 12.34. The block is not
  // released here: its address goes to the callback as the record.
  uint8_t* block = vexo_memory_malloc(static_cast<int32_t>(sizeof(tagHisMinuteRecord)), nullptr);
  if (block == nullptr) return nullptr;
  const double power = std::pow(10.0, instrument.price_decimals());
  tagHisMinuteRecord record;
  std::memset(&record, 0, sizeof record);
  put_name(record.name, name);
  put_symbol(record.symbol, instrument);
  record.date = bar.trade_date;
  // Appends the digit 9 to the bar's time: 342000 (09:30) becomes 3420009.
  record.time = bar.time * 10 + 9;
  record.refPrice = bar.ref_price / power;
  record.open = bar.open / power;
  record.high = bar.high / power;
  record.low = bar.low / power;
  record.close = bar.close / power;
  // The average carries one more digit than the other prices, hence the further division: 12345
  // with two decimals is 12.345.
  record.avgPrice = bar.average / power / 10.0;
  record.volume = bar.volume;
  record.totalAmount = bar.total_amount;
  record.totalVolume = bar.total_volume;
  record.amount = bar.amount;
  record.flag = bar.status;
  std::memcpy(block, &record, sizeof record);
  return block;
}

// The daily counterpart of minute_block, with the same scaling and the same null result when the
// pool has no block.
uint8_t* daily_block(const std::string& name, const tagStockBaseIndex& instrument, const tagHistoryData& bar) {
  uint8_t* block = vexo_memory_malloc(static_cast<int32_t>(sizeof(tagHisDailyRecord)), nullptr);
  if (block == nullptr) return nullptr;
  const double power = std::pow(10.0, instrument.price_decimals());
  tagHisDailyRecord record;
  std::memset(&record, 0, sizeof record);
  put_name(record.name, name);
  put_symbol(record.symbol, instrument);
  record.date = static_cast<int32_t>(bar.date);
  record.preClose = bar.pre_close / power;
  record.open = bar.open / power;
  record.high = bar.high / power;
  record.low = bar.low / power;
  record.close = bar.close / power;
  record.extraPrice = bar.further_price / power;
  record.volume = bar.volume;
  record.amount = bar.amount;
  record.flag = bar.status;
  std::memcpy(block, &record, sizeof record);
  return block;
}

template <class Bar>
void push_bounded(std::deque<Bar>& queue, const Bar& bar) {
  // The limit bounds the memory used when an engine does not answer. Dropping from the front keeps
  // the newest bars.
  if (queue.size() >= vexoHistoryChart::kMaxPostQueue) {
    queue.pop_front();
    write_log(u"history chart: the held-back live bars are full, the oldest is dropped");
  }
  queue.push_back(bar);
}

// One live update for every visible pane that shows an outside indicator: held back (bounded)
// while a history posting is unanswered, else posted after the bars held back so far, all with
// this update's index.
template <class Bar>
void post_live(vexoHistoryChart& chart, std::deque<Bar>& queue, const Bar& bar, int32_t index) {
  if (g_callback.load() == nullptr) return;
  std::deque<Bar> held;
  {
    vexo::CriticalSectionLock lock(chart.m_bridgeLock);
    if (chart.m_historyPosting != 0) {
      push_bounded(queue, bar);
      return;
    }
    // The held bars are taken out under the lock and posted after it is released.
    // PostSubscribeData takes the lock itself, and the engine may answer from within the callback.
    held.swap(queue);
  }
  held.push_back(bar);
  for (const Bar& next : held) {
    for (int32_t pane = 0; pane < chart.m_paneCount; ++pane) {
      const auto& row = chart.m_paneFormulaName[pane];
      if (row.isOutside != 0) chart.PostSubscribeData(row.name, next, index);
    }
  }
}

}  // namespace

void vexoHistoryChart::SetCallBack(BridgeCallback callback) { g_callback.store(callback); }

void vexoHistoryChart::WriteLog(const std::u16string&, const char16_t*) {}

// Sets which lines an indicator has and allocates their storage. Outside strategy mode the
// indicator must already be registered; an unknown name is ignored. Calling it again replaces the
// lines, so values stored before are lost.
void vexoHistoryChart::SetStrategyValueProp(const char* name, const tagStrategyValueProp* props, uint32_t count,
                                            int32_t priceIndex) {
  if (name == nullptr) return;
  const std::string key = name_of(name, 100);
  // Null props count as no lines, and lines past kMaxOutsideLines are dropped.
  const uint32_t kept = std::min<uint32_t>(props != nullptr ? count : 0, kMaxOutsideLines);
  vexo::CriticalSectionLock lock(m_bridgeLock);
  // In strategy mode the indicator registers itself here: it takes over pane 1 and replaces any
  // earlier record of the same name.
  if (m_strategyMode != 0) {
    OutsideIndicator record;
    record.active = 1;
    record.pane = 1;
    m_indicators[key] = record;
    m_paneFormulaName[1].isOutside = 1;
    std::memset(m_paneFormulaName[1].name, 0, sizeof m_paneFormulaName[1].name);
    std::memcpy(m_paneFormulaName[1].name, key.data(), std::min(key.size(), sizeof m_paneFormulaName[1].name - 1));
  }
  const auto found = m_indicators.find(key);
  if (found == m_indicators.end()) return;
  OutsideIndicator& record = found->second;
  std::memset(record.props, 0, sizeof record.props);
  record.propCount = kept;
  if (kept > 0) std::memcpy(record.props, props, sizeof(tagStrategyValueProp) * kept);
  // An index outside the kept lines falls back to 0: with 3 lines, 5 or -1 becomes 0.
  record.priceIndex = priceIndex < 0 || static_cast<uint32_t>(priceIndex) >= kept ? 0 : priceIndex;
  StrategyLines& lines = m_strategyLines[key];
  lines.count = static_cast<int32_t>(kept);
  for (uint32_t k = 0; k < kMaxOutsideLines; ++k) {
    // Each kept line has one zero-initialised value per bar the series can hold, indexed by bar in
    // the shown series and not by position in the window. Slots past the kept lines release their
    // storage.
    lines.lines[k] = k < kept ? std::make_unique<double[]>(static_cast<size_t>(m_minCapacity)) : nullptr;
  }
}

// Takes the engine's answer to one record. The call carries no bar index, so answers are paired
// with records by order: the n-th answer of an indicator belongs to its n-th posted record. The
// engine must therefore answer in the order of posting, once per record.
void vexoHistoryChart::AddIndicatorPillar(const char* name, const double* values, int32_t count,
                                          const char (*pointNames)[10], const int32_t* placements,
                                          const int32_t* icons, int32_t pointCount) {
  if (name == nullptr) return;
  const std::string key = name_of(name, 100);
  int32_t showCount = 0;
  {
    // Read and released before m_bridgeLock is taken, which keeps to the lock order without
    // holding both.
    vexo::CriticalSectionLock show(m_showLock);
    showCount = m_showCount;
  }
  int32_t pane = -1;
  int32_t bar = 0;
  double price = 0.0;
  bool pricedPoints = false;
  bool refresh = false;
  {
    vexo::CriticalSectionLock lock(m_bridgeLock);
    const auto found = m_indicators.find(key);
    if (found == m_indicators.end() || found->second.active == 0) return;
    OutsideIndicator& record = found->second;
    const int32_t n = m_answeredCount[key];
    const int32_t posted = m_postedCount[key];
    if (n >= posted) return;  // no posted record waits for this answer
    const std::map<int32_t, int32_t>& bars = m_postedBars[key];
    const auto at = bars.find(n);
    // Record number and bar differ once live updates arrive. After 240 history records, two
    // updates of the last bar are records 240 and 241, and both map to bar 239.
    bar = at != bars.end() ? at->second : n;
    m_answeredCount[key] = n + 1;
    pane = std::clamp(record.pane, 0, kPaneCount - 1);
    const int32_t given = values != nullptr ? std::max(count, 0) : 0;
    const auto lines = m_strategyLines.find(key);
    if (lines != m_strategyLines.end() && bar >= 0 && bar < m_minCapacity) {
      // Stores no more values than were given, declared by SetStrategyValueProp, or have slots.
      const int32_t stored = std::min({given, lines->second.count, static_cast<int32_t>(kMaxOutsideLines)});
      for (int32_t k = 0; k < stored; ++k) {
        if (lines->second.lines[k]) lines->second.lines[k][bar] = values[k];
      }
    }
    // The points take their price from the line chosen by priceIndex. An answer that lacks this
    // value adds no points.
    pricedPoints = record.priceIndex >= 0 && record.priceIndex < given;
    if (pricedPoints) price = values[record.priceIndex];
    // Having caught up is not enough, because an engine may answer each record before the next is
    // posted. With 240 bars, the answer to the fifth record finds 5 of 5 answered but only 5
    // posted, so the lines stay hidden.
    if (n + 1 == posted && posted >= showCount) {
      record.awaitingAnswers = 0;
      // The hold on live bars is lifted once no indicator waits any more; the next live update
      // then posts the bars held back.
      const bool awaiting = std::any_of(m_indicators.begin(), m_indicators.end(),
                                        [](const auto& entry) { return entry.second.awaitingAnswers != 0; });
      if (!awaiting) m_historyPosting = 0;
      refresh = true;
    } else if (m_postRuns == 0) {
      refresh = true;
    }
  }
  if (pricedPoints && pointNames != nullptr && placements != nullptr && icons != nullptr) {
    for (int32_t k = 0; k < pointCount; ++k) {
      tagSignalPoint point;
      std::memset(&point, 0, sizeof point);
      // Reads at most nine characters of the ten-byte name, which therefore needs no terminator of
      // its own.
      std::memcpy(point.name, pointNames[k], strnlen(pointNames[k], 9));
      point.icon = icons[k];
      point.price = price;
      point.placement = placements[k];
      // Stored as an index into the shown series; place_signal_points turns it into a window
      // position.
      point.barIndex = bar;
      point.shown = 1;
      m_panes[pane].AddSignalPoint(&point);
    }
  }
  // Called with m_bridgeLock released, since the refresh takes the data lock and reads the lines
  // under the bridge lock again.
  if (refresh) RefreshChart(pane);
}

// Starts a new posting of the whole shown series for each pane with an outside indicator, after
// telling the notify window that the current ones stop.
void vexoHistoryChart::PostAllHistoryData() {
  if (g_callback.load() == nullptr) return;  // nothing is posted, so nothing may wait for answers
  if (m_strategyMode == 0 && m_notifyHwnd != nullptr && IsWindow(m_notifyHwnd)) {
    for (int32_t pane = 0; pane < m_paneCount; ++pane) {
      if (m_paneFormulaName[pane].isOutside == 0) continue;
      // Sent, not posted: the parameter points into the pane's own name row, and SendMessageW
      // returns once the receiver has handled it.
      SendMessageW(m_notifyHwnd, WM_VEXO_INDICATOR_STOPPED, reinterpret_cast<WPARAM>(m_paneFormulaName[pane].name), 0);
    }
  }
  {
    vexo::CriticalSectionLock lock(m_bridgeLock);
    // Reset before any thread starts, so the runs counted from here on belong to this posting.
    m_postRuns = 0;
  }
  for (int32_t pane = 0; pane < m_paneCount; ++pane) {
    if (m_paneFormulaName[pane].isOutside == 0) continue;
    // The hold on live bars goes up before the thread starts (an engine answering the whole
    // posting at once lowers it after, not before) and only when a thread did start.
    start_posting(pane);
  }
}

// Restarts the posting of one pane: ends its running thread, then starts a new one if a callback
// is set and the pane shows an outside indicator.
void vexoHistoryChart::PostData2Matlab(int32_t pane) {
  if (pane < 0 || pane >= kPaneCount) return;
  HANDLE stop = m_postStopEvents[pane];
  // post_history looks at this event before each bar, so a running thread ends at the next bar or
  // when the callback returns.
  SetEvent(stop);
  const auto running = m_postThreads.find(pane);
  if (running != m_postThreads.end()) {
    // A thread still inside the callback after the wait loses its lease and ends by itself later.
    // Closing the handle does not stop it.
    if (!vexo::stop_thread(running->second, stop, kPostStopWaitMs, "history chart posting")) {
      m_postLeases[pane]->abandon();
    }
    CloseHandle(running->second);
    m_postThreads.erase(running);
    m_postLeases.erase(pane);
  }
  // Reset after the old thread is dealt with and before the new one starts: earlier, the old
  // thread could miss the signal; later, the new one would end at its first bar.
  ResetEvent(stop);
  if (g_callback.load() == nullptr || m_paneFormulaName[pane].isOutside == 0) return;
  // Once started, the thread owns the job and frees it. It is deleted here only when no thread
  // could be started.
  auto* job = new PostJob{this, pane, name_of(m_paneFormulaName[pane].name, sizeof m_paneFormulaName[pane].name)};
  auto lease = std::make_shared<vexo::ThreadLease>();
  HANDLE thread = vexo::ThreadLease::start(lease, &vexoHistoryChart::ThreadForPostMatlab, job, 0);
  if (thread == nullptr) {
    delete job;
    write_log(u"history chart: the posting thread of pane %d could not be started", pane);
    return;
  }
  m_postThreads[pane] = thread;
  m_postLeases[pane] = std::move(lease);
}

DWORD WINAPI vexoHistoryChart::ThreadForPostMatlab(void* parameter) {
  // Frees the job on return, including when the chart has gone meanwhile: the job belongs to the
  // thread and not to the chart.
  const std::unique_ptr<PostJob> job(static_cast<PostJob*>(parameter));
  job->chart->post_history(job->name, job->pane);
  return 0;
}

// Posts on the calling thread for the first pane showing this name. Returns -1 when no pane does.
int32_t vexoHistoryChart::PostHistoryData(const char* name) {
  const std::string key = name_of(name, 100);
  int32_t pane = -1;
  for (int32_t i = 0; i < m_paneCount && pane < 0; ++i) {
    if (key == name_of(m_paneFormulaName[i].name, sizeof m_paneFormulaName[i].name)) pane = i;
  }
  if (pane < 0) return -1;
  return post_history(key, pane);
}

// Posts one record per shown bar, oldest first. Returns 0 once all are posted, and -1 when it is
// stopped, the pane no longer shows an outside indicator, the pool has no block or the chart is
// gone. It does not wait for the answers; AddIndicatorPillar detects when they are complete.
int32_t vexoHistoryChart::post_history(const std::string& key, int32_t pane) {
  if (pane < 0 || pane >= kPaneCount) return -1;
  {
    vexo::CriticalSectionLock lock(m_bridgeLock);
    const auto lines = m_strategyLines.find(key);
    if (lines != m_strategyLines.end()) {
      for (auto& line : lines->second.lines) {
        // Clears the values of the posting before, which may belong to other bars.
        if (line) std::fill(line.get(), line.get() + m_minCapacity, 0.0);
      }
    }
    const auto record = m_indicators.find(key);
    // While this is set, fill_outside_lines allocates the lines but copies no values into them.
    if (record != m_indicators.end()) record->second.awaitingAnswers = 1;
    m_postRuns += 1;
    // Both counters and the bar map restart together; otherwise answer n would be matched to the
    // wrong record.
    m_postedCount[key] = 0;
    m_answeredCount[key] = 0;
    m_postedBars[key].clear();
  }
  // The points of the posting before belong to bars that may have moved: the answers add them again.
  {
    vexo::CriticalSectionLock points(m_panes[pane].m_lock);
    m_panes[pane].m_signalPoints.Clear();
  }
  RefreshChart(pane);
  HANDLE stop = m_postStopEvents[pane];
  tagStockBaseIndex instrument;
  for (int32_t j = 0;; ++j) {
    // The zero timeout only polls the event, so posting is not slowed.
    if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0 || m_paneFormulaName[pane].isOutside == 0) return -1;
    uint8_t* block = nullptr;
    bool minute = false;
    {
      // The bar is copied into its block under the lock, because the window thread may rebuild the
      // series between two bars. The count is read again each time, so bars added during the
      // posting are included. The lock is released before the callback runs.
      vexo::CriticalSectionLock show(m_showLock);
      if (j >= m_showCount) break;
      instrument = *m_stock;
      minute = m_minuteMode != 0;
      block = minute ? minute_block(key, instrument, m_minShow[j]) : daily_block(key, instrument, m_dayShow[j]);
    }
    if (block == nullptr) {
      write_log(u"history chart: no pool block for a posted bar, the posting of pane %d ends", pane);
      return -1;
    }
    const BridgeCallback callback = g_callback.load();
    {
      vexo::CriticalSectionLock lock(m_bridgeLock);
      int32_t& posted = m_postedCount[key];
      // Recorded before the callback, so that an answer given inside it already finds its bar.
      m_postedBars[key][posted] = j;
      posted += 1;
    }
    // Copied to a local because the chart may be destroyed during the callback. The key is the
    // thread's own copy in its job.
    void* context = m_callbackContext;
    const uint32_t kind = minute ? kMinuteRecordKind : kDailyRecordKind;
    // False means the chart was destroyed meanwhile, so no member may be touched after this point.
    if (!vexo::ThreadLease::outside([&] { callback(context, key.c_str(), kind, reinterpret_cast<intptr_t>(block), 1); })) {
      return -1;  // the chart is gone
    }
  }
  return 0;
}

// Live entry point used by ResetData. Bars are held back in a queue per record type, minute bars
// here.
void vexoHistoryChart::PostAllSubscribeData(tagMinuteDataBase bar, int32_t index) {
  post_live(*this, m_postMinuteQueue, bar, index);
}

void vexoHistoryChart::PostAllSubscribeData(tagHistoryData bar, int32_t index) {
  post_live(*this, m_postDailyQueue, bar, index);
}

// Posts one live record to the engine. It returns 0 on every path, so the result does not tell
// whether a record was posted.
int32_t vexoHistoryChart::PostSubscribeData(const char* name, tagMinuteDataBase bar, int32_t index) {
  const BridgeCallback callback = g_callback.load();
  if (callback == nullptr || name == nullptr) return 0;
  const std::string key = name_of(name, 100);
  uint8_t* block = minute_block(key, *m_stock, bar);
  if (block == nullptr) return 0;
  {
    // Recorded before the call: an engine that answers inside the callback finds the bar.
    vexo::CriticalSectionLock lock(m_bridgeLock);
    int32_t& posted = m_postedCount[key];
    m_postedBars[key][posted] = index;
    posted += 1;
  }
  // Runs after m_bridgeLock is released: the engine may answer from another thread before the
  // callback returns.
  callback(m_callbackContext, key.c_str(), kMinuteRecordKind, reinterpret_cast<intptr_t>(block), 1);
  return 0;
}

int32_t vexoHistoryChart::PostSubscribeData(const char*, tagHistoryData, int32_t) { return 0; }

// Gives the pane its line slots on every path. Returns true when the pane shows a registered
// outside indicator, even if its values are not ready, and false otherwise.
bool vexoHistoryChart::fill_outside_lines(int32_t pane, vexoChartBase& target, int32_t overlays) {
  const int32_t bars = std::max(m_visibleCount, 1);
  if (m_paneFormulaName[pane].isOutside == 0) {
    target.AllocLineValues(0, bars, overlays, overlays);
    return false;
  }
  const std::string key = name_of(m_paneFormulaName[pane].name, sizeof m_paneFormulaName[pane].name);
  vexo::CriticalSectionLock lock(m_bridgeLock);
  const auto found = m_indicators.find(key);
  if (found == m_indicators.end()) {
    target.AllocLineValues(0, bars, overlays, overlays);
    return false;
  }
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(found->second.propCount, kMaxOutsideLines));
  target.AllocLineValues(count, bars, overlays, overlays);
  for (int32_t k = 0; k < count; ++k) target.m_drawTypes[k] = 0;
  const auto lines = m_strategyLines.find(key);
  // While answers are outstanding the slots exist but no stored values are copied, so a
  // half-answered indicator is not drawn from them.
  if (found->second.awaitingAnswers != 0 || lines == m_strategyLines.end() || m_visibleCount <= 0) return true;
  const int32_t first = std::clamp(m_firstShown, 0, m_minCapacity);
  // Limits the copy to what is stored: with a capacity of 1000, a window starting at 950 with 100
  // bars copies 50 values.
  const int32_t shown = std::min(m_visibleCount, m_minCapacity - first);
  for (int32_t k = count - 1; k >= 0; --k) {
    if (!lines->second.lines[k] || target.m_lineValues[k] == nullptr) continue;
    std::memcpy(target.m_lineValues[k], lines->second.lines[k].get() + first, sizeof(double) * static_cast<size_t>(shown));
  }
  return true;
}

// Returns copies taken under the pane's lock, so they outlive the ClearData that RefreshChart does
// next. A pane without an outside indicator gives an empty list.
std::vector<tagSignalPoint> vexoHistoryChart::outside_signal_points(int32_t pane) {
  std::vector<tagSignalPoint> points;
  if (m_paneFormulaName[pane].isOutside == 0) return points;
  vexoChartBase& target = m_panes[pane];
  vexo::CriticalSectionLock lock(target.m_lock);
  for (int i = 0; i < target.m_signalPoints.Count(); ++i) points.push_back(*target.m_signalPoints.At(i));
  return points;
}

void vexoHistoryChart::place_signal_points(vexoChartBase& target) const {
  vexo::CriticalSectionLock points(target.m_lock);
  for (int i = 0; i < target.m_signalPoints.Count(); ++i) {
    tagSignalPoint* point = target.m_signalPoints.At(i);
    // A point on bar 170 in a window starting at 150 gets position 20. Points left or right of the
    // window are hidden but kept, and they show again when the window moves back.
    const int32_t position = point->barIndex - m_firstShown;
    point->shownPos = position;
    point->shown = position >= 0 && position < m_visibleCount ? 1 : 0;
  }
}

// Signals all threads first and waits afterwards, so they wind down at the same time. A thread
// that outlasts its wait has its lease abandoned, as in PostData2Matlab.
void vexoHistoryChart::stop_posting_threads() {
  for (auto& [pane, stop] : m_postStopEvents) {
    if (stop != nullptr) SetEvent(stop);
  }
  for (auto& [pane, thread] : m_postThreads) {
    if (!vexo::stop_thread(thread, m_postStopEvents[pane], kPostStopWaitMs, "history chart posting")) {
      m_postLeases[pane]->abandon();
    }
    CloseHandle(thread);
  }
  m_postThreads.clear();
  m_postLeases.clear();
}
