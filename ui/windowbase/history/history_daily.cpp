// Daily history of the history chart: the instrument's daily bar file, the cmd_historydata
// request for the days it lacks, the merge of the answers, today's bar from the latest snapshot,
// the per-instrument reset and the tick subscriptions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/mathbase/market_session.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/quote_cache_file.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_bars.h"
#include "base/memoryfactory/vexo_log.h"
#include "shared/civil_date.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_records.h"

namespace {

using namespace vexo::history;

// Compares raw bytes, so padding counts too, and the caller must have cleared the record before it
// was filled. The size may be smaller than the record: get_today_historyData also tests just the
// start of a snapshot this way.
bool all_zero(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

// Compares the whole record byte by byte, so two records with the same code still differ when
// another field such as list_index or pre_close does.
bool same_instrument(const tagStockBaseIndex& a, const tagStockBaseIndex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A date YYYYMMDD of the calendar between 1900 and 2199.
bool is_calendar_date(uint32_t date) {
  // Splits the decimal digits: 20240229 gives year 2024, month 2 and day 29.
  const int64_t y = date / 10000;
  const int64_t m = date / 100 % 100;
  const int64_t d = date % 100;
  if (y < 1900 || y > 2199 || m < 1 || m > 12 || d < 1) return false;
  // The round trip through a day number rejects days the month lacks: 20230230 passes the range
  // checks above but does not come back as itself.
  return vexo::civil_from_days(vexo::days_from_civil(y, m, d)) == static_cast<int64_t>(date);
}

// The daily file of an instrument; nullopt when its name may not become a path (its history then
// comes from the server alone).
std::optional<std::u16string> daily_path(const tagStockBaseIndex& instrument) {
  const std::optional<std::u16string> name = vexo::instrument_file_name(instrument);
  if (!name) return std::nullopt;
  return vexo::daily_file_path(*name);
}

}  // namespace

// Decides which finished days are shown. The last trading day is refused because its bar is built
// from the snapshot in get_today_historyData, and a day without volume is refused unless the
// security type is 11. Both the file load and the merge of answers use this test, so the two
// sources agree on what a bar is.
bool history_keeps_daily_record(const tagHistoryData& bar, uint32_t lastTradeDate, int32_t securityType) {
  if (bar.status != 0 || bar.date == lastTradeDate) return false;
  return securityType == 11 || bar.volume != 0;
}

// Appends at the end and, when the array is full, drops the oldest bar to make room: with capacity
// 3, appending D to A B C leaves B C D. The count therefore never passes the capacity, and a
// capacity of zero or less leaves the array untouched.
void history_append_bounded(tagHistoryData* bars, int32_t& count, int32_t capacity, const tagHistoryData& bar) {
  if (capacity <= 0) return;
  if (count >= capacity) {
    std::memmove(bars, bars + 1, static_cast<std::size_t>(capacity - 1) * sizeof(tagHistoryData));
    count = capacity - 1;
  }
  bars[count++] = bar;
}

// Returns -1 when there is no quote data or when the lookup gives back the date it was asked
// about. Callers must test for -1 before comparing, since as an unsigned date it would be later
// than every real one.
int32_t vexoHistoryChart::getPreTradeDate(int32_t market, int32_t date) const {
  if (_dataQuote == nullptr) return -1;
  int32_t out = 0;
  _dataQuote->GetPreTradeDate(market, date, out, 1);
  return out == date ? -1 : out;
}

// Mirrors getPreTradeDate. GetHistoryData takes the -1 to mean that no later trading day follows
// the file, and then sends no request.
int32_t vexoHistoryChart::getNextTradeDate(int32_t market, int32_t date) const {
  if (_dataQuote == nullptr) return -1;
  int32_t out = 0;
  _dataQuote->GetNextTradeDate(market, date, out, 1);
  return out == date ? -1 : out;
}

// Fills bars from the tail of the daily file and returns how many were kept: 0 when the file
// cannot be opened, -1 when it yields no records. In both cases bars stays as it was. The array
// must hold m_dayCapacity records. lastFileDate receives the last valid date read, even if that
// record was not kept, and reached tells whether the file extends to previousDay.
int32_t vexoHistoryChart::load_daily_file(const std::u16string& path, tagHistoryData* bars, int32_t previousDay,
                                          int32_t* lastFileDate, bool* reached) {
  // The records kept are the newest that fit; one place stays free for today's bar.
  const int32_t market = m_stock->market();
  const uint32_t lastTrade = static_cast<uint32_t>(m_lastTradeDate);
  // Held until the function returns, so the file cannot be extended by OnRecvHistoryData, which
  // takes the same lock, between counting the records and reading them.
  vexo::BarFileLock lock(market, vexo::BAR_DAILY);
  vexo::QuoteCacheFile file(vexo::BAR_DAILY);
  *lastFileDate = 0;
  *reached = false;
  if (!file.open_always(path)) {
    write_log(u"history: the daily file %s cannot be opened", path.c_str());
    return 0;
  }
  const int64_t total = file.record_count();
  if (const int64_t partial = file.partial_bytes(); partial != 0) {
    write_log(u"history: the daily file %s ends in a partial record of %d bytes; it is left out", path.c_str(),
              static_cast<int32_t>(partial));
  }
  if (total <= 0) return -1;
  std::vector<tagHistoryData> all(static_cast<std::size_t>(std::min<int64_t>(total, vexo::kMaxDailyBars)));
  // Reads the end of the file: with 12 records more than the limit, reading starts at record 12.
  const int64_t first = total - static_cast<int64_t>(all.size());
  const int32_t got = file.read(first, all.data(), static_cast<int32_t>(all.size()));
  // The read may deliver fewer records than asked for, so the loop below runs to got and not to
  // the size of the vector.
  if (got <= 0) return -1;
  if (total > m_dayCapacity) {
    write_log(u"history: the daily file %s holds %d records; the newest are kept", path.c_str(),
              static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  }
  // Cleared only once records are in hand, so a failed read does not wipe the bars already there.
  std::memset(bars, 0, sizeof(tagHistoryData) * static_cast<std::size_t>(m_dayCapacity));
  int32_t count = 0;
  int32_t broken = 0;
  uint32_t lastDate = 0;
  for (int32_t i = 0; i < got; ++i) {
    // The file only ever grows by later days: a record out of date order is damage, not a bar.
    if (!is_calendar_date(all[i].date) || all[i].date <= lastDate) {
      ++broken;
      continue;
    }
    // Moves on before the filter, so a day left out for want of volume still counts as present in
    // the file. Otherwise a file ending in such a day would have that day requested again.
    lastDate = all[i].date;
    if (history_keeps_daily_record(all[i], lastTrade, m_secType)) {
      history_append_bounded(bars, count, m_dayCapacity - 1, all[i]);
    }
  }
  if (broken > 0) {
    write_log(u"history: %d records of the daily file %s are no daily bars; they are left out", broken,
              path.c_str());
  }
  *lastFileDate = static_cast<int32_t>(lastDate);
  *reached = previousDay != -1 && lastDate != 0 && lastDate >= static_cast<uint32_t>(previousDay);
  return count;
}

// Loads the instrument's daily file into its overlay buffer, the main buffer or both, then
// requests the days after the file's last one. Returns -1 when a request went out or the
// instrument is unusable, 0 when there is nothing to request or the chart does not show the
// instrument, and 1 when an overlay has no buffer yet. Answers arrive later in OnRecvHistoryData.
int32_t vexoHistoryChart::GetHistoryData(const tagStockBaseIndex* instrument) {
  if (instrument == nullptr || instrument->list_index == kUnresolvedPosition || m_stock->code[0] == 0) return -1;
  const tagStockBaseIndex& inst = *instrument;
  const std::string key = stock_key(inst);
  const int32_t market = inst.market();
  const int32_t previousDay = getPreTradeDate(market, m_lastTradeDate);
  // The overlay index is looked up by the key findInMap returns, while the day buffers and the
  // history state use the instrument's own key, so the two must not be swapped.
  const std::string setKey = findInMap(key);
  const bool current = same_instrument(inst, *m_stock);
  if (setKey.empty() && !current) return 0;

  int32_t next = 0;
  if (const std::optional<std::u16string> path = daily_path(inst)) {
    if (!setKey.empty()) {
      auto buffer = m_overlayDaySrc.find(key);
      if (buffer == m_overlayDaySrc.end() || buffer->second == nullptr) return 1;
      tagHisStockIndex& entry = m_overlayIndex[setKey];
      int32_t lastDate = 0;
      bool reached = false;
      const int32_t count = load_daily_file(*path, buffer->second, previousDay, &lastDate, &reached);
      // A count of -1 stands for a file without records and must not reach the stored bar count.
      entry.daySrcCount = std::max(count, 0);
      // Taken before today's bar is appended, so both dates describe bars that came from the file.
      entry.dayFirstDate = count > 0 ? static_cast<int32_t>(buffer->second[0].date) : 0;
      entry.dayLastDate = count > 0 ? static_cast<int32_t>(buffer->second[count - 1].date) : 0;
      // A file that reaches the previous trading day lacks only today, so the history is complete
      // without the server once the snapshot's bar is added.
      if (reached) {
        m_historyState[key] = 1;
        tagHistoryData today;
        if (get_today_historyData(today, inst) == 1 && today.status == 0) {
          // The full capacity is allowed here: load_daily_file stopped one bar short of it, so
          // today's bar fits without pushing out the oldest.
          history_append_bounded(buffer->second, entry.daySrcCount, m_dayCapacity, today);
        }
      }
      if (count >= 0 && lastDate != 0) next = getNextTradeDate(m_stock->market(), lastDate);
    }
    // Not an else branch: an instrument can be the chart's own and an overlay at once, and then
    // both buffers are filled.
    if (current) {
      int32_t lastDate = 0;
      bool reached = false;
      const int32_t count = load_daily_file(*path, m_daySrc, previousDay, &lastDate, &reached);
      m_daySrcCount = std::max(count, 0);
      if (reached) {
        m_historyState[key] = 1;
        tagHistoryData today;
        if (get_today_historyData(today, inst) == 1 && today.status == 0) {
          history_append_bounded(m_daySrc, m_daySrcCount, m_dayCapacity, today);
        }
      }
      if (count >= 0 && lastDate != 0) next = getNextTradeDate(m_stock->market(), lastDate);
    }
  }

  const uint32_t unext = static_cast<uint32_t>(next);
  // No request is needed when no trading day follows the file or the next one lies past the
  // previous trading day. With a last trading day of 20240110 and a previous one of 20240109, a
  // file ending on 20240109 gives next 20240110 and stops here; one ending on 20240108 gives
  // 20240109, which is requested. A next of 0 means the file gave no date, so it always leads to a
  // request.
  if (next == -1 || (next != 0 && previousDay != -1 && unext > static_cast<uint32_t>(previousDay))) {
    if (next == -1 || unext >= static_cast<uint32_t>(m_lastTradeDate)) {
      m_historyState[key] = 1;
      ResetData(1, 1);
    }
    return 0;
  }
  // Stays 0 while answers are outstanding; OnRecvHistoryData sets it to 1 with the last of them.
  m_historyState[key] = 0;
  beginStatisticCommandRuntime(m_hWnd, cmd_historydata);
  tagReqHistoryData request = {};
  request.market = market;
  vexo::set_text_field(request.code, vexo::text_field(inst.code));
  // The first day the file lacks, or 0 when the file gave no date.
  request.firstDate = next;
  request.lastDate = 0;
  ++m_requestCount;
  m_requestSender(m_hWnd, cmd_historydata, &request, sizeof request, 0);
  return -1;
}

// Builds today's bar from the latest snapshot. Returns 1 when out holds a bar and 0 otherwise,
// with out cleared in that case. A result of 1 does not mean the status is 0, so callers check
// that before appending.
int32_t vexoHistoryChart::get_today_historyData(tagHistoryData& out, tagStockBaseIndex instrument) {
  std::memset(&out, 0, sizeof out);
  if (_dataQuote == nullptr) return 0;
  const int32_t type = instrument.security_type();
  tagMARKETDATABase snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  if (_dataQuote->GetMarketSnapShotByIndex(instrument.market(), instrument.list_index, snapshot) == -1) return 0;
  // For type 11 this test matters most, because the volume test further down does not apply to it.
  if (all_zero(&snapshot, sizeof snapshot) && (type == 10 || type == 11)) return 0;
  // Types 9 and 10 have their time checked only when day_kind is 1, and type 11 only when it is 2;
  // every other type is always checked.
  const bool timeTested = (type == 9 || type == 10) ? snapshot.day_kind == 1 : (type == 11 ? snapshot.day_kind == 2 : true);
  // A snapshot stamped before the market's first trading time does not belong to a session that
  // has begun, so it makes no bar.
  if (timeTested && snapshot.time / 10 < get_first_tradetime_from_market(instrument.market())) return 0;
  if (snapshot.status == 1) return 0;
  // The same exemption for type 11 as in history_keeps_daily_record.
  if (snapshot.volume == 0 && type != 11) return 0;
  // Only the leading bytes, as many as a minute record has, are tested. When they are all zero the
  // bar becomes flat at the instrument's pre_close, and its volume and amount keep the zeros set
  // at the top.
  if (all_zero(&snapshot, sizeof(tagMinuteDataBase))) {
    out.pre_close = out.open = out.high = out.low = out.close = instrument.pre_close;
  } else {
    out.pre_close = snapshot.pre_close;
    out.open = snapshot.open;
    out.high = snapshot.high;
    out.low = snapshot.low;
    out.close = snapshot.last;
    out.amount = snapshot.amount;
    out.volume = snapshot.volume;
    out.pre_settle = snapshot.pre_settle;
  }
  // This is the date history_keeps_daily_record drops from file and answers, so today's bar does
  // not appear twice.
  out.date = _dataQuote->GetLastTradeDate(instrument.market());
  out.status = snapshot.status;
  return 1;
}

// Takes one server answer: unpacks its bars, merges them into the caller's array, extends the
// daily file with finished days, and adds today's bar after the last answer. Returns 1 while more
// answers follow and 0 at the end or when the answer cannot be used. The bars array must have room
// for m_dayCapacity records.
int32_t vexoHistoryChart::OnRecvHistoryData(const char* answer, uint32_t length, tagHistoryData* bars, int32_t* count,
                                            int32_t isOverlay) {
  if (answer == nullptr || bars == nullptr || count == nullptr || _dataQuote == nullptr) return 0;
  tagAnsHistorydataHead head;
  if (length < sizeof head) {
    write_log(u"history: a daily answer of %u bytes is too short", length);
    return 0;
  }
  // Copied out because the byte buffer need not be aligned for the header's type.
  std::memcpy(&head, answer, sizeof head);
  const bool more = head.more != 0;
  tagStockBaseIndex inst;
  std::memset(&inst, 0, sizeof inst);
  const std::string code(vexo::text_field(head.code));
  // An instrument that cannot be found loses its bars, but the caller still learns whether further
  // answers follow.
  if (_dataQuote->GetIndexAnsi(head.market, code.c_str(), inst) != 1) return more ? 1 : 0;
  const std::string key = stock_key(inst);
  const uint32_t lastTrade = _dataQuote->GetLastTradeDate(head.market);
  *count = std::clamp(*count, 0, m_dayCapacity);

  std::vector<tagHistoryData> decoded;
  // Cannot wrap around, since an answer shorter than the header has already returned.
  const uint32_t packedLength = length - static_cast<uint32_t>(sizeof head);
  if (head.length > 0 && head.recordCount > 0) {
    // Both values come from the answer, so they are checked before the count sizes the buffer and
    // the length sets the end of the packed data.
    if (static_cast<uint32_t>(head.length) > packedLength || head.recordCount > vexo::kMaxDailyBars) {
      write_log(u"history: a daily answer's length %d or count %d does not fit its %u bytes", head.length,
                head.recordCount, length);
    } else {
      decoded.resize(static_cast<std::size_t>(head.recordCount));
      const char* packed = answer + sizeof head;
      const int got = unzip_hisdata(inst.security_type(), decoded.data(), head.recordCount, packed,
                                    packed + head.length, nullptr);
      // Cut to the bars really unpacked; a negative result leaves none.
      decoded.resize(static_cast<std::size_t>(std::max(got, 0)));
    }
  }
  for (const tagHistoryData& bar : decoded) {
    if (!history_keeps_daily_record(bar, lastTrade, inst.security_type())) continue;
    // Keeps the dates strictly rising, so an answer overlapping the loaded bars adds nothing
    // twice: after 20240105, an answer with 20240105 and 20240108 adds only the latter.
    if (*count > 0 && bar.date <= bars[*count - 1].date) continue;
    history_append_bounded(bars, *count, m_dayCapacity, bar);
  }
  // When an instrument is both an overlay and the chart's own, the overlay pass leaves the file
  // alone and the pass with isOverlay 0 extends it.
  const bool overlayPassOfCurrent = isOverlay != 0 && same_instrument(inst, *m_stock);
  if (!overlayPassOfCurrent && !decoded.empty()) {
    if (const std::optional<std::u16string> path = daily_path(inst)) {
      vexo::BarFileLock lock(inst.market(), vexo::BAR_DAILY);
      vexo::QuoteCacheFile file(vexo::BAR_DAILY);
      if (file.open_always(*path)) {
        const int64_t total = file.record_count();
        uint32_t fileLast = 0;
        tagHistoryData last;
        if (total > 0 && file.read(total - 1, &last, 1) == 1) fileLast = last.date;
        // Only finished days the file lacks: after its last record, before the market's last day.
        std::vector<tagHistoryData> fresh;
        // Goes through every unpacked bar and not just those kept for display, so days without
        // volume are also stored and the file's last date moves past them.
        for (const tagHistoryData& bar : decoded) {
          if (bar.date > fileLast && bar.date < lastTrade) {
            fresh.push_back(bar);
            // Raising the limit with each accepted bar keeps the new records in date order;
            // load_daily_file would discard any that were not.
            fileLast = bar.date;
          }
        }
        if (!fresh.empty() && !file.write(total, fresh.data(), static_cast<int32_t>(fresh.size()))) {
          write_log(u"history: the daily file %s cannot be extended", path->c_str());
        }
      }
    }
  }
  // Today's bar may only follow the last answer: added earlier, its later date would make the
  // merge above reject the remaining history.
  if (!more) {
    m_historyState[key] = 1;
    tagHistoryData today;
    if (get_today_historyData(today, inst) == 1 && today.status == 0 &&
        (*count == 0 || bars[*count - 1].date < today.date)) {
      history_append_bounded(bars, *count, m_dayCapacity, today);
    }
  }
  return more ? 1 : 0;
}

// Empties the buffers of the chart's own instrument and takes the market's last trading day anew.
// Overlay buffers are not touched. The buffers must already be allocated to m_dayCapacity and
// m_minCapacity.
int32_t vexoHistoryChart::ResetSelfData() {
  m_daySrcCount = 0;
  m_minSrcCount = 0;
  m_showCount = 0;
  m_firstShown = -1;
  std::memset(m_daySrc, 0, sizeof(tagHistoryData) * static_cast<std::size_t>(m_dayCapacity));
  std::memset(m_dayShow, 0, sizeof(tagHistoryData) * static_cast<std::size_t>(m_dayCapacity));
  std::memset(m_minSrc, 0, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(m_minCapacity));
  std::memset(m_minShow, 0, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(m_minCapacity));
  for (double* buffer : m_formulaOut) std::memset(buffer, 0, sizeof(double) * static_cast<std::size_t>(m_minCapacity));
  m_lastTradeDate = _dataQuote != nullptr ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(m_stock->market())) : 0;
  // Derived from the line above, so the order matters: 20240110 gives a limit of 20240111, and
  // without quote data the limit is 1.
  m_minDateLimit = m_lastTradeDate + 1;
  m_minTodayStart = -1;
  m_minOldestDate = 0;
  m_minNewestDate = 0;
  m_minBufferFull = 0;
  return 0;
}

// Queues a tick subscription change for one instrument on behalf of the chart's window. The flag
// becomes the operation, and 0 cancels. Returns -1 only for a null instrument.
int32_t vexoHistoryChart::QuerySubscribeHQTick(const tagStockBaseIndex* instrument, int32_t flag) {
  if (instrument == nullptr) return -1;
  tagSubscribeItem item{};
  item.market = instrument->market();
  item.operation = static_cast<uint8_t>(flag);
  vexo::set_text_field(item.code, vexo::text_field(instrument->code));
  item.custom = instrument->custom;
  item.whole = 1;
  // Window handles carry no more than 32 significant bits on 64-bit Windows, so the narrowing
  // loses nothing.
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
  vexo_subscribeHQTick(item);
  return 0;
}

// Cancels the ticks of the chart's own instrument and of each overlay, but leaves the overlay list
// in place.
bool vexoHistoryChart::CancelAllSubscribe() {
  if (m_stock->code[0] != 0) QuerySubscribeHQTick(m_stock, 0);
  for (const auto& [setKey, entry] : m_overlayIndex) QuerySubscribeHQTick(&entry.instrument, 0);
  return true;
}

// Tells whether data under this key concerns the chart, as its own instrument or as an overlay.
// The chart's own key is compared without regard to letter case; overlays go through findInMap.
bool vexoHistoryChart::IsSelfReciveData(const char* key) const {
  if (key == nullptr || m_stock->code[0] == 0) return false;
  const std::string own = stock_key(*m_stock);
  const std::string other(key);
  // The size test comes first because std::equal reads as many characters from other as own has.
  const bool same = own.size() == other.size() &&
                    std::equal(own.begin(), own.end(), other.begin(), [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
  return same || !findInMap(other).empty();
}

// Winds the chart down when its view is left: drawings are saved, subscriptions cancelled and
// source buffers cleared. m_stock keeps its instrument, which the message posted by leave_chart
// still points to.
int32_t vexoHistoryChart::OnLeaveCurrentWnd() {
  m_panes[0].CancelDrawing();
  if (m_stock->code[0] != 0) {
    // The list is saved when it was changed since it was read or saved for this instrument.
    save_pending_drawings();
    QuerySubscribeHQTick(m_stock, 0);
  }
  del_overlay_stock_all();
  m_daySrcCount = 0;
  m_minSrcCount = 0;
  m_minTodayStart = 0;
  std::memset(m_daySrc, 0, sizeof(tagHistoryData) * static_cast<std::size_t>(m_dayCapacity));
  std::memset(m_minSrc, 0, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(m_minCapacity));
  return 0;
}
