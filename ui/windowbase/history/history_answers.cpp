// The history chart's server answers and live merge: minute days (decoded, finished days written
// to their files, merged oldest first, the request chain for earlier days), daily packets, the
// snapshot series and the live snapshot notices that grow today's minute bars or today's daily
// bar. Every answer block is read within the length the link recorded for it and released on
// every path.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/mathbase/market_session.h"
#include "base/mathbase/snapshot_merge.h"
#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_request_records.h"
#include "data/dataengine/quote_cache_file.h"
#include "link/socketcomm/socket_answers.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_records.h"
#include "ui/windowbase/minute/minute_records.h"

using namespace vexo::history;

namespace {

// Takes the chart's server answers and live notices, merges them into the bar buffers of the main
// instrument and its overlays, and has the chart rebuilt with ResetData once there is enough to
// show. Minute days arrive newest first and are put in front of the loaded ones; minute_chain then
// asks for an earlier day or stops. A snapshot series is collected over several chunks and
// replayed into today's bars. Live snapshots take the same merge functions, but wait in a pending
// list until today's bar count is known. Buffers, counts and dates are shared by all these paths,
// so they must change together.
constexpr int32_t kAuctionEnd = 33900;  // 09:25:00 in seconds since midnight

// Compares the whole records, unused bytes included, so both sides must have been filled the same
// way; this is why records are zeroed before a lookup.
bool same_instrument(const tagStockBaseIndex& a, const tagStockBaseIndex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives 0 without a quote store; no positive date is below that, so no day counts as finished and
// no day file is written.
int32_t last_trade_date(int32_t market) {
  return _dataQuote != nullptr ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(market)) : 0;
}

// Looks the code of an answer up: 1 and `out` filled, or -1.
int32_t find_instrument(int32_t market, const char* code, std::size_t width, tagStockBaseIndex& out) {
  // Cleared before any return, because OnMinuteAnswer builds a key from the record before it looks
  // at the result.
  std::memset(&out, 0, sizeof out);
  if (_dataQuote == nullptr) return -1;
  // The code field may fill its whole width without a terminator.
  const std::string text(code, strnlen(code, width));
  if (text.empty()) return -1;
  return _dataQuote->GetIndexAnsi(market, text.c_str(), out) == 1 ? 1 : -1;
}

void release(void* block) { vexoSocketAnswerRelease(block); }

}  // namespace

// Stores the slots from `first` up to but not including `last` at the same positions in the day's
// file. Failures end here: the caller goes on to merge the day into memory either way.
void vexoHistoryChart::write_minute_day(const tagStockBaseIndex& rec, int32_t date, int32_t first, int32_t last) {
  const std::optional<std::u16string> name = vexo::instrument_file_name(rec);
  if (!name || last <= first) return;
  const std::optional<std::u16string> path = vexo::past_file_path(vexo::BAR_MINUTE, *name, date);
  if (!path) return;
  const std::u16string folder = vexo::folder_of(*path);
  if (FolderExist(folder) != 1) vexoCreateFolder(folder);
  // Declared before the file, so the file object is destroyed while the lock is still held.
  vexo::BarFileLock lock(rec.market(), vexo::BAR_MINUTE);
  vexo::QuoteCacheFile file(vexo::BAR_MINUTE);
  if (!file.open_always(*path)) return;
  if (!file.write(first, m_todayMinutes + first, last - first)) {
    write_log(u"history: the day file %s cannot be written", path->c_str());
  }
}

// Decides what follows a minute day, an empty one included: ask for the day before for all
// instruments, let one overlay catch up, rebuild, or go on with the previous day through
// insert_local_minutedata. `merged` is the answering instrument's bar count after the merge, 0 for
// an empty answer.
void vexoHistoryChart::minute_chain(const tagStockBaseIndex& rec, int32_t date, int32_t merged, bool overlayAnswer,
                                    const std::string& setKey) {
  // At least 1, since it divides the counts below.
  const int32_t multiple = std::max(m_minuteMultiple, 1);
  const int32_t market = m_stock->market();
  // The main series has reached the current limit and is still too short: 480 minutes at a
  // multiple of 5 are 96 bars, too few where 120 fit.
  if (date == m_minDateLimit && m_minSrcCount / multiple < m_barsFit && date > m_minFirstDate) {
    // If any series still has its oldest day after the limit, nothing is asked for yet; the answer
    // that brings the last one level sends the requests for all of them.
    bool behind = m_minOldestDate > m_minDateLimit;
    for (const auto& [key, entry] : m_overlayIndex) behind = behind || entry.minOldestDate > m_minDateLimit;
    if (behind) return;
    const int32_t previous = getPreTradeDate(market, date);
    // A copy, so the argument stays the same even if *m_stock changes during the call.
    const tagStockBaseIndex current = *m_stock;
    GetMinuteData_history(&current, previous);
    std::vector<tagStockBaseIndex> overlays;
    GetOverlayStock(overlays);
    for (const tagStockBaseIndex& overlay : overlays) GetMinuteData_history(&overlay, previous);
    return;
  }
  if (merged / multiple > m_barsFit) {
    // An overlay that stands at its own limit, but later than the main limit, goes one day further
    // back even though it has bars enough. In the other cases the picture can be rebuilt.
    auto entry = setKey.empty() ? m_overlayIndex.end() : m_overlayIndex.find(setKey);
    if (!same_instrument(rec, *m_stock) && entry != m_overlayIndex.end() && entry->second.minDateLimit == date &&
        date > m_minDateLimit) {
      GetMinuteData_history(&rec, getPreTradeDate(rec.market(), date));
    } else {
      ResetData(1, 1);
    }
    return;
  }
  insert_local_minutedata(&rec, getPreTradeDate(market, date), overlayAnswer ? 1 : 0, setKey);
}

LRESULT vexoHistoryChart::OnMinuteAnswer(void* block) {
  if (block == nullptr) return 0;
  const int32_t length = vexoSocketAnswerLength(block);
  // The header is copied out below, so the block must hold at least that much.
  if (length < static_cast<int32_t>(sizeof(tagAnsMinuteData))) {
    write_log(u"history: a minute answer of %d bytes is too short", length);
    release(block);
    return 0;
  }
  tagAnsMinuteData head;
  std::memcpy(&head, block, sizeof head);
  tagStockBaseIndex rec;
  const int32_t found = find_instrument(head.market, head.code, sizeof head.code, rec);
  const std::string key = stock_key(rec);
  // Answers of instruments no longer shown are dropped before they can ask for anything.
  if (found != 1 || !IsSelfReciveData(key.c_str())) {
    release(block);
    return 0;
  }
  const int32_t ownLastTrade = last_trade_date(rec.market());
  // Date 0 stands for the market's last trading day.
  const int32_t date = head.date == 0 ? ownLastTrade : head.date;
  // There are two keys: m_overlayIndex is searched by the one findInMap returns, m_overlayMinSrc
  // by the instrument's own. An empty setKey means the instrument is no overlay.
  const std::string setKey = findInMap(key);
  auto entry = setKey.empty() ? m_overlayIndex.end() : m_overlayIndex.find(setKey);
  // An instrument may be main and overlay at once, so the two are handled by separate ifs.
  const bool main = same_instrument(rec, *m_stock);
  const int32_t packed = static_cast<int32_t>(head.length);
  int32_t merged = 0;
  // A day without bars still moves the oldest date, so the request chain can go past it. For today
  // it also sets the count to 0, meaning known and empty, which lets live snapshots merge instead
  // of waiting.
  if (packed <= 0) {
    if (entry != m_overlayIndex.end()) {
      entry->second.minOldestDate = date;
      if (date == ownLastTrade) entry->second.todayMinuteCount = 0;
    }
    if (main) {
      m_minOldestDate = date;
      if (date == ownLastTrade) m_minTodayStart = 0;
    }
  } else {
    const uint32_t body = static_cast<uint32_t>(length) - static_cast<uint32_t>(sizeof head);
    // The first slot indexes m_todayMinutes and the packed length bounds the decoder, so both are
    // checked before use. A refused answer also ends here without a further request.
    if (head.first_slot < 0 || head.first_slot >= kDayMinutes || static_cast<uint32_t>(packed) > body) {
      write_log(u"history: a minute answer is refused: first minute %d, %d packed bytes of %u", head.first_slot,
                packed, body);
      release(block);
      return 0;
    }
    // The buffer is shared by all minute answers; bars of the previous one must not remain.
    std::memset(m_todayMinutes, 0, sizeof(tagMinuteDataBase) * kDayMinutes);
    const char* bytes = static_cast<const char*>(block) + sizeof head;
    const int32_t first = head.first_slot;
    int32_t i = first;
    int32_t consumed = 0;
    // One minute is decoded per turn into slot i. A first slot of 5 and three decoded minutes
    // leave i at 8, so the day is slots 5 to 7.
    while (consumed < packed && i < kDayMinutes) {
      int32_t index = i;
      const int used = unzip_minutedata(head.market, rec.security_type(), &m_todayMinutes[i], date, &index,
                                        bytes + consumed, bytes + packed);
      // A step of 0 would loop forever and one past the packed bytes would read beyond them. The
      // minutes decoded so far are kept.
      if (used <= 0 || used > packed - consumed) {
        write_log(u"history: a packed minute of %d_%d does not decode (%d); the rest is left out", rec.market(),
                  static_cast<int32_t>(rec.list_index), used);
        break;
      }
      // A differing index is logged, but the bar stays in slot i.
      if (index != i) {
        write_log(u"unzip_minutedata->fromMin!=minIndex error,%d-%d", rec.market(),
                  static_cast<int32_t>(rec.list_index));
      }
      consumed += used;
      ++i;
    }
    const int32_t last = i;
    // Written from the full decoded range, before the trim below. Today is left out because its
    // bars still grow.
    if (date < ownLastTrade) write_minute_day(rec, date, first, last);
    const int32_t kept = history_trim_minute_day(m_todayMinutes + first, last - first, rec.market());
    const tagMinuteDataBase* keptBars = m_todayMinutes + first;
    // Prepends an older day, or starts an empty buffer; a day that does not fit is dropped.
    auto merge = [&](tagMinuteDataBase* bars, int32_t& count, int32_t& oldest, int32_t& newest) {
      const std::size_t keptBytes = sizeof(tagMinuteDataBase) * static_cast<std::size_t>(kept);
      // The day must be strictly older: with 20240104 as the oldest, 20240103 is put in front,
      // while a second 20240104 is turned away.
      if (oldest != 0 && date < oldest) {
        if (count + kept > m_minCapacity) {
          write_log(u"history: the day %d does not fit the minute buffer", date);
          return false;
        }
        // The loaded bars move back first, to free the front for the new day; the ranges can
        // overlap, hence memmove.
        std::memmove(bars + kept, bars, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(count));
        std::memcpy(bars, keptBars, keptBytes);
        count += kept;
        oldest = date;
        return true;
      }
      // An oldest date of 0 marks a buffer with nothing loaded; this day then becomes both its
      // oldest and its newest.
      if (oldest == 0) {
        std::memset(bars, 0, sizeof(tagMinuteDataBase) * static_cast<std::size_t>(m_minCapacity));
        std::memcpy(bars, keptBars, keptBytes);
        count = kept;
        oldest = newest = date;
        return true;
      }
      return false;
    };
    if (entry != m_overlayIndex.end()) {
      auto buffer = m_overlayMinSrc.find(key);
      tagHisStockIndex& e = entry->second;
      if (buffer != m_overlayMinSrc.end() && merge(buffer->second, e.minSrcCount, e.minOldestDate, e.minNewestDate) &&
          date == ownLastTrade) {
        e.todayMinuteCount = kept;
      }
      merged = e.minSrcCount;
    }
    if (main) {
      if (merge(m_minSrc, m_minSrcCount, m_minOldestDate, m_minNewestDate)) {
        // A count, despite its name: today's bars are the last m_minTodayStart ones of m_minSrc.
        if (date == ownLastTrade) m_minTodayStart = kept;
      } else {
        write_log(u"history: the minute day %d came out of order; it is left out", date);
      }
      merged = m_minSrcCount;
    }
  }
  minute_chain(rec, date, merged, entry != m_overlayIndex.end(), setKey);
  // No earlier day is wanted from here on, so the chart is rebuilt with whatever has been loaded.
  if (date <= m_minFirstDate) ResetData(1, 1);
  release(block);
  return 0;
}

// Tells whether a daily series may be shown although its last bar is not today's: before the
// market opens, at status 1, or when nothing has been traded after the open. Otherwise the rebuild
// is left to OnLiveNotice, which adds today's bar.
bool vexoHistoryChart::daily_needs_rebuild(const tagStockBaseIndex& rec) const {
  if (_dataQuote == nullptr) return true;
  const int32_t market = rec.market();
  tagMARKETDATABase snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  _dataQuote->GetMarketSnapShotByIndex(market, rec.list_index, snapshot);
  const int32_t firstSecond = get_first_tradetime_from_market(market);
  // The clock reads as hhmmss: 93015 becomes 32400 + 1800 + 15 = 34215 seconds. A market outside
  // the table counts as midnight, hence before the open.
  const int32_t hhmmss = market >= 0 && market < vexo::kMarketSlots ? _vexoMarketTradeTime[market] : 0;
  // All three times in seconds since midnight.
  const int32_t now = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
  // Snapshot times are in tenths of a second.
  const int32_t snapshotSecond = snapshot.time / 10;
  return now < firstSecond || snapshot.status == 1 || (snapshot.volume == 0 && snapshotSecond > firstSecond);
}

LRESULT vexoHistoryChart::OnDailyAnswer(void* block, WPARAM wParam, LPARAM lParam) {
  if (block == nullptr) return vexoModuleWnd::OnMessage(WM_VEXO_SOCKET_ANSWER, wParam, lParam);
  const int32_t length = vexoSocketAnswerLength(block);
  tagStockBaseIndex rec;
  std::memset(&rec, 0, sizeof rec);
  // Stays -1 for a short answer, which then skips the merge but still reaches the common ending
  // below.
  int32_t found = -1;
  if (length < static_cast<int32_t>(sizeof(tagAnsHistorydataHead))) {
    write_log(u"history: a daily answer of %d bytes is too short", length);
  } else {
    tagAnsHistorydataHead head;
    std::memcpy(&head, block, sizeof head);
    found = find_instrument(head.market, head.code, sizeof head.code, rec);
  }
  // A daily answer may arrive after the chart has changed to minutes; it is dropped.
  if (m_minuteMode != 0) {
    release(block);
    return 1;
  }
  if (found == 1) {
    const std::string key = stock_key(rec);
    if (!IsSelfReciveData(key.c_str())) {
      release(block);
      return 0;
    }
    const char* answer = static_cast<const char*>(block);
    const uint32_t size = static_cast<uint32_t>(length);
    int32_t more = 0;
    const tagHistoryData* bars = nullptr;
    int32_t count = 0;
    const std::string setKey = findInMap(key);
    if (auto entry = m_overlayIndex.find(setKey); !setKey.empty() && entry != m_overlayIndex.end()) {
      auto buffer = m_overlayDaySrc.find(key);
      if (buffer != m_overlayDaySrc.end() && buffer->second != nullptr) {
        tagHisStockIndex& e = entry->second;
        more = OnRecvHistoryData(answer, size, buffer->second, &e.daySrcCount, 1);
        e.dayFirstDate = static_cast<int32_t>(buffer->second[0].date);
        // With no bars the index is held at 0 instead of -1.
        e.dayLastDate = static_cast<int32_t>(buffer->second[std::max(e.daySrcCount - 1, 0)].date);
        bars = buffer->second;
        count = e.daySrcCount;
      }
    }
    // For an instrument that is also an overlay, the main result replaces the overlay's for the
    // test below.
    if (same_instrument(rec, *m_stock)) {
      more = OnRecvHistoryData(answer, size, m_daySrc, &m_daySrcCount, 0);
      bars = m_daySrc;
      count = m_daySrcCount;
    }
    if (more == 0 && m_daySrcCount >= 0) {
      const uint32_t lastTrade = static_cast<uint32_t>(last_trade_date(m_stock->market()));
      // A series that ends before today is not shown while today's bar can still be expected, see
      // daily_needs_rebuild.
      if (m_daySrcCount == 0 || (bars != nullptr && count > 0 && bars[count - 1].date == lastTrade) ||
          daily_needs_rebuild(rec)) {
        ResetData(1, 1);
      }
    }
  }
  release(block);
  endStatisticCommandRuntime(m_hWnd, cmd_historydata);
  // The block is released by now, so the base class gets 0 instead of its address.
  return vexoModuleWnd::OnMessage(WM_VEXO_SOCKET_ANSWER, wParam, 0);
}

// Length and key go together with the buffer: the next chunk is copied at m_serialLength and
// compared with m_serialKey, so leftovers would spoil a new series.
void vexoHistoryChart::end_series() {
  if (m_serialBuffer != nullptr) vexo_memory_release(m_serialBuffer);
  m_serialBuffer = nullptr;
  m_serialLength = 0;
  m_serialKey.clear();
}

// Bounds the list, as snapshots could otherwise pile up for as long as today's minutes do not
// arrive.
void vexoHistoryChart::hold_back(std::list<tagMARKETDATABase>& list, const tagMARKETDATABase& snapshot) {
  if (list.size() >= kMaxPendingTicks) {
    write_log(u"history: %d held-back snapshots; the oldest is dropped", static_cast<int32_t>(list.size()));
    list.pop_front();
  }
  list.push_back(snapshot);
}

LRESULT vexoHistoryChart::OnSerialChunk(void* block, WPARAM wParam, LPARAM lParam) {
  if (block == nullptr) return vexoModuleWnd::OnMessage(WM_VEXO_SOCKET_ANSWER, wParam, lParam);
  const int32_t length = vexoSocketAnswerLength(block);
  auto finish = [&] {
    release(block);
    return vexoModuleWnd::OnMessage(WM_VEXO_SOCKET_ANSWER, wParam, 0);
  };
  if (length < static_cast<int32_t>(sizeof(tagAnsMarketSerial))) {
    write_log(u"history: a series chunk of %d bytes is too short", length);
    end_series();
    return finish();
  }
  tagAnsMarketSerial head;
  std::memcpy(&head, block, sizeof head);
  const int32_t body = length - static_cast<int32_t>(sizeof head);
  const std::string code(head.code, strnlen(head.code, sizeof head.code));
  const std::string chunkKey = std::to_string(head.market) + "_" + code;
  // A negative length would turn into a huge size in the copy below, and one above the body would
  // read past the block.
  if (head.chunkLength < 0 || head.chunkLength > body) {
    write_log(u"history: a series chunk states %d bytes of its %d; the series is dropped", head.chunkLength, body);
    end_series();
    return finish();
  }
  // There is one buffer, so one series at a time; chunks of two instruments cannot be told apart
  // once joined.
  if (!m_serialKey.empty() && m_serialKey != chunkKey) {
    write_log(u"history: a series chunk of another instrument came before the last chunk; both series are dropped");
    end_series();
    return finish();
  }
  if (m_serialLength + head.chunkLength > kSerialCapacity) {
    write_log(u"history: a series passes %d bytes; it is dropped", kSerialCapacity);
    end_series();
    return finish();
  }
  // Taken at full capacity with the first chunk, so later chunks are appended without growing it.
  if (m_serialBuffer == nullptr) m_serialBuffer = vexo_memory_malloc(kSerialCapacity, nullptr);
  if (m_serialBuffer == nullptr) {
    write_log(u"history: no memory for a series");
    end_series();
    return finish();
  }
  std::memcpy(static_cast<char*>(m_serialBuffer) + m_serialLength, static_cast<const char*>(block) + sizeof head,
              static_cast<std::size_t>(head.chunkLength));
  m_serialLength += head.chunkLength;
  m_serialKey = chunkKey;
  // The buffer stays in use between calls until the last chunk comes.
  if (head.moreChunks != 0) return finish();

  tagStockBaseIndex rec;
  if (find_instrument(head.market, head.code, sizeof head.code, rec) != 1) {
    end_series();
    return finish();
  }
  const std::string key = stock_key(rec);
  const bool main = same_instrument(rec, *m_stock);
  const std::string setKey = findInMap(key);
  auto entry = setKey.empty() ? m_overlayIndex.end() : m_overlayIndex.find(setKey);
  auto buffer = m_overlayMinSrc.find(key);
  const bool overlay = entry != m_overlayIndex.end() && buffer != m_overlayMinSrc.end();
  // The starting state comes from the last chunk's header. The records are changes applied to it
  // in turn, so one that fails to decode ends the replay: those after it would build on a wrong
  // state.
  tagMARKETDATABase snapshot = head.snapshot;
  const char* at = static_cast<const char*>(m_serialBuffer);
  const char* end = at + m_serialLength;
  // The kind is read from a 4-byte word, so fewer remaining bytes are left alone.
  while (end - at >= 4) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    // Bits 14 to 18 choose the decoder: the word 0x14000 gives 5, which goes to
    // unzip_future_incre.
    const uint32_t kind = (word >> 14) & 31;
    int used;
    if (kind <= 1) {
      used = unzip_snapshot_incre2(snapshot.trade_date, at, end, &snapshot, &rec, (word & 0x8) != 0, true);
    } else if (kind <= 6) {
      used = unzip_future_incre(snapshot.trade_date, at, end, &snapshot, &rec, true);
    } else {
      used = unzip_commodity_incre(snapshot.trade_date, at, end, &snapshot, &rec, true);
    }
    if (used <= 0 || used > end - at) {
      write_log(u"history: a series record does not decode (%d); the rest is left out", used);
      break;
    }
    at += used;
    // The 4 bytes after a record are skipped, but never beyond the end of the series.
    if (head.recordTail == 1) at += std::min<std::ptrdiff_t>(4, end - at);
    if (main) {
      // Before today's count is known the snapshots wait like live notices.
      if (m_minTodayStart < 0) {
        hold_back(m_pendingTicks, snapshot);
      } else {
        merge_main_minute(snapshot, rec);
      }
    }
    if (overlay) merge_overlay_minute(snapshot, rec, entry->second, buffer->second);
  }
  end_series();
  ResetData(1, 1);
  return finish();
}

void vexoHistoryChart::merge_main_minute(const tagMARKETDATABase& snapshot, const tagStockBaseIndex& rec) {
  if (_dataQuote == nullptr || m_minTodayStart < 0 || m_minTodayStart > m_minSrcCount) return;
  // Of 500 bars with 20 of today, today starts at 480. The merge sees just that part and the free
  // space behind it, and returns a position counted from there.
  const int32_t todayFirst = m_minSrcCount - m_minTodayStart;
  const uint32_t room = static_cast<uint32_t>(m_minCapacity - todayFirst);
  const int32_t n = merge_minute_data_from_market(1, false, m_minSrc + todayFirst, room, &snapshot, &rec,
                                                  _dataQuote->GetMinuteTimeFrom(), _dataQuote->GetMinuteTimeTo(),
                                                  nullptr);
  if (n < 0) {
    if (room < static_cast<uint32_t>(kDayMinutes)) {
      write_log(u"history: a live minute bar may not fit the minute buffer; it is left out");
    }
    return;
  }
  // The snapshot fell into a bar that already exists, so the counts stay.
  if (n < m_minTodayStart) return;
  // The new bar may lie several minutes on: with 20 bars of today and n = 22 the total grows by 3
  // and today's count becomes 23. Their difference, the start of today, stays the same.
  m_minSrcCount += n - m_minTodayStart + 1;
  m_minTodayStart = n + 1;
}

void vexoHistoryChart::merge_overlay_minute(const tagMARKETDATABase& snapshot, const tagStockBaseIndex& rec,
                                            tagHisStockIndex& entry, tagMinuteDataBase* bars) {
  // An unknown count is negative and is taken as 0, so today then starts behind the loaded bars.
  // The counts grow as in merge_main_minute.
  const int32_t t = std::max(entry.todayMinuteCount, 0);
  if (_dataQuote == nullptr || bars == nullptr || t > entry.minSrcCount) return;
  const int32_t todayFirst = entry.minSrcCount - t;
  const uint32_t room = static_cast<uint32_t>(m_minCapacity - todayFirst);
  const int32_t n = merge_minute_data_from_market(1, false, bars + todayFirst, room, &snapshot, &rec,
                                                  _dataQuote->GetMinuteTimeFrom(), _dataQuote->GetMinuteTimeTo(),
                                                  nullptr);
  if (n < 0 || n < t) return;
  entry.minSrcCount += n - t + 1;
  entry.todayMinuteCount = n + 1;
}

LRESULT vexoHistoryChart::OnLiveNotice(WPARAM wParam, LPARAM lParam) {
  // Once marked for reloading, the chart ignores notices, since merging into data about to be
  // loaded again would be wasted.
  if (m_reloadOnShow != 0) return 0;
  if (m_hWnd == nullptr || !IsWindowVisible(m_hWnd)) {
    OnLeaveCurrentWnd();
    m_reloadOnShow = 1;
    return 0;
  }
  auto base = [&] { return vexoModuleWnd::OnMessage(WM_VEXO_SOCKET_ANSWER, wParam, lParam); };
  if (lParam == 0) {
    ResetData(0, 1);
    return base();
  }
  tagItemIndex2 item{};
  // Here lParam is an item index and not a block, so nothing is released and it may be passed on
  // unchanged.
  if (_dataQuote == nullptr || !_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(lParam), item)) return base();
  tagStockBaseIndex rec;
  std::memset(&rec, 0, sizeof rec);
  if (_dataQuote->GetStockByIndex(static_cast<int32_t>(item.market()), static_cast<int32_t>(item.position()), rec) ==
      -1) {
    return base();
  }
  const std::string key = stock_key(rec);
  if (!IsSelfReciveData(key.c_str())) return 0;
  tagMARKETDATABase snapshot;
  std::memset(&snapshot, 0, sizeof snapshot);
  if (!_dataQuote->getMktSnapshotFromCache(item, snapshot)) return base();
  // In markets 0 and 1 a time of 338990 is second 33899, just before the limit: the chart is
  // rebuilt and the snapshot is not merged.
  if ((rec.market() == 0 || rec.market() == 1) && snapshot.time / 10 < kAuctionEnd) {
    ResetData(1, 1);
    return 1;
  }
  if (snapshot.status == 1) {
    ResetData(0, 1);
    return 1;
  }
  bool posting = false;
  {
    vexo::CriticalSectionLock bridge(m_bridgeLock);  // an engine's answer may clear it meanwhile
    // Read once under the lock; the rest of the call works with this one value.
    posting = m_historyPosting != 0;
  }
  const std::string setKey = findInMap(key);
  if (auto entry = m_overlayIndex.find(setKey); !setKey.empty() && entry != m_overlayIndex.end()) {
    tagHisStockIndex& e = entry->second;
    if (m_minuteMode == 0) {
      auto buffer = m_overlayDaySrc.find(key);
      tagHistoryData today;
      if (m_historyState[key] == 1 && buffer != m_overlayDaySrc.end() &&
          get_today_historyData(today, e.instrument) != 0 && today.status == 0) {
        // The overlay's own market says which day is today.
        const uint32_t ownToday = static_cast<uint32_t>(last_trade_date(e.instrument.market()));
        // Today's bar is replaced if it is there already and appended if not, so a day does not
        // appear twice.
        if (e.daySrcCount > 0 && buffer->second[e.daySrcCount - 1].date == ownToday) {
          buffer->second[e.daySrcCount - 1] = today;
        } else {
          history_append_bounded(buffer->second, e.daySrcCount, m_dayCapacity, today);
        }
      }
    } else if (auto buffer = m_overlayMinSrc.find(key); buffer != m_overlayMinSrc.end()) {
      std::list<tagMARKETDATABase>& pending = m_overlayPendingTicks[key];
      if (e.todayMinuteCount < 0 || posting) {
        hold_back(pending, snapshot);
      } else {
        // The held snapshots came earlier, so they are merged before the new one.
        for (const tagMARKETDATABase& held : pending) merge_overlay_minute(held, rec, e, buffer->second);
        pending.clear();
        merge_overlay_minute(snapshot, rec, e, buffer->second);
      }
    }
  }
  bool viewMoved = false;
  if (same_instrument(rec, *m_stock)) {
    if (m_minuteMode == 0) {
      tagHistoryData today;
      if (m_historyState[key] == 1 && get_today_historyData(today, rec) != 0 && today.status == 0) {
        const uint32_t ownToday = static_cast<uint32_t>(last_trade_date(rec.market()));
        if (m_daySrcCount > 0 && m_daySrc[m_daySrcCount - 1].date == ownToday) {
          m_daySrc[m_daySrcCount - 1] = today;
        } else {
          history_append_bounded(m_daySrc, m_daySrcCount, m_dayCapacity, today);
          // The view moves along with the new bar: 60 bars shown from 40 become 60 shown from 41.
          if (m_firstShown >= 0) ++m_firstShown;
        }
      }
    } else if (m_minTodayStart < 0 || posting) {
      hold_back(m_pendingTicks, snapshot);
    } else {
      // A view that shows the newest bar keeps showing it when new minutes come.
      const bool atNewest = m_firstShown >= 0 && m_firstShown + m_visibleCount >= m_showCount;
      const int32_t before = m_minSrcCount;
      for (const tagMARKETDATABase& held : m_pendingTicks) merge_main_minute(held, rec);
      m_pendingTicks.clear();
      merge_main_minute(snapshot, rec);
      // If the snapshot just changed an existing bar, the view stays where it is.
      if (atNewest && m_minSrcCount > before) {
        // Placed at the newest bars by the rebuild below.
        m_firstShown = -1;
        m_lastShowCount = 0;
        m_cursorIndex = m_barsFit - 1;
        viewMoved = true;
      }
    }
  }
  const int32_t multiple = std::max(m_minuteMultiple, 1);
  // Minutes are rebuilt once enough grouped bars exist, such as 600 / 5 = 120 where 120 fit, or
  // when the limit has reached the first date and no earlier day will follow. Daily bars need a
  // history state other than 0. In the remaining cases the chart waits for further answers.
  if ((!posting && m_minuteMode != 0 && m_minTodayStart >= 0 && m_minSrcCount / multiple >= m_barsFit) ||
      (m_minDateLimit != 0 && m_minDateLimit <= m_minFirstDate) || (m_minuteMode == 0 && m_historyState[key] != 0) ||
      viewMoved) {
    ResetData(1, 1);
  }
  return base();
}
