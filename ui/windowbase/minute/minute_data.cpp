// vexoMinuteChart: the minute bars of every instrument the chart shows or overlays: day files,
// minute requests and their answers, the show buffers, and the bookkeeping of what is loaded.
#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/quote_cache_file.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "ui/windowbase/minute/minute_chart.h"

using namespace vexo::minute;

namespace {

constexpr int32_t kBarSize = static_cast<int32_t>(sizeof(tagMinuteDataBase));

tagMinuteDataBase* new_bars(int32_t count) {
  return reinterpret_cast<tagMinuteDataBase*>(vexo_memory_malloc(count * kBarSize, nullptr));
}

// Takes the pointer by reference and nulls it, so a map entry or member passed in does not keep
// pointing at a returned block.
void release_bars(tagMinuteDataBase*& bars) {
  void* block = bars;
  vexo_memory_release(block);
  bars = nullptr;
}

int32_t last_trade_date(int32_t market) {
  return _dataQuote ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(market)) : 0;
}

// A market outside the table yields 0, which GetMinuteData reads as "no known day length".
int32_t slots_of(int32_t market) { return market >= 0 && market < kMarkets ? _marketMinutesPerDay[market] : 0; }

// The day file of an instrument: today's or a past day's; none for a code that is no safe file
// name or a market without a prefix.
std::optional<std::u16string> day_file(const tagStockBaseIndex& stock, int32_t date, bool today) {
  const std::optional<std::u16string> name = vexo::instrument_file_name(stock);
  if (!name) return std::nullopt;
  return today ? vexo::today_file_path(vexo::BAR_MINUTE, *name) : vexo::past_file_path(vexo::BAR_MINUTE, *name, date);
}

}  // namespace

// Compares the whole record byte by byte, not just the key: a record with the same market and code
// but another list_index does not count as shown.
bool vexoMinuteChart::is_shown(const tagStockBaseIndex& stock) const {
  return std::memcmp(&stock, m_pStock, sizeof stock) == 0;
}

bool vexoMinuteChart::IsSelfReciveData(const std::string& key) const {
  const std::string shown = KeyOf(*m_pStock);
  // The shown instrument matches regardless of letter case, while overlay keys below must match
  // exactly.
  if (key.size() == shown.size() &&
      std::equal(key.begin(), key.end(), shown.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); })) {
    return true;
  }
  return std::any_of(m_vecOverlay.begin(), m_vecOverlay.end(),
                     [&](const tagOverlayEntry& e) { return key == std::string(e.key, strnlen(e.key, sizeof e.key)); });
}

tagMinuteDataBase* vexoMinuteChart::day_buffer(const std::string& key, int32_t date) {
  // Indexing creates the entry even when the pool then has no buffer. Such a null entry stays in
  // the map, so readers must check for it; the next call tries the allocation again.
  tagMinuteDataBase*& day = m_mapDayData[key][date];
  if (!day) day = new_bars(kDaySlots);
  return day;
}

void vexoMinuteChart::grow_days(const tagStockBaseIndex& stock, int32_t date) {
  // Only an earlier day of the shown instrument widens the axis; overlays never do. At kMaxDays
  // the range stays put, and SourceToShowData then leaves out bars older than m_nFirstDate.
  if (date < m_nFirstDate && is_shown(stock) && m_nDays < kMaxDays) {
    m_nFirstDate = date;
    ++m_nDays;
    OnEnvReset();
  }
}

void vexoMinuteChart::request_minutes(const tagStockBaseIndex& stock, int32_t date, int32_t firstSlot, uint8_t open) {
  tagReqMinuteData request{};
  request.market = stock.market();
  std::memcpy(request.code, stock.code, sizeof request.code);
  request.code[sizeof request.code - 1] = 0;
  request.date = date;
  request.first_slot = firstSlot;
  request.reserved28[0] = open;  // byte 28: 1 today (its last bar still open), 0 a closed day
  // The count per key and the total must move together: ReleaseMinData subtracts the key's share
  // from the total, and redraws wait until the total is back to 0.
  ++m_mapRequestsOut[KeyOf(stock)];
  ++m_nPendingRequests;
  vexoSocketRequest(m_hWnd, cmd_minutedata, &request, sizeof request, 0);
}

// Tries memory, then the day file, then the server. A past day already in the map is final and
// only widens the axis; today's file is read again on each call because the day is still growing.
int32_t vexoMinuteChart::GetMinuteData(const tagStockBaseIndex* stock, int32_t date) {
  if (!stock) return -1;
  const std::string key = KeyOf(*stock);
  const int32_t today = last_trade_date(stock->market());
  const bool isToday = date == today;
  auto known = m_mapDayData.find(key);
  if (!isToday && known != m_mapDayData.end() && known->second.count(date)) {
    grow_days(*stock, date);
    return 0;
  }

  int32_t held = 0;
  if (const std::optional<std::u16string> path = day_file(*stock, date, isToday)) {
    vexo::BarFileLock lock(stock->market(), vexo::BAR_MINUTE);
    vexo::QuoteCacheFile file(vexo::BAR_MINUTE);
    if (file.open_existing(*path)) {
      // Caps the read at one day buffer, however many records the file holds.
      const int64_t records = std::min<int64_t>(file.record_count(), kDaySlots);
      tagMinuteDataBase* bars = records > 0 ? new_bars(kDaySlots) : nullptr;
      const int32_t read = bars ? file.read(0, bars, static_cast<int32_t>(records)) : 0;
      if (read > 0) {
        held = read;
        tagMinuteDataBase*& day = m_mapDayData[key][date];
        // An existing buffer is overwritten in place and the temporary one released; otherwise the
        // map takes over the new block.
        if (day) {
          std::memcpy(day, bars, static_cast<size_t>(kDaySlots) * kBarSize);
          release_bars(bars);
        } else {
          day = bars;
        }
      } else if (bars) {
        release_bars(bars);
      }
    }
  }

  // Today is complete only when each slot of the market's day is filled. With 240 slots and 100
  // bars in the file, the request starts at slot 100, and ready stays 0 so that live ticks are
  // held back until the answer arrives.
  if (isToday && held < slots_of(stock->market())) {
    m_mapTodayReady[key] = 0;
    request_minutes(*stock, date, held, 1);
  } else if (held == 0) {
    // A past day is requested only when its file gave no bar at all; a file with any bars is
    // accepted as it is.
    request_minutes(*stock, date, 0, 0);
  } else {
    m_mapTodayReady[key] = 1;
    grow_days(*stock, date);
  }
  // With requests still out, drawing is left to onRevMinuteData, which refreshes when the last one
  // is answered.
  if (is_shown(*stock) && m_nPendingRequests == 0) RefreshChartView(1);
  return 0;
}

void vexoMinuteChart::onRevMinuteData(tagAnsMinuteData* answer) {
  void* block = answer;
  const int32_t length = vexoSocketAnswerLength(block);
  tagStockBaseIndex stock{};
  // The length is checked before any header field is read, which also keeps the unsigned body size
  // computed below from wrapping.
  if (!answer || length < static_cast<int32_t>(sizeof(tagAnsMinuteData))) {
    if (answer) write_log(u"minute answer too short: %d bytes", length);
    vexoSocketAnswerRelease(block);
    return;
  }
  const tagAnsMinuteData& head = *answer;
  char code[16] = {};
  std::memcpy(code, head.code, sizeof head.code);
  if (!_dataQuote || _dataQuote->GetIndexAnsi(head.market, code, stock) != 1) {
    vexoSocketAnswerRelease(block);
    return;
  }
  const std::string key = KeyOf(stock);
  // An answer counts only if its instrument is still shown or overlaid and has a request
  // outstanding, so late answers cannot push the counters below zero.
  auto out = m_mapRequestsOut.find(key);
  if (!IsSelfReciveData(key) || out == m_mapRequestsOut.end() || out->second <= 0) {
    // An answer nobody waits for any more (instrument released, or never asked) counts nothing.
    vexoSocketAnswerRelease(block);
    return;
  }
  if (--out->second == 0) m_mapRequestsOut.erase(out);
  --m_nPendingRequests;

  const int32_t today = last_trade_date(stock.market());
  // A date of 0 in the answer stands for the current trading day, here and for the day computed
  // next.
  if (head.date == today || head.date == 0) m_mapTodayReady[key] = 1;
  const int32_t day = head.date == 0 ? today : head.date;
  const int32_t first = head.first_slot;
  const uint32_t packedLength = head.length;
  const uint32_t body = static_cast<uint32_t>(length) - static_cast<uint32_t>(sizeof(tagAnsMinuteData));
  if (first < 0 || first >= kDaySlots || packedLength > body) {
    write_log(u"minute answer refused: first slot %d, packed %u of %u bytes", first, packedLength, body);
  } else if (packedLength > 0) {
    grow_days(stock, day);
    std::memset(m_pDecodeBuf, 0, static_cast<size_t>(kDaySlots) * kBarSize);
    const char* packed = reinterpret_cast<const char*>(answer + 1);
    const char* end = packed + packedLength;
    int32_t slot = first;
    // Stops at the end of the packed bytes, at the last slot of the day or at the first bar that
    // does not decode; the bars before that point are kept.
    for (const char* at = packed; at < end && slot < kDaySlots; ++slot) {
      int32_t own = slot;
      const int used = unzip_minutedata(stock.market(), stock.security_type(), &m_pDecodeBuf[slot], day, &own, at, end);
      if (used <= 0) {
        write_log(u"minute answer: bar at slot %d does not decode (%d)", slot, used);
        break;
      }
      at += used;
      if (own != slot) write_log(u"unzip_minutedata->fromMin!=minIndex error,%d-%d", stock.market(), stock.list_index);
    }
    const int32_t decoded = slot - first;
    const std::optional<std::u16string> path = day_file(stock, day, day == today);
    // The last bar of an open answer can still change, so it goes to memory but not to the file.
    // With first 100 and 41 bars decoded, 40 are written; a later load then finds 140 records and
    // asks again from slot 140.
    const int32_t toWrite = head.open_bar ? decoded - 1 : decoded;
    if (path && toWrite > 0) {
      vexo::BarFileLock lock(stock.market(), vexo::BAR_MINUTE);
      vexo::QuoteCacheFile file(vexo::BAR_MINUTE);
      if (file.open_always(*path)) file.write(first, &m_pDecodeBuf[first], toWrite);
    }
    endStatisticCommandRuntime(m_hWnd, cmd_minutedata);
    if (tagMinuteDataBase* bars = day_buffer(key, day)) {
      // Slots before first came from the file and stay; everything from first on is replaced, so
      // no older bar survives behind the new ones.
      std::memset(&bars[first], 0, static_cast<size_t>(kDaySlots - first) * kBarSize);
      std::memcpy(&bars[first], &m_pDecodeBuf[first], static_cast<size_t>(decoded) * kBarSize);
    }
  } else if (tagMinuteDataBase* bars = day_buffer(key, day)) {
    // An answer without bars still clears the day from its first slot on.
    std::memset(&bars[first], 0, static_cast<size_t>(kDaySlots - first) * kBarSize);
  }
  if (m_nPendingRequests <= 0) RefreshChartView(1);
  vexoSocketAnswerRelease(block);
}

// Rebuilds each show buffer from scratch. The map is ordered by date, so days are appended oldest
// first, and each day ends at its first slot without a trade date.
void vexoMinuteChart::SourceToShowData() {
  for (auto& [key, days] : m_mapDayData) {
    // The key begins with the market number, and atoi stops at the underscore.
    const int32_t market = std::atoi(key.c_str());
    tagMinuteDataBase*& show = m_mapShowData[key];
    if (!show) show = new_bars(kShowSlots);
    if (!show) continue;
    std::memset(show, 0, static_cast<size_t>(kShowSlots) * kBarSize);
    int32_t at = 0;
    for (const auto& [date, bars] : days) {
      if (!bars || bars[0].trade_date == 0 || bars[0].trade_date < m_nFirstDate) continue;
      const int32_t reference = bars[0].ref_price;
      for (int32_t s = 0; s < kDaySlots && bars[s].trade_date != 0 && at < kShowSlots; ++s) {
        // Day buffers hold time in tenths of a second, so 342000 is 34,200 s, or 9:30. With
        // several days shown, markets 0 and 1 lose their earlier bars, which keeps the days joined
        // at the opening.
        if ((market == 0 || market == 1) && m_nDays > 1 && bars[s].time < 342000) continue;
        tagMinuteDataBase& bar = show[at++];
        bar = bars[s];
        // Converts to seconds in the copy only; the day buffer keeps tenths, so a rebuild does not
        // divide twice.
        bar.time /= 10;
        // A bar without a price takes the reference price of the day's first bar, so the line does
        // not drop to zero. The average is kept at ten times the price scale: a reference of 1234
        // gives close 1234 and average 12340.
        if (bar.close == 0) {
          bar.close = reference;
          bar.average = reference * 10;
        }
      }
    }
  }
}

int32_t vexoMinuteChart::GetNumByMinData(const tagStockBaseIndex* stock) {
  if (!stock) return 0;
  auto days = m_mapDayData.find(KeyOf(*stock));
  if (days == m_mapDayData.end()) return 0;
  auto day = days->second.find(last_trade_date(stock->market()));
  if (day == days->second.end() || !day->second) return 0;
  // Counts today's leading bars only: the first slot with time 0 ends the count even if later
  // slots are filled, and an unknown market gives 0.
  const int32_t limit = slots_of(stock->market());
  int32_t count = 0;
  while (count < limit && day->second[count].time != 0) ++count;
  return count;
}

int32_t vexoMinuteChart::ReleaseMinData(const tagStockBaseIndex* stock) {
  if (!stock) return 0;
  const std::string key = KeyOf(*stock);
  if (auto days = m_mapDayData.find(key); days != m_mapDayData.end()) {
    for (auto& [date, bars] : days->second) release_bars(bars);
    m_mapDayData.erase(days);
  }
  if (auto show = m_mapShowData.find(key); show != m_mapShowData.end()) {
    release_bars(show->second);
    m_mapShowData.erase(show);
  }
  m_mapTodayReady.erase(key);
  // Forgets the requests still out, since their answers will be refused; otherwise the total would
  // stay above 0 and hold back later redraws.
  if (auto out = m_mapRequestsOut.find(key); out != m_mapRequestsOut.end()) {
    m_nPendingRequests = std::max(0, m_nPendingRequests - out->second);
    m_mapRequestsOut.erase(out);
  }
  return 0;
}

int32_t vexoMinuteChart::ReleaseAllMinData() {
  ReleaseMinData(m_pStock);
  for (const tagOverlayEntry& entry : m_vecOverlay) ReleaseMinData(&entry.stock);
  return 0;
}

// Must run while m_pStock and the overlay list still name the subscribed instruments, because the
// removals are built from them.
bool vexoMinuteChart::CancelAllSubscribe() {
  QuerySubscribeHQTick(m_pStock, 0);
  for (const tagOverlayEntry& entry : m_vecOverlay) {
    const tagStockBaseIndex copy = entry.stock;
    QuerySubscribeHQTick(&copy, 0);
  }
  return true;
}

int32_t vexoMinuteChart::QuerySubscribeHQTick(const tagStockBaseIndex* stock, int32_t operation) {
  if (!stock) return -1;
  tagSubscribeItem item{};
  item.market = stock->market();
  item.operation = static_cast<uint8_t>(operation);
  std::memcpy(item.code, stock->code, sizeof item.code);
  // Forces a terminator, so a code that fills the field loses its last character.
  item.code[sizeof item.code - 1] = 0;
  item.custom = stock->custom;
  item.whole = 1;
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
  vexo_subscribeHQTick(item);
  return 1;
}
