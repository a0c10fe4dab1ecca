// The request thread's history phase: every working request's codes are read from the bar files
// date by date and queued for the publish thread in time order, (date, day kind, time) across all
// requests and codes, a daily bar after the date's ticks and minutes. Before the first date that
// is a code's last trade date the live codes are subscribed (their pushes are held from then on),
// and each code's data of its last trade date is fetched from the server into the bar files
// before it is read. Then the end markers go out and the live phase begins: the records the live
// intake held during the replay follow.
//
// Daily bars are read once per instrument into the history cache (m_mapHistoryCache), handed
// out from it date by date and given back when the replay ends; ticks and minute bars are read
// one day at a time. A begin date of 0 starts at the instrument's first daily bar (or its
// market's first calendar day when it has no daily file), never at a fixed early date.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_readers.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/data_processor_names.h"
#include "data/dataengine/quote_cache_file.h"
#include "platform/kernel/thread_lease.h"
#include "platform/window/messagebox.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

// One code of one working request.
struct ReplaySource {
  tagCPlusSubscribeQuote* request;
  std::string code;               // market prefix and code, GBK
  tagStockBaseIndex instrument;
  int32_t kind;                   // 0 ticks, 1 minutes, 2 daily bars
  int32_t begin;                  // first and last date to read
  int32_t end;
  int32_t last;                   // the market's last trade date
};

// One record read for a date, waiting to be sorted and queued.
struct ReplayRecord {
  int32_t date;
  int32_t day_kind;
  int32_t time;                   // tenths of a second; a daily bar 863999
  size_t order;                   // source index: ties keep request and code order
  int32_t kind;
  char* block;                    // pool block of the raw record
};

bool replay_before(const ReplayRecord& a, const ReplayRecord& b) {
  if (a.date != b.date) return a.date < b.date;
  if (a.day_kind != b.day_kind) return a.day_kind < b.day_kind;
  if (a.time != b.time) return a.time < b.time;
  return a.order < b.order;
}

int32_t last_trade_date(int32_t market) {
  return _dataQuote == nullptr ? 0 : static_cast<int32_t>(_dataQuote->GetLastTradeDate(market));
}

// The window of one date: range mode 1 applies the begin time on the begin date only and the end
// time on the end date only.
struct DayWindow {
  int32_t begin_kind, end_kind, begin_time, end_time;
};

DayWindow window_of(const tagCPlusSubscribeQuote& r, int32_t date, int32_t first, int32_t last) {
  if (r.nRangeMode != 1) return {r.nBeginDayKind, r.nEndDayKind, r.nBeginTime, r.nEndTime};
  DayWindow w{0, 0, 0, 0};
  if (date == first) {
    w.begin_kind = r.nBeginDayKind;
    w.begin_time = r.nBeginTime;
  }
  if (date == last) {
    w.end_kind = r.nEndDayKind;
    w.end_time = r.nEndTime;
  }
  return w;
}

}  // namespace

int32_t vexoDataProcessor::RunHistoryPhase() {
  // Live records are held only while some request reaches today; otherwise they have no reader
  // and are dropped at once instead of piling up.
  std::vector<ReplaySource> sources;
  bool covers_today = false;
  EnterCriticalSection(&m_csRequest);
  const std::vector<tagCPlusSubscribeQuote*> requests = m_vecWorkRequest;
  for (tagCPlusSubscribeQuote* request : requests) {
    for (const std::string& name : vexo::dataengine::split_names(request->szCodes)) {
      const auto wide = vexo::gbk_to_u16(name);
      tagStockBaseIndex instrument;
      if (!wide || wide->empty() || wide->size() > 20 ||
          vexoGetStockByName(*wide, instrument) != 1) {
        write_log(u"data processor: unknown code %s", vexo::utf8_to_u16(name).value_or(u"?").c_str());
        continue;
      }
      const int32_t last = last_trade_date(instrument.market());
      ReplaySource source{request, name, instrument,
                          vexo::dataengine::kind_of_frequency(request->nFrequency),
                          request->nBeginDate,
                          request->nEndDate == 0 ? last : std::min(request->nEndDate, last), last};
      if (request->nEndDate == 0 || request->nEndDate >= last) covers_today = true;
      sources.push_back(source);
    }
  }
  LeaveCriticalSection(&m_csRequest);
  SetPublishDataQueue(covers_today ? &m_queueHold : nullptr);

  // Daily history of every instrument, read once into the cache; it also gives the first date
  // with data for a begin date of 0.
  for (ReplaySource& source : sources) {
    const int32_t market = source.instrument.market();
    if (m_mapHistoryCache.find(source.code) == m_mapHistoryCache.end()) {
      std::vector<tagHistoryData> bars(vexo::kMaxDailyBars);
      tagHistoryData* out = bars.data();
      int count = 0;
      if (vexoGetDailyData(&source.instrument, 0, 0, out, vexo::kMaxDailyBars, count) != 0) count = 0;
      char* item_block = kel_memory_malloc(sizeof(tagHistoryCacheItem));
      char* records = count > 0 ? kel_memory_malloc(count * static_cast<int32_t>(sizeof(tagHistoryData)))
                                : nullptr;
      if (item_block == nullptr || (count > 0 && records == nullptr)) {
        kel_memory_release(item_block);
        kel_memory_release(records);
        write_log(u"data processor: no memory for the daily history");
        return 0;
      }
      if (count > 0) std::memcpy(records, bars.data(), count * sizeof(tagHistoryData));
      m_mapHistoryCache[source.code] = new (item_block) tagHistoryCacheItem{records, count, 0};
    }
    if (source.begin == 0) {
      const tagHistoryCacheItem* item = m_mapHistoryCache[source.code];
      int32_t first = 0;
      if (item->nCount > 0) {
        tagHistoryData bar;
        std::memcpy(&bar, item->pRecords, sizeof bar);
        first = static_cast<int32_t>(bar.date);
      } else if (_dataQuote != nullptr) {
        _dataQuote->GetNextTradeDate(market, 0, first, 0);
      }
      source.begin = first;
    }
  }

  // The dates to visit: the trading days of each source's range (the daily bars' own dates for
  // daily sources and for markets without a calendar).
  std::map<int32_t, std::vector<size_t>> dates;
  std::vector<int32_t> days(vexo::kMaxTradeDates);
  for (size_t i = 0; i < sources.size(); ++i) {
    const ReplaySource& s = sources[i];
    if (s.begin == 0 || s.end == 0 || s.begin > s.end) continue;
    int32_t count = 0;
    if (s.kind != 2 && _dataQuote != nullptr) {
      _dataQuote->GetTradeDate(s.instrument.market(), s.begin, s.end, days.data(),
                               static_cast<int32_t>(days.size()), count, 1);
    }
    if (count == 0) {
      const tagHistoryCacheItem* item = m_mapHistoryCache[s.code];
      for (int32_t b = 0; b < item->nCount && count < static_cast<int32_t>(days.size()); ++b) {
        tagHistoryData bar;
        std::memcpy(&bar, item->pRecords + b * sizeof(tagHistoryData), sizeof bar);
        const auto date = static_cast<int32_t>(bar.date);
        if (date >= s.begin && date <= s.end) days[count++] = date;
      }
    }
    for (int32_t d = 0; d < count; ++d) dates[days[d]].push_back(i);
    // The last trade date is visited whenever the range reaches it: its data comes from the
    // server first, whatever the calendar or the daily file hold yet.
    std::vector<size_t>& today = dates[s.last];
    if (s.end == s.last && s.last != 0 && (today.empty() || today.back() != i)) today.push_back(i);
  }
  // Nothing to visit on a date no source reaches.
  for (auto it = dates.begin(); it != dates.end();) it = it->second.empty() ? dates.erase(it) : std::next(it);

  // Before the first date that is some code's last trade date, the live codes are subscribed,
  // so that whatever the server pushes from then on is held and follows the data read today.
  bool subscribed = false;
  const auto subscribe = [&]() -> bool {
    subscribed = true;
    if (FindSubscribe(requests) == 0 || Subscribe(1) == 0) return false;
    if (m_nPendingSubscribe.load() > 0 &&
        WaitForSingleObject(m_hSubscribeEvent, kReplyWaitMs) == WAIT_TIMEOUT) {
      write_log(u"data processor: the subscription answers did not all come");
      // A stop does not wait for the user: abandoned here, the thread returns untouched.
      if (!vexo::ThreadLease::outside(
              [] { MessageBoxW(nullptr, u"订阅今天数据等待超时！", u"提示", MB_OK); })) {
        return false;
      }
    }
    return IsReturn() == 0;
  };
  std::set<std::string> fetched_today;

  std::vector<ReplayRecord> pending;
  std::vector<char> buffer;
  auto give_back = [this](std::vector<ReplayRecord>& records, size_t from) {
    for (size_t i = from; i < records.size(); ++i) kel_memory_release(records[i].block);
    records.clear();
  };
  auto take = [&](size_t order, int32_t kind, const void* raw, size_t size, int32_t date,
                  int32_t day_kind, int32_t time) {
    char* block = kel_memory_malloc(static_cast<int32_t>(size));
    if (block == nullptr) return false;
    std::memcpy(block, raw, size);
    pending.push_back({date, day_kind, time, order, kind, block});
    return true;
  };

  for (const auto& [date, members] : dates) {
    if (IsReturn() != 0) return 0;
    const bool someones_today = std::any_of(members.begin(), members.end(), [&](size_t order) {
      return sources[order].last == date;
    });
    if (someones_today && !subscribed && !subscribe()) return 0;
    for (size_t order : members) {
      const ReplaySource& s = sources[order];
      const int32_t market = s.instrument.market();
      tagStockBaseIndex instrument = s.instrument;
      if (date == s.last &&
          fetched_today.insert(std::to_string(s.kind) + s.code).second) {
        // Today's data of the code is fetched from the server into the bar files first.
        RequestTodayData(s.code, s.kind == 0 ? 0 : s.kind == 2 ? 100 : 1);
        if (vexo::ThreadLease::abandoned_here()) {
          // The processor may be gone: its blocks go straight back to the pool.
          for (ReplayRecord& record : pending) vexo_memory_release(record.block);
          return 0;
        }
        if (IsReturn() != 0) {
          give_back(pending, 0);
          return 0;
        }
      }
      const DayWindow w = window_of(*s.request, date, s.begin, s.end);
      int count = 0;
      if (s.kind == 0) {
        const int32_t capacity = vexo::bar_file_capacity(vexo::BAR_TICK, market);
        buffer.resize(static_cast<size_t>(capacity) * sizeof(tagMARKETDATABase));
        auto* out = reinterpret_cast<tagMARKETDATABase*>(buffer.data());
        if (capacity <= 0 || vexoGetTickData(&instrument, date, w.begin_kind, w.end_kind, w.begin_time,
                                             w.end_time, out, capacity, count) != 0) {
          continue;
        }
        for (int r = 0; r < count; ++r) {
          tagMARKETDATABase raw;
          std::memcpy(&raw, buffer.data() + r * sizeof raw, sizeof raw);
          if (!take(order, 0, &raw, sizeof raw, raw.trade_date, raw.day_kind, raw.time)) break;
        }
      } else if (s.kind == 1) {
        const int32_t capacity = vexo::bar_file_capacity(vexo::BAR_MINUTE, market);
        buffer.resize(static_cast<size_t>(capacity) * 2 * sizeof(tagMinuteDataBase));
        auto* out = reinterpret_cast<tagMinuteDataBase*>(buffer.data());
        if (capacity <= 0 || vexoGetMinuteData(&instrument, date, w.begin_kind, w.end_kind,
                                               w.begin_time, w.end_time, out, capacity, count) != 0) {
          continue;
        }
        long merged = count;
        const char* bars = buffer.data();
        if (s.request->nFrequency > 1) {
          tagMinuteDataBase* to = out + capacity;
          vexoMergeMinuteData(market, s.request->nFrequency, out, count, to, capacity, merged);
          bars = reinterpret_cast<const char*>(to);
        }
        for (long r = 0; r < merged; ++r) {
          tagMinuteDataBase raw;
          std::memcpy(&raw, bars + r * sizeof raw, sizeof raw);
          if (raw.trade_date == 0) continue;  // an unfilled slot
          if (!take(order, 1, &raw, sizeof raw, raw.trade_date, raw.day_kind, raw.time)) break;
        }
      } else if (date == s.last) {
        // The last trade date's bar was just fetched into the daily file.
        tagHistoryData bar{};
        tagHistoryData* out = &bar;
        if (vexoGetDailyData(&instrument, date, out, 1, count) == 0 && count >= 1) {
          take(order, 2, &bar, sizeof bar, date, vexo::DAY_KIND_DAILY, 863999);
        }
      } else {
        tagHistoryCacheItem* item = m_mapHistoryCache[s.code];
        for (int32_t b = 0; b < item->nCount; ++b) {
          tagHistoryData bar;
          std::memcpy(&bar, item->pRecords + b * sizeof(tagHistoryData), sizeof bar);
          if (static_cast<int32_t>(bar.date) != date) continue;
          item->nCursor = b + 1;
          take(order, 2, &bar, sizeof bar, date, vexo::DAY_KIND_DAILY, 863999);
          break;
        }
      }
    }

    std::sort(pending.begin(), pending.end(), replay_before);
    for (size_t i = 0; i < pending.size(); ++i) {
      const ReplaySource& s = sources[pending[i].order];
      ans_sub_quote_data element{};
      element.nType = pending[i].kind;
      element.pData = pending[i].block;
      vexo::set_text_field(element.szCode, s.code);
      std::memcpy(element.szName, s.request->szName, sizeof(element.szName));
      element.bOver = 0;
      if (PushbackAnsSubQuoteDataToQueue(element) == 0) {
        give_back(pending, i);
        return 0;
      }
    }
    pending.clear();
  }
  // The daily history is needed only while replaying.
  ClearHistoryDataCache();
  if (!subscribed && !subscribe()) return 0;

  DataProcessorOver();
  // The hand-over: what the live intake held follows the history, then it pushes directly. The
  // publish thread drops every held record at or before the code's last delivered position
  // (date, day kind and time compared), so night-session records after midnight stay.
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    while (!m_queueHold.empty()) {
      PushPublishLocked(m_queueHold.front());
      m_queueHold.pop();
    }
    m_pLiveQueue = covers_today ? &m_queuePublish : nullptr;
  }
  SetLivePhase(true);
  return 1;
}
