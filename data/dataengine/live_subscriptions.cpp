// Live subscriptions of the data processor: each tick or minute code of a request that still has a
// live part is subscribed at the server while the request's time window is open and
// unsubscribed when it closes; daily requests fetch the last trade date's bar once the market has
// closed. The request thread runs these; the consumer's thread reaches the same maps through the
// live intake, so every change happens under m_csSubItem. The subscription queues of the server
// link are called after that lock is left (Subscribe) or inside it (CancelSubQuoteItem): the
// processor's lock always comes first.
//
// Times are compared in seconds since midnight: the three-minute margins around a window's ends
// are computed on seconds, so 10:01:00 minus the margin is 09:58:00.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/mathbase/market_session.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/dataengine/bar_requests.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/data_processor_names.h"
#include "data/dataengine/quote_cache_file.h"
#include "link/socketcomm/subscribe_queues.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace {

constexpr int32_t kMarginSeconds = 180;
constexpr int32_t kItemSize = static_cast<int32_t>(sizeof(tagSubscribeItem));
// A group's states: one int32 (0, 1, -1) per code, and one spare.
constexpr int32_t kStateSize = static_cast<int32_t>(sizeof(int32_t));
// Spare bytes behind the items of a subscription block.
constexpr int32_t kItemBlockSpare = 100;

// The server time and the market times are written by the terminal while the request thread
// runs: read them atomically.
int32_t load_global(int32_t& value) {
  return std::atomic_ref<int32_t>(value).load(std::memory_order_relaxed);
}

int32_t seconds_of(int32_t hhmmss) { return himmss_to_timestamp(hhmmss); }

int32_t last_trade_date(int32_t market) {
  return _dataQuote == nullptr ? 0 : static_cast<int32_t>(_dataQuote->GetLastTradeDate(market));
}

struct Point {
  int32_t date, day_kind, time;
};

bool earlier(const Point& a, const Point& b) {
  if (a.date != b.date) return a.date < b.date;
  if (a.day_kind != b.day_kind) return a.day_kind < b.day_kind;
  return a.time < b.time;
}

// Whether a request's window is open at the market's present time.
bool window_live(const tagCPlusSubscribeQuote& request, int32_t market) {
  const int32_t first = _marketSessionBounds[market][0];
  const int32_t last = _marketSessionBounds[market][1];
  int32_t section = load_global(_vexoMarketTMSection[market]);
  const int32_t trade_time = load_global(_vexoMarketTradeTime[market]);
  const int32_t now = seconds_of(load_global(_vexoServerTime));
  int32_t begin_kind = request.nBeginDayKind;
  int32_t end_kind = request.nEndDayKind;
  int32_t begin_time = request.nBeginTime;
  int32_t end_time = request.nEndTime;

  // A market whose trading time has reached its close counts as closed outside the margins of
  // its trading day.
  if (trade_time >= last) {
    const bool after_close = now > seconds_of(last) + kMarginSeconds;
    const bool before_open = now < seconds_of(first) - kMarginSeconds;
    if ((begin_kind == end_kind && (after_close || before_open)) ||
        (begin_kind < end_kind && after_close && before_open)) {
      section = 0;
    }
  }
  if (request.nRangeMode == 1) begin_kind = end_kind = begin_time = end_time = 0;
  if (begin_kind == 0) begin_kind = _marketSessionDayOffset[market][0];
  if (end_kind == 0) end_kind = _marketSessionDayOffset[market][1];
  if (begin_time == 0) begin_time = first;
  if (end_time == 0) end_time = last;
  const int32_t begin = seconds_of(begin_time);
  const int32_t end = seconds_of(end_time);

  if (section == 0) {
    return begin < now + kMarginSeconds &&
           (begin_kind < end_kind || (begin_kind == end_kind && end > now - kMarginSeconds));
  }
  if (begin_kind > section || end_kind < section ||
      (begin_kind == section && begin > now + kMarginSeconds)) {
    return false;
  }
  return end_kind != section || end >= now - kMarginSeconds;
}

uint32_t window_value(HWND window) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

}  // namespace

int32_t vexoDataProcessor::GetSubQuoteLastTradeDate(const std::vector<tagCPlusSubscribeQuote*>& requests) {
  int32_t latest = 0;
  for (const tagCPlusSubscribeQuote* request : requests) {
    if (request == nullptr) continue;
    for (const std::string& name : vexo::dataengine::split_names(request->szCodes)) {
      tagStockBaseIndex instrument;
      if (!vexo::dataengine::resolve_name(name, instrument)) continue;
      latest = std::max(latest, last_trade_date(instrument.market()));
    }
  }
  return latest;
}

int32_t vexoDataProcessor::FindTodaySubQuote(const std::vector<tagCPlusSubscribeQuote*>& requests,
                                             std::vector<tagCPlusSubscribeQuote*>& out) {
  out.clear();
  const int32_t last = GetSubQuoteLastTradeDate(requests);
  for (tagCPlusSubscribeQuote* request : requests) {
    if (IsReturn() != 0) return 0;
    if (request == nullptr) continue;
    if (request->nBeginDate <= last && (request->nEndDate == 0 || request->nEndDate >= last)) {
      out.push_back(request);
    }
  }
  return 1;
}

int32_t vexoDataProcessor::FindSubscribe(const std::vector<tagCPlusSubscribeQuote*>& requests) {
  {
    vexo::CriticalSectionLock hold(m_csSubItem);
    ClearSubQuoteItemVector(m_vecSubItem);
  }

  for (tagCPlusSubscribeQuote* request : requests) {
    if (IsReturn() != 0) return 0;
    if (request == nullptr) continue;
    const std::vector<std::string> names = vexo::dataengine::split_names(request->szCodes);
    const auto n = static_cast<int32_t>(names.size());
    char* items = kel_memory_malloc(n * kItemSize + kItemBlockSpare);
    char* states = kel_memory_malloc((n + 1) * kStateSize);
    if (items == nullptr || states == nullptr) {
      kel_memory_release(items);
      kel_memory_release(states);
      write_log(u"data processor: no memory for the live subscriptions");
      return 0;
    }
    const int32_t kind = vexo::dataengine::kind_of_frequency(request->nFrequency);
    int32_t k = 0;
    {
      vexo::CriticalSectionLock hold(m_csSubItem);
      for (const std::string& name : names) {
        tagStockBaseIndex instrument;
        if (!vexo::dataengine::resolve_name(name, instrument)) continue;
        const int32_t market = instrument.market();
        if (market >= vexo::kMarketCount) continue;
        // A code whose end point lies before the market's present point is history only.
        const Point end{request->nEndDate,
                        request->nEndDayKind != 0 ? request->nEndDayKind : _marketSessionDayOffset[market][1],
                        request->nEndTime != 0 ? request->nEndTime : _marketSessionBounds[market][1]};
        const Point present{last_trade_date(market), load_global(_vexoMarketTMSection[market]),
                            load_global(_vexoMarketTradeTime[market])};
        if (request->nEndDate != 0 && earlier(end, present)) continue;

        const std::string key = RequestCodeKey(request->szName, name);
        if (kind == vexo::kSubQuoteDaily) {
          m_mapDailySub[key] = tagDailySubItem{0, 0, 0, request};
          continue;
        }
        tagSubscribeItem item{};
        item.market = static_cast<uint8_t>(market);
        item.operation = SUBSCRIBE_OP_ADD;
        vexo::set_text_field(item.code, vexo::text_field(instrument.code));
        item.version = 0;
        item.custom = instrument.custom;
        item.whole = 1;
        item.hwnd = window_value(m_hWnd);
        std::memcpy(items + k * kItemSize, &item, sizeof item);
        ++k;
        if (kind == vexo::kSubQuoteMinute) {
          auto found = m_mapMinuteBuild.find(key);
          if (found != m_mapMinuteBuild.end()) kel_memory_release(found->second.pBlock);
          m_mapMinuteBuild[key] = tagMinuteBuild{kel_memory_malloc(kMinuteBuildBytes), 1};
        }
      }
      if (k > 0) {
        m_vecSubItem.push_back(tagSubQuoteItem{kind == vexo::kSubQuoteTick ? 0 : 1, items, k, request, states});
      } else {
        kel_memory_release(items);
        kel_memory_release(states);
      }
    }
  }
  return 1;
}

int32_t vexoDataProcessor::Subscribe(int32_t first) {
  SubscribeHistoryData();
  if (IsReturn() != 0) return 0;

  struct Change {
    int32_t type;
    char* items;
    int32_t count;
  };
  std::vector<Change> changes;
  {
    vexo::CriticalSectionLock hold(m_csSubItem);
    if (first != 0) {
      // A signal left from an earlier phase must not end the coming wait.
      m_setPendingSubscribe.clear();
      ResetEvent(m_hSubscribeEvent);
    }
    for (auto group = m_vecSubItem.begin(); group != m_vecSubItem.end();) {
      tagCPlusSubscribeQuote* request = group->pRequest;
      if (request == nullptr) {
        ++group;
        continue;
      }
      // The change block is taken at the first change: most passes change nothing.
      char* block = nullptr;
      int32_t k = 0;
      const auto add_change = [&](const tagSubscribeItem& item) {
        if (block == nullptr) block = kel_memory_malloc(group->nCount * kItemSize + kItemBlockSpare);
        if (block == nullptr) return false;
        std::memcpy(block + k++ * kItemSize, &item, sizeof item);
        return true;
      };
      int32_t finished = 0;
      for (int32_t i = 0; i < group->nCount; ++i) {
        int32_t state = 0;
        std::memcpy(&state, group->pState + i * kStateSize, kStateSize);
        if (state == -1) {
          ++finished;
          continue;
        }
        tagSubscribeItem item;
        std::memcpy(&item, group->pItems + i * kItemSize, sizeof item);
        tagStockBaseIndex instrument;
        const std::string code(vexo::text_field(item.code));
        if (_dataQuote == nullptr || item.market >= vexo::kMarketCount ||
            _dataQuote->GetIndexAnsi(item.market, code.c_str(), instrument) != 1) {
          continue;
        }
        const int32_t market = item.market;
        const int32_t last = last_trade_date(market);
        const bool live = window_live(*request, market);
        if (state == 0 && request->nEndDate != 0 && request->nEndDate < last) {
          state = -1;
          ++finished;
        } else if (state == 0 && live) {
          item.operation = SUBSCRIBE_OP_ADD;
          if (!add_change(item)) continue;  // no memory: tried again on the next pass
          state = 1;
          if (first != 0) {
            m_setPendingSubscribe.insert(
                std::string(group->nType == 0 ? "tick_" : "minute_") +
                vexo::dataengine::instrument_name(instrument));
          }
        } else if (state == 1 && !live) {
          item.operation = SUBSCRIBE_OP_REMOVE;
          if (!add_change(item)) continue;
          state = 0;
        }
        std::memcpy(group->pState + i * kStateSize, &state, kStateSize);
      }
      if (k > 0) changes.push_back({group->nType, block, k});
      if (finished == group->nCount) {
        SendDataProcessorOver(request);
        kel_memory_release(group->pItems);
        kel_memory_release(group->pState);
        group = m_vecSubItem.erase(group);
        continue;
      }
      ++group;
    }
    m_nPendingSubscribe = static_cast<int32_t>(m_setPendingSubscribe.size());
  }

  for (Change& change : changes) {
    auto* items = reinterpret_cast<tagSubscribeItem*>(change.items);
    if (change.type == 0) {
      vexo_subscribeHQTick(items, change.count);
    } else {
      vexo_subscribeHQMinute(items, change.count);
    }
    kel_memory_release(change.items);
  }
  return 1;
}

void vexoDataProcessor::SubscribeHistoryData() {
  struct Fetch {
    std::string key;
    tagStockBaseIndex instrument;
  };
  std::vector<Fetch> fetches;
  std::set<const tagCPlusSubscribeQuote*> ended;
  const int32_t now = seconds_of(load_global(_vexoServerTime));

  {
    vexo::CriticalSectionLock hold(m_csSubItem);
    for (auto entry = m_mapDailySub.begin(); entry != m_mapDailySub.end();) {
      tagDailySubItem& sub = entry->second;
      const std::string& key = entry->first;
      const std::string name = key.substr(key.find('\0') + 1);
      tagStockBaseIndex instrument;
      if (sub.pRequest == nullptr || !vexo::dataengine::resolve_name(name, instrument) ||
          instrument.market() >= vexo::kMarketCount) {
        ++entry;
        continue;
      }
      const int32_t market = instrument.market();
      const int32_t last = last_trade_date(market);
      if (sub.pRequest->nEndDate != 0 && sub.pRequest->nEndDate < last) {
        if (ended.insert(sub.pRequest).second) SendDataProcessorOver(sub.pRequest);
        entry = m_mapDailySub.erase(entry);
        continue;
      }
      const int32_t close = _marketSessionBounds[market][1];
      if (sub.nDate < last) {
        sub.nDate = last;
        sub.nTime = close;
        sub.bDone = 0;
      }
      if (sub.bDone == 0 && load_global(_vexoMarketTradeTime[market]) >= close &&
          now > seconds_of(sub.nTime) + kMarginSeconds) {
        sub.nTime = load_global(_vexoServerTime);
        fetches.push_back({key, instrument});
      }
      ++entry;
    }
  }

  // The requests read the daily file: outside the lock the live intake takes.
  for (Fetch& fetch : fetches) {
    if (vexoReqHistoryData(&fetch.instrument, cmd_historydata_processor, m_hWnd) != 0) continue;
    // The file already holds the last trade date: nothing was asked, nothing more to fetch.
    {
      vexo::CriticalSectionLock hold(m_csSubItem);
      const auto entry = m_mapDailySub.find(fetch.key);
      if (entry != m_mapDailySub.end()) entry->second.bDone = 1;
    }
  }
}

bool vexoDataProcessor::CancelSubQuoteItem() {
  vexo::CriticalSectionLock hold(m_csSubItem);
  m_mapDailySub.clear();
  m_setPendingSubscribe.clear();
  m_nPendingSubscribe = 0;
  const bool had_groups = !m_vecSubItem.empty();
  for (tagSubQuoteItem& group : m_vecSubItem) {
    auto* items = reinterpret_cast<tagSubscribeItem*>(group.pItems);
    for (int32_t i = 0; i < group.nCount; ++i) {
      const uint8_t remove = SUBSCRIBE_OP_REMOVE;
      std::memcpy(group.pItems + i * kItemSize + offsetof(tagSubscribeItem, operation), &remove, 1);
    }
    if (group.nType == 0) {
      vexo_subscribeHQTick(items, group.nCount);
    } else {
      vexo_subscribeHQMinute(items, group.nCount);
    }
  }
  ClearSubQuoteItemVector(m_vecSubItem);
  // Work blocks of longer minute bars go with the subscriptions.
  for (auto& entry : m_mapMinuteBuild) kel_memory_release(entry.second.pBlock);
  m_mapMinuteBuild.clear();
  return had_groups;
}
