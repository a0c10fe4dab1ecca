// Live intake: pushed ticks and minute bars, read back from the quote store's rings by slot,
// checked against the request that wants their code and queued for the publish thread or
// converted at once into the caller's record.
//
// The intake runs on the consumer's thread while the request thread changes the requests'
// subscriptions: the request is looked up and copied under m_csRequest, the minute work blocks
// are used under m_csSubItem (the lock the request thread holds when it changes them), and the
// push takes m_csQueue. No two of these are held at once.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/mathbase/market_session.h"
#include "base/mathbase/minute_convert.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/data_processor_names.h"
#include "data/dataengine/quote_cache_file.h"
#include "shared/market_records.h"
#include "shared/record_io.h"

namespace {

// The request's window for a market, as (day kind, stamp in tenths) pairs. A zero takes the
// market's default; a begin time outside the market's trading day moves to its first time.
struct LiveWindow {
  int32_t begin_kind, begin_time, end_kind, end_time;  // times HHMMSS
};

LiveWindow window_for(int32_t market, int32_t begin_kind, int32_t begin_time, int32_t end_kind,
                      int32_t end_time) {
  const int32_t first = _marketSessionBounds[market][0];
  const int32_t last = _marketSessionBounds[market][1];
  LiveWindow w{begin_kind, begin_time, end_kind, end_time};
  if (w.begin_kind == 0) w.begin_kind = _marketSessionDayOffset[market][0];
  if (w.end_kind == 0) w.end_kind = _marketSessionDayOffset[market][1];
  if (w.begin_time == 0) w.begin_time = first;
  if (w.end_time == 0) w.end_time = last;
  if (first <= last ? w.begin_time < first : (w.begin_time > last && w.begin_time < first)) {
    w.begin_time = first;
  }
  return w;
}

bool outside(const LiveWindow& w, int32_t begin_stamp, int32_t end_stamp, int32_t day_kind,
             int32_t stamp) {
  return day_kind < w.begin_kind || day_kind > w.end_kind ||
         (day_kind == w.begin_kind && stamp < begin_stamp) ||
         (day_kind == w.end_kind && stamp > end_stamp);
}

// A minute bound cut to its minute and extended to the minute's last tenth.
int32_t minute_end_stamp(int32_t hhmmss) {
  return himmssms_to_timestamp((hhmmss / 100 * 100 + 59) * 10 + 9);
}

}  // namespace

bool vexoDataProcessor::Check_Valid_TradeTime(int32_t hhmmsst) {
  if (m_bCheckValidTradeTime.load() == 0) return true;
  std::vector<uint32_t> markets;
  {
    vexo::CriticalSectionLock hold(m_csRequest);
    markets.assign(m_vecMarket.begin(), m_vecMarket.end());
  }
  return check_valid_tradetime_from_vector(markets, hhmmsst);
}

std::vector<vexoDataProcessor::LiveRequest> vexoDataProcessor::FindLiveRequests(
    const std::string& key) {
  std::vector<LiveRequest> found;
  vexo::CriticalSectionLock hold(m_csRequest);
  const auto it = m_mapRequestByCode.find(key);
  if (it != m_mapRequestByCode.end()) {
    for (const tagCPlusSubscribeQuote* r : it->second) {
      if (r == nullptr) continue;
      LiveRequest out;
      std::memcpy(out.szName, r->szName, sizeof(out.szName));
      out.nFrequency = r->nFrequency;
      out.nRangeMode = r->nRangeMode;
      out.nBeginDayKind = r->nBeginDayKind;
      out.nBeginTime = r->nBeginTime;
      out.nEndDayKind = r->nEndDayKind;
      out.nEndTime = r->nEndTime;
      out.nBeginDate = r->nBeginDate;
      out.nEndDate = r->nEndDate;
      std::memcpy(&out.condition, &r->condition, sizeof(out.condition));
      found.push_back(out);
    }
  }
  return found;
}

template <class Record>
int32_t vexoDataProcessor::DeliverLive(int32_t type, const void* raw, int32_t size, const char* code,
                                       const char* requestName, Record* out) {
  ans_sub_quote_data element{};
  element.nType = type;
  element.pData = kel_memory_malloc(size);
  if (element.pData == nullptr) return -1;
  std::memcpy(element.pData, raw, static_cast<size_t>(size));
  std::memcpy(element.szCode, code, sizeof(element.szCode));
  std::memcpy(element.szName, requestName, sizeof(element.szName));
  element.bOver = 1;
  if (out != nullptr) return ConvertQuoteData(element, out);
  // With no queue designated the record has nowhere to go: PushLiveElement gives it back.
  PushLiveElement(element);
  return 1;
}
// The daily answers (today_replies.cpp) deliver through the same path.
template int32_t vexoDataProcessor::DeliverLive<tagAnsCPlusSubQuoteDaily>(
    int32_t, const void*, int32_t, const char*, const char*, tagAnsCPlusSubQuoteDaily*);

int32_t vexoDataProcessor::AnalyzeQuoteData(uint32_t, int32_t slot, tagAnsCPlusSubQuoteTick* out) {
  if (slot == 0) return 1;
  if (_dataQuote == nullptr || slot < 0) return 0;
  tagItemIndex2 item{};
  if (!_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(slot), item)) return 0;
  const auto market = static_cast<int32_t>(item.market());
  if (market >= vexo::kMarketCount) return 0;
  tagStockBaseIndex instrument;
  if (_dataQuote->GetStockByIndex(market, static_cast<int32_t>(item.position()), instrument) == -1) {
    return 0;
  }
  tagMARKETDATABase raw;
  if (!_dataQuote->getMktSnapshotFromCache(item, raw)) return 0;
  if (!Check_Valid_TradeTime(timestamp_to_himmssms(raw.time))) return 0;

  const std::string code = vexo::dataengine::instrument_name(instrument);
  if (code.empty()) return 0;
  char name[sizeof(ans_sub_quote_data::szCode)] = {};
  std::memcpy(name, code.data(), std::min(code.size(), sizeof(name) - 1));

  // Each request that lists the code gets the tick when it passes that request's filter and
  // window; with `out` the first one that takes it decides.
  int32_t result = 0;
  for (LiveRequest& request : FindLiveRequests("tick_" + code)) {
    if (!request.TakesDate(raw.trade_date)) continue;
    if (vexoFilterCondition(&request.condition, &raw, name) != 0) continue;
    if (request.nRangeMode == 0) {
      const LiveWindow w = window_for(market, request.nBeginDayKind, request.nBeginTime,
                                      request.nEndDayKind, request.nEndTime);
      if (outside(w, himmss_to_timestamp(w.begin_time) * 10,
                  himmss_to_timestamp(w.end_time) * 10, raw.day_kind, raw.time)) {
        continue;
      }
    }
    const int32_t delivered =
        DeliverLive(0, &raw, static_cast<int32_t>(sizeof(raw)), name, request.szName, out);
    if (delivered < 0) return result;
    result = delivered;
    if (out != nullptr) return result;
  }
  return result;
}

int32_t vexoDataProcessor::AnalyzeQuoteData(uint32_t, int32_t slot, tagAnsCPlusSubQuoteMinute* out) {
  if (slot == 0) return 1;
  if (_dataQuote == nullptr || slot < 0) return 0;
  tagItemIndex2 item{};
  if (!_dataQuote->getMinItemPointerByIndex(static_cast<uint32_t>(slot), item)) return 0;
  const auto market = static_cast<int32_t>(item.market());
  if (market >= vexo::kMarketCount) return 0;
  tagStockBaseIndex instrument;
  if (_dataQuote->GetStockByIndex(market, static_cast<int32_t>(item.position()), instrument) == -1) {
    return 0;
  }
  tagMinuteDataBase bar;
  if (!_dataQuote->getMinSnapshotFromCache(item, bar)) return 0;
  if (!Check_Valid_TradeTime(timestamp_to_himmssms(bar.time) / 1000 * 1000)) return 0;

  const std::string code = vexo::dataengine::instrument_name(instrument);
  if (code.empty()) return 0;
  char name[sizeof(ans_sub_quote_data::szCode)] = {};
  std::memcpy(name, code.data(), std::min(code.size(), sizeof(name) - 1));

  int32_t result = 0;
  for (LiveRequest& request : FindLiveRequests("minute_" + code)) {
    if (!request.TakesDate(bar.trade_date)) continue;
    tagMinuteDataBase built = bar;
    // A longer period is built from the one-minute bars in the request's work block for the
    // code; only a bar that closes its bucket goes on.
    if (request.nFrequency > 1) {
      bool closed = true;
      {
        vexo::CriticalSectionLock hold(m_csSubItem);
        const auto it = m_mapMinuteBuild.find(RequestCodeKey(request.szName, code));
        if (it != m_mapMinuteBuild.end() && it->second.pBlock != nullptr) {
          char* block = it->second.pBlock;
          uint32_t count = 0;
          bool first = it->second.bFirst != 0;
          const int done = convert_minute_frequency(
              static_cast<uint32_t>(market), static_cast<uint32_t>(request.nFrequency), &built, 1,
              reinterpret_cast<tagMinuteDataBase*>(block), 1, &count, &first, true);
          it->second.bFirst = first ? 1 : 0;
          closed = done == 1;
          if (closed) {
            std::memcpy(&built, block, sizeof(built));
            std::memset(block, 0, kMinuteBuildBytes);
          }
        }
      }
      if (!closed) continue;
    }
    if (vexoFilterCondition(&request.condition, &built, name) != 0) continue;
    if (request.nRangeMode == 0) {
      const LiveWindow w = window_for(market, request.nBeginDayKind, request.nBeginTime,
                                      request.nEndDayKind, request.nEndTime);
      if (outside(w, minute_end_stamp(w.begin_time), minute_end_stamp(w.end_time), built.day_kind,
                  built.time)) {
        continue;
      }
    }
    const int32_t delivered =
        DeliverLive(1, &built, static_cast<int32_t>(sizeof(built)), name, request.szName, out);
    if (delivered < 0) return result;
    result = delivered;
    if (out != nullptr) return result;
  }
  return result;
}
