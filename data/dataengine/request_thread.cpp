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
//
// One pass is a HistoryReplay in four steps: gather the ranges (which codes, which dates),
// read ahead (the daily history), read each date per kind of record, hand over (queue a date's
// records in order; at the end, the live phase).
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
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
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
  int32_t time;                   // tenths of a second; a daily bar kDailyTime
  size_t order;                   // source index: ties keep request and code order
  int32_t kind;
  char* block;                    // pool block of the raw record
};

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

// The raw record at index i of a read buffer.
template <class Raw>
Raw record_at(const std::vector<char>& buffer, size_t i) {
  Raw raw;
  std::memcpy(&raw, buffer.data() + i * sizeof(Raw), sizeof raw);
  return raw;
}

}  // namespace

// One pass of the history phase. Everything here runs on the request thread.
class vexoDataProcessor::HistoryReplay {
 public:
  explicit HistoryReplay(vexoDataProcessor& p) : p_(p) {}
  ~HistoryReplay() {
    if (!abandoned_) GiveBackPending();
  }
  HistoryReplay(const HistoryReplay&) = delete;
  HistoryReplay& operator=(const HistoryReplay&) = delete;

  // 1 when the phase completed and the live phase began; 0 when it failed or was told to
  // return.
  int32_t Run() {
    GatherRanges();
    if (!ReadAhead()) return 0;
    PlanDates();
    for (const auto& [date, members] : dates_) {
      if (p_.IsReturn() != 0) return 0;
      if (!ReadDate(date, members)) return 0;
      if (!HandOverDate()) return 0;
    }
    // The daily history is needed only while replaying.
    p_.ClearHistoryDataCache();
    if (!subscribed_ && !SubscribeLive()) return 0;
    HandOverToLivePhase();
    return 1;
  }

  // After an abandoned message box or today request: the processor may be gone, the records
  // read so far and the stash of blocks go straight back to the pool.
  void Abandon() {
    abandoned_ = true;
    for (ReplayRecord& record : pending_) vexo_memory_release(record.block);
    pending_.clear();
    for (char*& block : stash_) vexo_memory_release(block);
    stash_.clear();
  }

 private:
  // Step 1, gather the ranges: one source per code of every working request, with its dates.
  // Live records are held only while some source reaches today; otherwise they have no reader
  // and are dropped at once instead of piling up.
  void GatherRanges() {
    {
      vexo::CriticalSectionLock hold(p_.m_csRequest);
      requests_ = p_.m_vecWorkRequest;
    }
    for (tagCPlusSubscribeQuote* request : requests_) {
      for (const std::string& name : vexo::dataengine::split_names(request->szCodes)) {
        tagStockBaseIndex instrument;
        if (!vexo::dataengine::resolve_name(name, instrument)) {
          write_log(u"data processor: unknown code %s", vexo::utf8_to_u16(name).value_or(u"?").c_str());
          continue;
        }
        const int32_t last = last_trade_date(instrument.market());
        sources_.push_back(ReplaySource{request, name, instrument,
                                        vexo::dataengine::kind_of_frequency(request->nFrequency),
                                        request->nBeginDate,
                                        request->nEndDate == 0 ? last : std::min(request->nEndDate, last),
                                        last});
        if (request->nEndDate == 0 || request->nEndDate >= last) covers_today_ = true;
      }
    }
    p_.SetPublishDataQueue(covers_today_ ? &p_.m_queueHold : nullptr);
  }

  // Step 2, read ahead: the daily history of every instrument, once, into the cache; it also
  // gives the first date with data for a begin date of 0. False when the pool has no block.
  bool ReadAhead() {
    for (ReplaySource& source : sources_) {
      const tagHistoryCacheItem* item = CachedDaily(source);
      if (item == nullptr) return false;
      if (source.begin != 0) continue;
      int32_t first = 0;
      if (item->nCount > 0) {
        tagHistoryData bar;
        std::memcpy(&bar, item->pRecords, sizeof bar);
        first = static_cast<int32_t>(bar.date);
      } else if (_dataQuote != nullptr) {
        _dataQuote->GetNextTradeDate(source.instrument.market(), 0, first, 0);
      }
      source.begin = first;
    }
    return true;
  }

  // The source's cache item, read from its daily file on first use; null when the pool has no
  // block.
  tagHistoryCacheItem* CachedDaily(const ReplaySource& source) {
    auto found = p_.m_mapHistoryCache.find(source.code);
    if (found != p_.m_mapHistoryCache.end()) return found->second;
    std::vector<tagHistoryData> bars(vexo::kMaxDailyBars);
    tagHistoryData* out = bars.data();
    int count = 0;
    tagStockBaseIndex instrument = source.instrument;
    if (vexoGetDailyData(&instrument, 0, 0, out, vexo::kMaxDailyBars, count) != 0) count = 0;
    char* item_block = p_.kel_memory_malloc(sizeof(tagHistoryCacheItem));
    char* records = count > 0 ? p_.kel_memory_malloc(count * static_cast<int32_t>(sizeof(tagHistoryData)))
                              : nullptr;
    if (item_block == nullptr || (count > 0 && records == nullptr)) {
      p_.kel_memory_release(item_block);
      p_.kel_memory_release(records);
      write_log(u"data processor: no memory for the daily history");
      return nullptr;
    }
    if (count > 0) std::memcpy(records, bars.data(), count * sizeof(tagHistoryData));
    auto* item = new (item_block) tagHistoryCacheItem{records, count, 0};
    p_.m_mapHistoryCache[source.code] = item;
    return item;
  }

  // The dates to visit and the sources read on each: the trading days of each source's range
  // (the daily bars' own dates for daily sources and for markets without a calendar).
  void PlanDates() {
    std::vector<int32_t> days(vexo::kMaxTradeDates);
    for (size_t i = 0; i < sources_.size(); ++i) {
      const ReplaySource& s = sources_[i];
      if (s.begin == 0 || s.end == 0 || s.begin > s.end) continue;
      int32_t count = 0;
      if (s.kind != vexo::kSubQuoteDaily && _dataQuote != nullptr) {
        _dataQuote->GetTradeDate(s.instrument.market(), s.begin, s.end, days.data(),
                                 static_cast<int32_t>(days.size()), count, 1);
      }
      if (count == 0) {
        const tagHistoryCacheItem* item = p_.m_mapHistoryCache[s.code];
        for (int32_t b = 0; b < item->nCount && count < static_cast<int32_t>(days.size()); ++b) {
          tagHistoryData bar;
          std::memcpy(&bar, item->pRecords + b * sizeof(tagHistoryData), sizeof bar);
          const auto date = static_cast<int32_t>(bar.date);
          if (date >= s.begin && date <= s.end) days[count++] = date;
        }
      }
      for (int32_t d = 0; d < count; ++d) dates_[days[d]].push_back(i);
      // The last trade date is visited whenever the range reaches it: its data comes from the
      // server first, whatever the calendar or the daily file hold yet.
      std::vector<size_t>& today = dates_[s.last];
      if (s.end == s.last && s.last != 0 && (today.empty() || today.back() != i)) today.push_back(i);
    }
    // Nothing to visit on a date no source reaches.
    std::erase_if(dates_, [](const auto& entry) { return entry.second.empty(); });
  }

  // Subscribes the live codes so that whatever the server pushes from then on is held and
  // follows the data read today. False when told to return (or abandoned).
  bool SubscribeLive() {
    subscribed_ = true;
    if (p_.FindSubscribe(requests_) == 0 || p_.Subscribe(1) == 0) return false;
    if (p_.m_nPendingSubscribe.load() > 0 &&
        WaitForSingleObject(p_.m_hSubscribeEvent, kReplyWaitMs) == WAIT_TIMEOUT) {
      write_log(u"data processor: the subscription answers did not all come");
      // A stop does not wait for the user: abandoned here, the thread returns untouched.
      if (!vexo::ThreadLease::outside(
              [] { MessageBoxW(nullptr, u"订阅今天数据等待超时！", u"提示", MB_OK); })) {
        Abandon();
        return false;
      }
    }
    return p_.IsReturn() == 0;
  }

  // Step 3, read one date: every source of the date, read by its kind of record into the
  // pending records. Before the first date that is some code's last trade date, the live codes
  // are subscribed; each code's data of its last trade date is fetched first. False when told
  // to return (or abandoned).
  bool ReadDate(int32_t date, const std::vector<size_t>& members) {
    const bool someones_today = std::any_of(members.begin(), members.end(),
                                            [&](size_t order) { return sources_[order].last == date; });
    if (someones_today && !subscribed_ && !SubscribeLive()) return false;
    for (size_t order : members) {
      const ReplaySource& s = sources_[order];
      if (date == s.last && fetched_today_.insert(std::to_string(s.kind) + s.code).second) {
        p_.RequestTodayData(s.code, s.kind == vexo::kSubQuoteTick    ? 0
                                    : s.kind == vexo::kSubQuoteDaily ? 100
                                                                     : 1);
        if (vexo::ThreadLease::abandoned_here()) {
          Abandon();
          return false;
        }
        if (p_.IsReturn() != 0) return false;
      }
      const DayWindow w = window_of(*s.request, date, s.begin, s.end);
      switch (s.kind) {
        case vexo::kSubQuoteTick:
          ReadTicks(order, date, w);
          break;
        case vexo::kSubQuoteMinute:
          ReadMinutes(order, date, w);
          break;
        default:
          ReadDaily(order, date);
          break;
      }
    }
    return true;
  }

  void ReadTicks(size_t order, int32_t date, const DayWindow& w) {
    const ReplaySource& s = sources_[order];
    const int32_t capacity = vexo::bar_file_capacity(vexo::BAR_TICK, s.instrument.market());
    if (capacity <= 0) return;
    buffer_.resize(static_cast<size_t>(capacity) * sizeof(tagMARKETDATABase));
    tagStockBaseIndex instrument = s.instrument;
    auto* out = reinterpret_cast<tagMARKETDATABase*>(buffer_.data());
    int count = 0;
    if (vexoGetTickData(&instrument, date, w.begin_kind, w.end_kind, w.begin_time, w.end_time, out,
                        capacity, count) != 0) {
      return;
    }
    for (int r = 0; r < count; ++r) {
      const auto raw = record_at<tagMARKETDATABase>(buffer_, static_cast<size_t>(r));
      if (!Take(order, vexo::kSubQuoteTick, &raw, sizeof raw, raw.trade_date, raw.day_kind, raw.time)) break;
    }
  }

  void ReadMinutes(size_t order, int32_t date, const DayWindow& w) {
    const ReplaySource& s = sources_[order];
    const int32_t market = s.instrument.market();
    const int32_t capacity = vexo::bar_file_capacity(vexo::BAR_MINUTE, market);
    if (capacity <= 0) return;
    buffer_.resize(static_cast<size_t>(capacity) * 2 * sizeof(tagMinuteDataBase));
    tagStockBaseIndex instrument = s.instrument;
    auto* out = reinterpret_cast<tagMinuteDataBase*>(buffer_.data());
    int count = 0;
    if (vexoGetMinuteData(&instrument, date, w.begin_kind, w.end_kind, w.begin_time, w.end_time,
                          out, capacity, count) != 0) {
      return;
    }
    long merged = count;
    size_t first = 0;
    if (s.request->nFrequency > 1) {
      tagMinuteDataBase* to = out + capacity;
      vexoMergeMinuteData(market, s.request->nFrequency, out, count, to, capacity, merged);
      first = static_cast<size_t>(capacity);
    }
    for (long r = 0; r < merged; ++r) {
      const auto raw = record_at<tagMinuteDataBase>(buffer_, first + static_cast<size_t>(r));
      if (raw.trade_date == 0) continue;  // an unfilled slot
      if (!Take(order, vexo::kSubQuoteMinute, &raw, sizeof raw, raw.trade_date, raw.day_kind, raw.time)) break;
    }
  }

  void ReadDaily(size_t order, int32_t date) {
    const ReplaySource& s = sources_[order];
    if (date == s.last) {
      // The last trade date's bar was just fetched into the daily file.
      tagStockBaseIndex instrument = s.instrument;
      tagHistoryData bar{};
      tagHistoryData* out = &bar;
      int count = 0;
      if (vexoGetDailyData(&instrument, date, out, 1, count) == 0 && count >= 1) {
        Take(order, vexo::kSubQuoteDaily, &bar, sizeof bar, date, vexo::DAY_KIND_DAILY,
             vexo::dataengine::kDailyTime);
      }
      return;
    }
    // The cache's bars are in date order; several sources of one code read the same bar.
    tagHistoryCacheItem* item = p_.m_mapHistoryCache[s.code];
    int32_t lo = 0;
    int32_t hi = item->nCount;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (static_cast<int32_t>(CachedBar(*item, mid).date) < date) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == item->nCount) return;
    const tagHistoryData bar = CachedBar(*item, lo);
    if (static_cast<int32_t>(bar.date) != date) return;
    item->nCursor = lo + 1;
    Take(order, vexo::kSubQuoteDaily, &bar, sizeof bar, date, vexo::DAY_KIND_DAILY,
         vexo::dataengine::kDailyTime);
  }

  static tagHistoryData CachedBar(const tagHistoryCacheItem& item, int32_t index) {
    tagHistoryData bar;
    std::memcpy(&bar, item.pRecords + static_cast<size_t>(index) * sizeof(tagHistoryData), sizeof bar);
    return bar;
  }

  // Copies a raw record into a pool block of its own, pending for the date. False when the
  // pool has no block.
  bool Take(size_t order, int32_t kind, const void* raw, size_t size, int32_t date, int32_t day_kind,
            int32_t time) {
    char* block = p_.TakeRecordBlock(stash_);
    if (block == nullptr) return false;
    std::memcpy(block, raw, size);
    pending_.push_back({date, day_kind, time, order, kind, block});
    return true;
  }

  // Step 4, hand over one date: its records in time order (ties keep request and code order)
  // to the publish queue, under the water marks. False when told to return.
  bool HandOverDate() {
    std::sort(pending_.begin(), pending_.end(), [](const ReplayRecord& a, const ReplayRecord& b) {
      if (a.date != b.date) return a.date < b.date;
      if (a.day_kind != b.day_kind) return a.day_kind < b.day_kind;
      if (a.time != b.time) return a.time < b.time;
      return a.order < b.order;
    });
    elements_.resize(pending_.size());
    for (size_t i = 0; i < pending_.size(); ++i) {
      const ReplaySource& s = sources_[pending_[i].order];
      ans_sub_quote_data& element = elements_[i];
      element.nType = pending_[i].kind;
      element.pData = pending_[i].block;
      std::memset(element.szCode, 0, sizeof(element.szCode));
      vexo::set_text_field(element.szCode, s.code);
      std::memcpy(element.szName, s.request->szName, sizeof(element.szName));
      element.bOver = 0;
    }
    const size_t queued = p_.PushbackAnsSubQuoteDataToQueue(elements_.data(), elements_.size());
    // What was not queued is still the replay's to give back.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(queued));
    if (!pending_.empty()) return false;
    return true;
  }

  // The hand-over to the live phase: end markers, then what the live intake held follows the
  // history, and from then on it pushes directly. The publish thread drops every held record at
  // or before the code's last delivered position (date, day kind and time compared), so
  // night-session records after midnight stay.
  void HandOverToLivePhase() {
    p_.DataProcessorOver();
    {
      vexo::CriticalSectionLock hold(p_.m_csQueue);
      while (!p_.m_queueHold.empty()) {
        p_.PushPublishLocked(p_.m_queueHold.front());
        p_.m_queueHold.pop();
      }
      p_.m_pLiveQueue = covers_today_ ? &p_.m_queuePublish : nullptr;
    }
    p_.SetLivePhase(true);
  }

  void GiveBackPending() {
    for (ReplayRecord& record : pending_) p_.kel_memory_release(record.block);
    pending_.clear();
    p_.ReturnRecordBlocks(stash_);
  }

  vexoDataProcessor& p_;
  std::vector<tagCPlusSubscribeQuote*> requests_;
  std::vector<ReplaySource> sources_;
  bool covers_today_ = false;
  std::map<int32_t, std::vector<size_t>> dates_;
  bool subscribed_ = false;
  std::set<std::string> fetched_today_;
  std::vector<ReplayRecord> pending_;
  std::vector<char*> stash_;              // blocks for the records to come
  bool abandoned_ = false;                // the processor may be gone: nothing of it is touched
  std::vector<ans_sub_quote_data> elements_;
  std::vector<char> buffer_;
};

int32_t vexoDataProcessor::RunHistoryPhase() {
  HistoryReplay replay(*this);
  return replay.Run();
}
