// Today's data of the data processor: the request thread asks the server for each code's ticks,
// minute bars or daily bars of the last trade date and waits for the reply; the consumer's thread
// passes the link's answers to RecvRequestQuote, which joins the parts of a reply and hands the
// joined reply to the request thread. The request thread writes it into the bar files
// (StoreReadyReplies), so the consumer's window never waits on a file rewrite. Subscription
// answers and pushes go to the live intake.
//
// The accumulations (m_pTickReply, m_pDailyReply) belong to the consumer's thread; joined replies
// wait in m_vecReadyReply under m_csQueue.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_readers.h"
#include "data/dataengine/bar_requests.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/data_processor_names.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/kernel/thread_lease.h"
#include "platform/window/messagebox.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace {

// The most bytes one joined reply may reach (a day of ticks of the busiest market is far less).
constexpr int64_t kMaxJoinedReply = 64 << 20;

void release_answer(intptr_t buffer) {
  void* block = reinterpret_cast<void*>(buffer);
  if (block != nullptr) vexoSocketAnswerRelease(block);
}

}  // namespace

// --- Today requests (request thread) -----------------------------------------------------------

int32_t vexoDataProcessor::RequestTodayData(const std::string& name, int32_t frequency) {
  tagStockBaseIndex instrument;
  if (!vexo::dataengine::resolve_name(name, instrument)) return -1;
  const uint32_t command = frequency == 0     ? cmd_marketdata_processor
                           : frequency == 100 ? cmd_historydata_processor
                                              : cmd_minutedata_processor;
  beginStatisticCommandRuntime(m_hWnd, command);
  // Replies already stored, or a signal left by a late one, must not end this wait.
  StoreReadyReplies();
  ResetEvent(m_hReplyEvent);
  int sent = 0;
  if (frequency == 0) {
    sent = vexoReqTodayMarketData(&instrument, command, m_hWnd);
  } else if (frequency == 100) {
    sent = vexoReqHistoryData(&instrument, command, m_hWnd);
  } else {
    sent = vexoReqTodayMinuteData(&instrument, command, m_hWnd);
  }
  // Nothing was asked (the files are up to date): no answer will come.
  if (sent == 0) SetEvent(m_hReplyEvent);
  const DWORD waited = WaitForSingleObject(m_hReplyEvent, kReplyWaitMs);
  StoreReadyReplies();
  if (waited == WAIT_TIMEOUT) {
    write_log(u"data processor: no reply to the today request of %s",
              vexo::utf8_to_u16(name).value_or(u"?").c_str());
    // A stop does not wait for the user; the caller asks ThreadLease::abandoned_here() first.
    vexo::ThreadLease::outside([] { MessageBoxW(nullptr, u"请求今天数据等待超时！", u"提示", MB_OK); });
  }
  return 1;
}

int32_t vexoDataProcessor::RequestTodayData(const std::vector<tagCPlusSubscribeQuote*>& requests) {
  for (const tagCPlusSubscribeQuote* request : requests) {
    if (request == nullptr) return -1;
    for (const std::string& name : vexo::dataengine::split_names(request->szCodes)) {
      if (IsReturn() != 0) return 0;
      RequestTodayData(name, request->nFrequency);
      if (vexo::ThreadLease::abandoned_here()) return 0;
    }
  }
  return 1;
}

// --- Joining reply parts (consumer's thread) -------------------------------------------------

void vexoDataProcessor::DropReplyAccumulation(bool daily) {
  if (daily) {
    kel_memory_release(m_pDailyReply);
    m_nDailyReplySize = m_nDailyReplyLen = m_nDailyReplyCount = m_nDailyReplyInfo = 0;
  } else {
    kel_memory_release(m_pTickReply);
    m_nTickReplySize = m_nTickReplyLen = m_nTickReplyInfo = 0;
  }
}

int32_t vexoDataProcessor::JoinReplyPart(uint32_t command, const char* body, int32_t length,
                                         tagReadyReply& ready) {
  const bool daily = command == cmd_historydata_processor;
  char*& block = daily ? m_pDailyReply : m_pTickReply;
  int32_t& size = daily ? m_nDailyReplySize : m_nTickReplySize;
  int32_t& used = daily ? m_nDailyReplyLen : m_nTickReplyLen;
  int32_t& info = daily ? m_nDailyReplyInfo : m_nTickReplyInfo;
  const auto drop = [&] { DropReplyAccumulation(daily); };

  const size_t head_size = daily ? sizeof(tagAnsHistorydata) : sizeof(tagAnsMarketData);
  if (body == nullptr || length < static_cast<int32_t>(head_size)) {
    write_log(u"data processor: a reply part shorter than its header was dropped");
    drop();
    return -1;
  }
  uint32_t part = 0;
  uint8_t more = 0;
  int32_t count = 0;
  int32_t first = 0;
  if (daily) {
    tagAnsHistorydata head;
    std::memcpy(&head, body, sizeof head);
    part = head.length;
    more = head.more;
    count = head.count;
    first = head.begin_date;
  } else {
    tagAnsMarketData head;
    std::memcpy(&head, body, sizeof head);
    part = head.length;
    more = head.more;
    first = static_cast<int32_t>(head.first_sequence);
  }
  // A part whose stated length runs past the answer, or a reply grown past any real day, ends
  // the reply: what was joined would have a gap.
  if (part > static_cast<uint32_t>(length) - head_size || count < 0 ||
      static_cast<int64_t>(used) + part > kMaxJoinedReply) {
    write_log(u"data processor: a reply part with a wrong length was dropped with its reply");
    drop();
    return -1;
  }
  if (block == nullptr) {
    const int32_t capacity = std::max(static_cast<int32_t>(part), kReplyGrowth);
    block = kel_memory_malloc(capacity);
    if (block == nullptr) return -1;
    size = capacity;
    used = 0;
    info = first;
    if (daily) m_nDailyReplyCount = 0;
  } else if (static_cast<int64_t>(used) + part >= size) {
    const int32_t capacity = size + std::max(static_cast<int32_t>(part), kReplyGrowth);
    char* grown = kel_memory_malloc(capacity);
    if (grown == nullptr) {
      drop();
      return -1;
    }
    std::memcpy(grown, block, static_cast<size_t>(used));
    kel_memory_release(block);
    block = grown;
    size = capacity;
  }
  std::memcpy(block + used, body + head_size, part);
  used += static_cast<int32_t>(part);
  if (daily) m_nDailyReplyCount += count;
  if (more != 0) return 0;

  ready = tagReadyReply{};
  ready.nCommand = command;
  ready.pData = block;
  ready.nLength = used;
  ready.nCount = daily ? m_nDailyReplyCount : 0;
  ready.nInfo = info;
  std::memcpy(ready.head, body, head_size);
  block = nullptr;
  size = used = info = 0;
  if (daily) m_nDailyReplyCount = 0;
  return 1;
}

intptr_t vexoDataProcessor::RecvRequestQuote(uint32_t command, intptr_t buffer) {
  const auto all_published = [this] {
    vexo::CriticalSectionLock hold(m_csQueue);
    return m_bAllPublished.load() != 0;
  };
  if (m_bNotifyForReqOver.load() != 0 && all_published()) return -1;

  switch (command) {
    case cmd_minutedata_processor: {
      if (buffer == 0) return 1;
      void* answer = reinterpret_cast<void*>(buffer);
      const int32_t length = vexoSocketAnswerLength(answer);
      tagAnsMinuteData head{};
      if (length >= static_cast<int32_t>(sizeof head)) std::memcpy(&head, answer, sizeof head);
      if (length >= static_cast<int32_t>(sizeof head) && head.length > 0) {
        tagReadyReply ready{};
        ready.nCommand = command;
        ready.pData = kel_memory_malloc(length);
        ready.nLength = length;
        if (ready.pData != nullptr) {
          std::memcpy(ready.pData, answer, static_cast<size_t>(length));
          QueueReadyReply(ready);
        }
      }
      release_answer(buffer);
      SetEvent(m_hReplyEvent);
      return 1;
    }
    case cmd_marketdata_processor:
    case cmd_historydata_processor: {
      if (command == cmd_historydata_processor && all_published()) {
        AnalyzeQuoteData(command, buffer, static_cast<tagAnsCPlusSubQuoteDaily*>(nullptr));
        return 0;
      }
      if (buffer == 0) return 1;
      const bool daily = command == cmd_historydata_processor;
      if (m_bStarted.load() != 0 && m_bPaused.load() != 0) {
        DropReplyAccumulation(daily);
        release_answer(buffer);
        return 1;
      }
      void* answer = reinterpret_cast<void*>(buffer);
      tagReadyReply ready{};
      const int32_t joined = JoinReplyPart(command, static_cast<const char*>(answer),
                                           vexoSocketAnswerLength(answer), ready);
      release_answer(buffer);
      if (joined == 1) {
        QueueReadyReply(ready);
      }
      // A complete reply, or a refused part that ended the reply: the request thread need not
      // wait any longer.
      if (joined != 0) SetEvent(m_hReplyEvent);
      return 1;
    }
    case cmd_marketsubscribe:
    case cmd_minutesubscribe: {
      // A first subscription answer of a code the history phase waits for.
      const bool tick = command == cmd_marketsubscribe;
      tagItemIndex2 item{};
      tagStockBaseIndex instrument;
      const auto slot = static_cast<uint32_t>(buffer);
      if (_dataQuote != nullptr && buffer > 0 &&
          (tick ? _dataQuote->getMktItemPointerByIndex(slot, item)
                : _dataQuote->getMinItemPointerByIndex(slot, item)) &&
          _dataQuote->GetStockByIndex(static_cast<int32_t>(item.market()),
                                      static_cast<int32_t>(item.position()), instrument) != -1) {
        const std::string key =
            std::string(tick ? "tick_" : "minute_") + vexo::dataengine::instrument_name(instrument);
        bool all_came = false;
        {
          vexo::CriticalSectionLock hold(m_csSubItem);
          const bool awaited = m_setPendingSubscribe.erase(key) != 0;
          m_nPendingSubscribe = static_cast<int32_t>(m_setPendingSubscribe.size());
          all_came = awaited && m_setPendingSubscribe.empty();
        }
        if (all_came) SetEvent(m_hSubscribeEvent);
      }
      if (tick) {
        AnalyzeQuoteData(command, static_cast<int32_t>(buffer), static_cast<tagAnsCPlusSubQuoteTick*>(nullptr));
      } else {
        AnalyzeQuoteData(command, static_cast<int32_t>(buffer), static_cast<tagAnsCPlusSubQuoteMinute*>(nullptr));
      }
      return 1;
    }
    case cmd_publishmarket:
      AnalyzeQuoteData(command, static_cast<int32_t>(buffer), static_cast<tagAnsCPlusSubQuoteTick*>(nullptr));
      return 1;
    case cmd_publishminute:
      AnalyzeQuoteData(command, static_cast<int32_t>(buffer), static_cast<tagAnsCPlusSubQuoteMinute*>(nullptr));
      return 1;
    default:
      return 1;
  }
}

// --- Live daily answers --------------------------------------------------------------------------

int32_t vexoDataProcessor::AnalyzeQuoteData(uint32_t, intptr_t answer, tagAnsCPlusSubQuoteDaily* out) {
  if (answer == 0) return 1;
  if (m_bStarted.load() != 0 && m_bPaused.load() != 0) {
    DropReplyAccumulation(true);
    release_answer(answer);
    return 1;
  }
  void* body = reinterpret_cast<void*>(answer);
  tagReadyReply ready{};
  const int32_t joined = JoinReplyPart(cmd_historydata_processor, static_cast<const char*>(body),
                                       vexoSocketAnswerLength(body), ready);
  release_answer(answer);
  if (joined != 1) return 1;

  tagAnsHistorydata head;
  std::memcpy(&head, ready.head, sizeof head);
  if (out == nullptr) {
    // Stored by the request thread, which then queues the bar.
    ready.bLive = 1;
    QueueReadyReply(ready);
    return 1;
  }
  // The caller wants the record now: store on its thread.
  vexoRecvHistoryData(&head, ready.pData, ready.nLength, ready.nCount, ready.nInfo);
  kel_memory_release(ready.pData);
  const std::string code(vexo::text_field(head.code));
  return TakeLiveDaily(head.market, code.c_str(), out);
}

int32_t vexoDataProcessor::TakeLiveDaily(int32_t market, const char* code, tagAnsCPlusSubQuoteDaily* out) {
  tagStockBaseIndex instrument;
  if (_dataQuote == nullptr || market < 0 || market >= vexo::kMarketCount ||
      _dataQuote->GetIndexAnsi(market, code, instrument) != 1) {
    return 1;
  }
  const auto last = static_cast<int32_t>(_dataQuote->GetLastTradeDate(market));
  tagHistoryData bar{};
  tagHistoryData* record = &bar;
  int count = 0;
  if (vexoGetDailyData(&instrument, last, record, 1, count) != 0 || count < 1) return 0;

  const std::string name = vexo::dataengine::instrument_name(instrument);
  {
    vexo::CriticalSectionLock hold(m_csSubItem);
    for (auto& [key, sub] : m_mapDailySub) {
      if (key.compare(key.find('\0') + 1, std::string::npos, name) == 0) sub.bDone = 1;
    }
  }

  char field[sizeof(ans_sub_quote_data::szCode)] = {};
  std::memcpy(field, name.data(), std::min(name.size(), sizeof(field) - 1));
  int32_t result = 0;
  for (LiveRequest& request : FindLiveRequests("daily_" + name)) {
    if (!request.TakesDate(last)) continue;
    if (vexoFilterCondition(&request.condition, &bar, field) != 0) continue;
    const int32_t delivered =
        DeliverLive(2, &bar, static_cast<int32_t>(sizeof(bar)), field, request.szName, out);
    if (delivered < 0) return result;
    result = delivered;
    if (out != nullptr) return result;
  }
  return result;
}

// --- Storing joined replies (request thread) ---------------------------------------------------

void vexoDataProcessor::QueueReadyReply(const tagReadyReply& ready) {
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    m_vecReadyReply.push_back(ready);
  }
  // In the live phase the request thread may be waiting for something to do.
  if (m_hRequestWake != nullptr) SetEvent(m_hRequestWake);
}

void vexoDataProcessor::StoreReadyReplies() {
  std::vector<tagReadyReply> ready;
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    ready.swap(m_vecReadyReply);
  }
  for (tagReadyReply& reply : ready) {
    switch (reply.nCommand) {
      case cmd_marketdata_processor: {
        tagAnsMarketData head;
        std::memcpy(&head, reply.head, sizeof head);
        vexoRecvMarketData(&head, reply.pData, reply.nLength, reply.nInfo);
        break;
      }
      case cmd_minutedata_processor:
        vexoRecvMinuteData(reinterpret_cast<tagAnsMinuteData*>(reply.pData), reply.nLength);
        break;
      case cmd_historydata_processor: {
        tagAnsHistorydata head;
        std::memcpy(&head, reply.head, sizeof head);
        vexoRecvHistoryData(&head, reply.pData, reply.nLength, reply.nCount, reply.nInfo);
        if (reply.bLive != 0) {
          const std::string code(vexo::text_field(head.code));
          TakeLiveDaily(head.market, code.c_str(), nullptr);
        }
        break;
      }
      default:
        break;
    }
    kel_memory_release(reply.pData);
  }
}
