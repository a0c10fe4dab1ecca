// The data processor's publish thread: takes the publish queue's elements in order, converts
// each into the consumer's record and calls the callback; gathers minute bars into one batch per
// minute, holds the standard symbol's record back so that it closes the step, paces the standard
// symbol's history records, and tells the consumer window when the queue runs empty in the live
// phase (WM_VEXO_PUBLISH_DONE) or a minute came incomplete (WM_VEXO_MINUTE_DATA_LOST).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/mathbase/market_session.h"
#include "base/mathbase/minute_buckets.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/data_processor_names.h"
#include "data/dataengine/quote_cache_file.h"
#include "platform/kernel/thread_lease.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"

namespace {

// The request name and code of a converted minute record in a pool block.
std::pair<std::string, std::string> minute_identity(const char* block) {
  tagAnsCPlusSubQuoteMinute record;
  std::memcpy(&record, block, sizeof(record));
  return {std::string(vexo::text_field(record.szName)), std::string(vexo::text_field(record.szCode))};
}

bool same_minute(int32_t date_a, int32_t kind_a, int32_t time_a, int32_t date_b, int32_t kind_b,
                 int32_t time_b) {
  return date_a == date_b && kind_a == kind_b && time_a / 1000 == time_b / 1000;
}

// The producer wrote the next element's raw record on another core: its cache lines are asked
// for while the current element is converted, instead of when the next one is.
void prefetch_raw_record(const char* raw) {
  if (raw == nullptr) return;
  constexpr size_t kCacheLine = 64;
  for (size_t at = 0; at < sizeof(tagMARKETDATABase); at += kCacheLine) __builtin_prefetch(raw + at);
}

uint32_t update_bit(int32_t result) { return result == 2 ? vexo::kSubQuoteUpdateBit : 0; }

// A record's block after its call, when the stop abandoned the thread inside the call: the
// processor may be gone (so no member of it is called), and the block goes straight back to the
// pool.
void give_back_abandoned(char*& block) { vexo_memory_release(block); }

}  // namespace

DWORD WINAPI vexoDataProcessor::_ThreadForPublishSubQuote(void* processor) {
  if (processor == nullptr) return static_cast<DWORD>(-1);
  return static_cast<DWORD>(static_cast<vexoDataProcessor*>(processor)->HandlePublishSubQuote());
}

int32_t vexoDataProcessor::HandlePublishSubQuote() {
  BecomePublisher(true);
  const int32_t outcome = PublishLoop();
  // An abandoned thread touches nothing of the processor, its spare blocks included.
  if (outcome == kPublishAbandoned) return -1;
  BecomePublisher(false);
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    HandOverSpareBlocksLocked();
  }
  if (outcome == kPublishEnded) {
    SetEvent(m_hIdleEvent);  // a pause waiting for this thread need not wait any longer
    return -1;
  }
  return 1;
}

int32_t vexoDataProcessor::PublishLoop() {
  // Stop, a change of state (pause, restart, the live phase), or elements to take.
  const HANDLE wake[] = {m_hStopPublish, m_hPublishWake, m_hDataReady};
  for (;;) {
    if (m_bStopping.load() != 0) return kPublishGoOn;
    // The run gate is reset only while suspended.
    if (m_bSuspended.load() != 0) WaitForSingleObject(m_hRunGate, INFINITE);
    if (m_bPaused.load() != 0 || m_bPauseRequest.load() != 0) {
      {
        vexo::CriticalSectionLock hold(m_csQueue);
        HandOverSpareBlocksLocked();
      }
      m_bPublishIdle = 1;
      SetEvent(m_hIdleEvent);
      WaitForMultipleObjects(2, wake, FALSE, INFINITE);
      continue;
    }
    ans_sub_quote_data element;
    ElementInfo info;
    const Taken taken = TakeElement(element, info);
    if (taken == Taken::kEmpty) {
      WaitForMultipleObjects(3, wake, FALSE, INFINITE);
      continue;
    }
    if (taken == Taken::kDropped) continue;
    const int32_t outcome = PublishElement(element, info);
    if (outcome != kPublishGoOn) return outcome;
  }
}

vexoDataProcessor::Taken vexoDataProcessor::TakeElement(ans_sub_quote_data& element, ElementInfo& info) {
  bool drained = false;
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    HandOverSpareBlocksLocked();
    const bool empty = m_queuePublish.empty();
    // Set while elements wait: producers set it when they fill an empty queue.
    if (empty) ResetEvent(m_hDataReady);
    const int32_t all_published = empty && m_bLivePhase.load() != 0 ? 1 : 0;
    if (m_bAllPublished.exchange(all_published) == 0 && all_published != 0 && m_hWnd != nullptr) {
      PostMessageW(m_hWnd, WM_VEXO_PUBLISH_DONE, 1, 0);
    }
    if (empty) return Taken::kEmpty;
    element = m_queuePublish.front();
    m_queuePublish.pop();
    drained = m_queuePublish.empty();
    if (!drained) prefetch_raw_record(m_queuePublish.front().pData);
    if (m_bProducerWaiting && static_cast<int64_t>(m_queuePublish.size()) <= m_nLowWater) {
      m_bProducerWaiting = false;
      SetEvent(m_hQueueRoom);
    }
  }

  info.known = KnownRequestName(vexo::text_field(element.szName));
  if (!info.known) {
    ReleaseElementData(element);
    return Taken::kDropped;
  }
  info.stdSymbol = m_publishSettings.stdSymbol;
  info.stdFrequency = m_publishSettings.stdFrequency;
  info.delay = m_publishSettings.delay;
  const int32_t f = info.stdFrequency;
  const auto kind = static_cast<uint32_t>(element.nType);
  const bool kind_matches = (kind == vexo::kSubQuoteTick && f == 0) ||
                            (kind == vexo::kSubQuoteMinute && f >= 1 && f <= 99) ||
                            (kind == vexo::kSubQuoteDaily && f == 100);
  info.standard = kind_matches && !info.stdSymbol.empty() &&
                  vexo::text_field(element.szCode) == info.stdSymbol;
  info.last = element.bOver != 0 || info.standard || (drained && m_bLivePhase.load() != 0) ? 1 : 0;
  return Taken::kTaken;
}

bool vexoDataProcessor::KnownRequestName(std::string_view name) {
  PublishSettings& settings = m_publishSettings;
  const uint32_t version = m_nRequestVersion.load();
  if (!settings.valid || settings.version != version) {
    vexo::CriticalSectionLock hold(m_csRequest);
    settings.version = m_nRequestVersion.load();
    settings.valid = true;
    settings.names.clear();
    for (const auto& entry : m_mapRequestByName) settings.names.push_back(entry.first);
    settings.stdSymbol.assign(vexo::text_field(m_szStdSymbol));
    settings.stdFrequency = m_nStdFrequency;
    settings.delay = m_nStdDelay;
    settings.lastName.clear();
    settings.lastKnown = std::binary_search(settings.names.begin(), settings.names.end(),
                                            settings.lastName);
  }
  // Elements come in runs of one request: the last answer is reused.
  if (name != settings.lastName) {
    settings.lastName.assign(name);
    settings.lastKnown = std::binary_search(settings.names.begin(), settings.names.end(),
                                            settings.lastName);
  }
  return settings.lastKnown;
}

int32_t vexoDataProcessor::Deliver(uint32_t code, char* record, int32_t last) {
  const SubQuoteCallbackFcn callback = m_pfnCallback.load();
  if (callback == nullptr) return kPublishGoOn;
  void* const context = m_pContext;
  int32_t answer = 0;
  // The consumer's code may hold this thread for as long as it likes: the stop does not wait
  // for it, and abandons the thread if it has to go on without it.
  const bool kept = vexo::ThreadLease::outside(
      [&] { answer = callback(context, code, reinterpret_cast<intptr_t>(record), last); });
  if (!kept) return kPublishAbandoned;
  return answer == -2 ? kPublishEnded : kPublishGoOn;
}

// The standard symbol's history records go out at most one per `delay` ms, measured on the
// monotonic clock from the previous one; the first of a run is not delayed.
void vexoDataProcessor::Pace(int32_t delay) {
  const int64_t previous = m_nLastPublishCycles.load();
  if (previous != -1) {
    const int64_t elapsed = static_cast<int64_t>(GetTickCount64()) - previous;
    // Waiting on the stop event lets a stop cut a long delay short.
    if (delay > elapsed) WaitForSingleObject(m_hStopPublish, static_cast<DWORD>(delay - elapsed));
  }
  m_nLastPublishCycles = static_cast<int64_t>(GetTickCount64());
}

int32_t vexoDataProcessor::PublishElement(ans_sub_quote_data& element, const ElementInfo& info) {
  switch (element.nType) {
    case vexo::kSubQuoteTick:
    case vexo::kSubQuoteDaily: {
      // One record at a time is called back: it is converted into the thread's own buffer.
      const bool tick = element.nType == vexo::kSubQuoteTick;
      char* record = m_publishRecord;
      const bool paced = element.bOver == 0 && info.standard && info.delay > 0;
      const int32_t result =
          tick ? ConvertQuoteData(element, reinterpret_cast<tagAnsCPlusSubQuoteTick*>(record))
               : ConvertQuoteData(element, reinterpret_cast<tagAnsCPlusSubQuoteDaily*>(record));
      if (result == 0) return kPublishGoOn;
      if (paced) Pace(info.delay);
      return Deliver(static_cast<uint32_t>(element.nType) | update_bit(result), record, info.last);
    }
    case vexo::kSubQuoteMinute:
      return PublishMinute(element, info);
    default:
      ReleaseElementData(element);
      return kPublishGoOn;
  }
}

// --- The minute batch ------------------------------------------------------------------------

int32_t vexoDataProcessor::PublishMinute(ans_sub_quote_data& element, const ElementInfo& info) {
  const bool paced = element.bOver == 0 && info.standard && info.delay > 0;
  char* block = kel_memory_malloc(vexo::kMinuteRecordBlock);
  if (block == nullptr) {
    ReleaseElementData(element);
    return kPublishGoOn;
  }
  const int32_t result =
      ConvertQuoteData(element, reinterpret_cast<tagAnsCPlusSubQuoteMinute*>(block));
  if (result == 0) {
    kel_memory_release(block);
    return kPublishGoOn;
  }
  tagAnsCPlusSubQuoteMinute record;
  std::memcpy(&record, block, sizeof(record));
  const int32_t date = record.nDate;
  const int32_t day_kind = record.nDayKind;
  const int32_t time = record.nTime;

  if (date == 0 && day_kind == 0 && time == 0 && record.szCode[0] == 0) {
    // An end marker: what is collected goes out first, then the marker alone.
    int32_t outcome = kPublishGoOn;
    if (!m_vecCurMinute.empty()) outcome = CloseMinuteBatchIncomplete(info);
    if (outcome == kPublishGoOn) {
      outcome = Deliver(vexo::kSubQuoteMinute | update_bit(result), block, info.last);
    }
    if (outcome == kPublishAbandoned) {
      give_back_abandoned(block);
      return outcome;
    }
    kel_memory_release(block);
    return outcome;
  }
  if (paced) Pace(info.delay);

  if (!same_minute(date, day_kind, time, m_nCurMinuteDate, m_nCurMinuteDayKind, m_nCurMinuteTime)) {
    if (!m_vecCurMinute.empty()) {
      const int32_t outcome = CloseMinuteBatchIncomplete(info);
      if (outcome == kPublishAbandoned) {
        give_back_abandoned(block);
        return outcome;
      }
      if (outcome != kPublishGoOn) {
        kel_memory_release(block);
        return outcome;
      }
    }
    StartMinuteBatch(date, day_kind, time);
  } else if (m_bCurMinuteDelivered) {
    // A late bar of a minute that already went out: delivered on its own.
    const bool standard = info.stdFrequency >= 1 && info.stdFrequency <= 99 &&
                          !info.stdSymbol.empty() && info.stdSymbol == vexo::text_field(record.szCode);
    const int32_t outcome =
        Deliver(vexo::kSubQuoteMinute | update_bit(result), block, standard ? 1 : 0);
    if (outcome == kPublishAbandoned) {
      give_back_abandoned(block);
      return outcome;
    }
    kel_memory_release(block);
    return outcome;
  }

  m_vecCurMinute.push_back({block, result});
  const auto identity = minute_identity(block);
  for (std::size_t i = 0; i < m_vecCurMinuteWanted.size(); ++i) {
    if (m_vecCurMinuteCame[i] == 0 && m_vecCurMinuteWanted[i] == identity) {
      m_vecCurMinuteCame[i] = 1;
      ++m_nCurMinuteCame;
      break;
    }
  }
  if (m_nCurMinuteExpected > 0 && m_nCurMinuteCame == m_nCurMinuteExpected) {
    return DeliverMinuteBatch(info);
  }
  return kPublishGoOn;
}

void vexoDataProcessor::StartMinuteBatch(int32_t date, int32_t dayKind, int32_t time) {
  m_nCurMinuteDate = date;
  m_nCurMinuteDayKind = dayKind;
  m_nCurMinuteTime = time;
  CollectMinuteWanted(date, dayKind, time, m_vecCurMinuteWanted);
  m_nCurMinuteExpected = static_cast<int32_t>(m_vecCurMinuteWanted.size());
  m_vecCurMinuteCame.assign(m_vecCurMinuteWanted.size(), 0);
  m_nCurMinuteCame = 0;
  m_bCurMinuteDelivered = false;
}

int32_t vexoDataProcessor::DeliverMinuteBatch(const ElementInfo& info) {
  // The batch leaves the processor before the first call: a thread abandoned inside a call
  // gives the rest back without reading the processor.
  std::vector<tagCurMinuteRecord> batch;
  batch.swap(m_vecCurMinute);
  m_nCurMinuteExpected = 0;
  m_vecCurMinuteCame.assign(m_vecCurMinuteCame.size(), 0);
  m_nCurMinuteCame = 0;
  m_bCurMinuteDelivered = true;

  // The standard symbol's bar (minute frequencies only) is held back and closes the step.
  std::ptrdiff_t held = -1;
  if (info.stdFrequency >= 1 && info.stdFrequency <= 99 && !info.stdSymbol.empty()) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (minute_identity(batch[i].pBlock).second == info.stdSymbol) {
        held = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
  }
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) != held) order.push_back(i);
  }
  if (held >= 0) order.push_back(static_cast<std::size_t>(held));

  int32_t outcome = kPublishGoOn;
  for (std::size_t k = 0; k < order.size(); ++k) {
    tagCurMinuteRecord& item = batch[order[k]];
    // After a -2 the rest of the batch is given back undelivered.
    if (outcome == kPublishGoOn) {
      const int32_t last = held >= 0 && k + 1 == order.size() ? 1 : 0;
      outcome = Deliver(vexo::kSubQuoteMinute | update_bit(item.nResult), item.pBlock, last);
    }
    if (outcome == kPublishAbandoned) {
      give_back_abandoned(item.pBlock);
    } else {
      kel_memory_release(item.pBlock);
    }
  }
  return outcome;
}

int32_t vexoDataProcessor::CloseMinuteBatchIncomplete(const ElementInfo& info) {
  // The bars that came are delivered; the codes that did not are reported.
  std::vector<char*> blocks;
  for (const tagCurMinuteRecord& item : m_vecCurMinute) blocks.push_back(item.pBlock);
  const int32_t date = m_nCurMinuteDate;
  const int32_t minute = m_nCurMinuteTime / 1000 * 100;
  const HWND window = m_hWnd;
  std::vector<char> list(static_cast<std::size_t>(kLostListBytes));
  const int32_t missing = GetLoseMinuteQuoteDataSymbol(m_nCurMinuteDate, m_nCurMinuteDayKind,
                                                       m_nCurMinuteTime, blocks, list.data(),
                                                       kLostListBytes);
  // From here on only locals: a thread abandoned inside the batch's calls still reports.
  const int32_t outcome = DeliverMinuteBatch(info);
  if (missing == 0) return outcome;
  std::u16string codes =
      vexo::gbk_to_u16(std::string_view(list.data(), strnlen(list.data(), list.size())),
                       vexo::OnInvalid::replace)
          .value_or(std::u16string());
  if (codes.size() > static_cast<std::size_t>(kLostTextChars)) codes.resize(kLostTextChars);
  const std::u16string text = vexo::format(u"分钟数据丢失，时间点为：%d,%d，代码个数为%d，代码为：%s",
                                           date, minute, missing, codes.c_str());
  // The text goes to the window in a pool block that the receiver releases; it is not one of
  // the processor's counted blocks.
  const auto bytes = static_cast<int32_t>((text.size() + 1) * sizeof(char16_t));
  void* notice = vexo_memory_malloc(bytes, nullptr);
  if (notice != nullptr) {
    std::memcpy(notice, text.c_str(), static_cast<std::size_t>(bytes));
    if (window == nullptr || !PostMessageW(window, WM_VEXO_MINUTE_DATA_LOST,
                                           reinterpret_cast<WPARAM>(notice),
                                           static_cast<LPARAM>(date))) {
      vexo_memory_release(notice);
    }
  }
  return outcome;
}

void vexoDataProcessor::ClearCurPublishQuoteMinute() {
  for (tagCurMinuteRecord& item : m_vecCurMinute) kel_memory_release(item.pBlock);
  m_vecCurMinute.clear();
  m_nCurMinuteExpected = 0;
  m_vecCurMinuteCame.assign(m_vecCurMinuteCame.size(), 0);
  m_nCurMinuteCame = 0;
}

// --- Codes expected at a minute --------------------------------------------------------------

void vexoDataProcessor::CollectMinuteWanted(int32_t date, int32_t dayKind, int32_t time,
                                            std::vector<std::pair<std::string, std::string>>& wanted) {
  wanted.clear();
  const int32_t t = time / 1000 * 100;  // the minute as HHMM00
  vexo::CriticalSectionLock hold(m_csRequest);
  for (const tagCPlusSubscribeQuote* request : m_vecWorkRequest) {
    if (request == nullptr || request->nFrequency < 1 || request->nFrequency > 99) continue;
    const std::string request_name(vexo::text_field(request->szName));
    for (const std::string& name : vexo::dataengine::split_names(request->szCodes)) {
      tagStockBaseIndex instrument;
      if (!vexo::dataengine::resolve_name(name, instrument)) continue;
      const int32_t m = instrument.market();
      if (m >= vexo::kMarketCount) continue;
      const int32_t end_date = request->nEndDate != 0
                                   ? request->nEndDate
                                   : (_dataQuote != nullptr ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(m)) : 0);
      int32_t begin_kind = request->nBeginDayKind;
      int32_t begin_time = request->nBeginTime;
      int32_t end_kind = request->nEndDayKind;
      int32_t end_time = request->nEndTime;
      if (request->nRangeMode == 1 && request->nBeginDate != end_date) {
        if (date == request->nBeginDate) {
          end_kind = end_time = 0;
        } else if (date == end_date) {
          begin_kind = begin_time = 0;
        } else {
          begin_kind = begin_time = end_kind = end_time = 0;
        }
      }
      const int32_t first = _marketSessionBounds[m][0];
      const int32_t last = _marketSessionBounds[m][1];
      if (begin_kind == 0) begin_kind = _marketSessionDayOffset[m][0];
      if (end_kind == 0) end_kind = _marketSessionDayOffset[m][1];
      if (begin_time == 0) begin_time = first;
      if (end_time == 0) end_time = last;
      if (first <= last ? begin_time < first : (begin_time > last && begin_time < first)) {
        begin_time = first;
      }
      // Inside the window: from (begin day kind, begin time) to (end day kind, end time).
      const bool after_begin = dayKind > begin_kind || (dayKind == begin_kind && t >= begin_time);
      const bool before_end = dayKind < end_kind || (dayKind == end_kind && t <= end_time);
      if (date < request->nBeginDate || date > end_date || !after_begin || !before_end) continue;
      const std::string code(vexo::text_field(instrument.code));
      if (!check_valid_tradedate_from_stock(m, code.c_str(), date)) continue;
      if (!check_valid_tradetime_from_market(static_cast<unsigned>(m), t * 10)) continue;
      if (!check_valid_tradetime_from_market_frequency(m, request->nFrequency, t / 100)) continue;
      wanted.emplace_back(request_name, vexo::dataengine::instrument_name(instrument));
    }
  }
}

int32_t vexoDataProcessor::GetCurMinuteQuoteDataCount(int32_t date, int32_t dayKind, int32_t time) {
  std::vector<std::pair<std::string, std::string>> wanted;
  CollectMinuteWanted(date, dayKind, time, wanted);
  return static_cast<int32_t>(wanted.size());
}

int32_t vexoDataProcessor::GetLoseMinuteQuoteDataSymbol(int32_t date, int32_t dayKind, int32_t time,
                                                        const std::vector<char*>& batch, char* out,
                                                        int32_t size) {
  if (out == nullptr || size <= 0 || batch.empty()) return 0;
  std::memset(out, 0, static_cast<std::size_t>(size));
  std::vector<std::pair<std::string, std::string>> present;
  for (const char* block : batch) present.push_back(minute_identity(block));
  std::vector<std::pair<std::string, std::string>> wanted;
  CollectMinuteWanted(date, dayKind, time, wanted);
  int32_t missing = 0;
  std::size_t used = 0;
  for (const auto& pair : wanted) {
    const auto found = std::find(present.begin(), present.end(), pair);
    if (found != present.end()) {
      present.erase(found);  // each bar answers for one expected code
      continue;
    }
    ++missing;
    const std::size_t extra = pair.second.size() + (used == 0 ? 0 : 1);
    if (used + extra > static_cast<std::size_t>(size) - 1) continue;  // left out of the text
    if (used != 0) out[used++] = ',';
    std::memcpy(out + used, pair.second.data(), pair.second.size());
    used += pair.second.size();
  }
  return missing;
}

bool vexoDataProcessor::check_valid_tradetime_from_market_frequency(int32_t market, int32_t frequency,
                                                                    int32_t hhmm) {
  if (frequency < 1 || frequency >= 100 || frequency == 1) return true;
  constexpr int32_t kPeriods[] = {3, 5, 10, 15, 30, 60};
  if (std::find(std::begin(kPeriods), std::end(kPeriods), frequency) == std::end(kPeriods)) return false;
  if (market < 0 || market > 8) return false;
  const int group = vexo::mathbase::minute_group_of_market(static_cast<uint32_t>(market));
  const vexo::mathbase::MinuteBucketTable* table =
      vexo::mathbase::minute_bucket_table(group, static_cast<uint32_t>(frequency));
  if (table == nullptr) return false;
  const bool overnight = group == vexo::mathbase::kGroupSy || group == vexo::mathbase::kGroupSg ||
                         group == vexo::mathbase::kGroupTg;
  for (int32_t i = 0; i < table->count; ++i) {
    const vexo::mathbase::MinuteBucket& bucket = table->buckets[i];
    if (hhmm == bucket.end) return true;
    if (!overnight && hhmm < bucket.start) return false;
  }
  return false;
}

bool vexoDataProcessor::check_valid_tradedate_from_stock(int32_t market, const char* code, int32_t date) {
  int32_t listed = 0;
  // Without a master code (futures have none) the instrument counts as existing.
  if (!vexoGetOpenDateByStock(market, code, listed)) return true;
  return date >= listed;
}
