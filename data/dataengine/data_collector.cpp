// The collector base (registry, dates, start, notices, answer accumulation) and the daily kind.
// The minute and tick kinds are in data_collector_days.cpp.
#include "data/dataengine/data_collector.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_decode.h"
#include "data/dataengine/bar_request_records.h"
#include "data/dataengine/collector_data.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/socket_request.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"

namespace {

int hwnd_number(HWND window) { return static_cast<int>(reinterpret_cast<intptr_t>(window)); }

// Smallest step by which an answer accumulation grows.
constexpr int64_t kReplyGrowth = 102400;

}  // namespace

vexoDataCollecter* vexoDataCollecter::GetInstance(eDataColType type, HWND window) {
  vexoDataCollecter* collecter = nullptr;
  switch (type) {
    case DATA_COL_DAILY: collecter = new vexoDayDataCollecter(window); break;
    case DATA_COL_MINUTE: collecter = new vexoMinuteDataCollecter(window); break;
    case DATA_COL_TICK: collecter = new vexoMarketDataCollecter(window); break;
    default: return nullptr;
  }
  vexo::collector::register_collector(collecter);
  return collecter;
}

vexoDataCollecter* vexoDataCollecter::GetCollecterByHandler(HWND window) {
  vexoDataCollecter* collecter = vexo::collector::registered_collector(window);
  if (collecter == nullptr) {
    write_log(u"error:vexoDataCollecter GetCollecterByHandler HWND[%d] Failed...............",
              hwnd_number(window));
  }
  return collecter;
}

vexoDataCollecter::vexoDataCollecter(HWND window, int32_t frequency)
    : m_hWnd(window), m_nFrequency(frequency) {}

vexoDataCollecter::~vexoDataCollecter() {
  vexo::collector::forget_collector(this);
  m_vecStock.clear();
  discard_accumulation();
}

int32_t vexoDataCollecter::preRequestData() { return -1; }
void vexoDataCollecter::PushReqToQueue() {}

void vexoDataCollecter::ReceiveData(intptr_t reply, int32_t) {
  void* block = reinterpret_cast<void*>(reply);
  vexo_memory_release(block);
}

void vexoDataCollecter::RequestData(void* request, int32_t length) {
  if (request == nullptr) return;
  const uint32_t cmd = command();
  beginStatisticCommandRuntime(m_hWnd, cmd);
  const int sent = vexo::dataengine::socket_request(m_hWnd, cmd, request, static_cast<unsigned long>(length));
  const vexo::dataengine::RequestSummary what = vexo::dataengine::summarize_request(cmd, request, length);
  if (m_nFrequency == 100) {
    write_log(u"vexoDataCollecter RequestData HWND[%d] symbols[%s] type[%d] fromDate[%d] toDate[%d]...............",
              hwnd_number(m_hWnd), what.code.c_str(), 100, what.date, what.end_date);
  } else if (m_nFrequency == 1) {
    write_log(u"vexoDataCollecter RequestData HWND[%d] symbols[%s] type[%d] tradeDate[%d]...............",
              hwnd_number(m_hWnd), what.code.c_str(), 1, what.date);
  } else {
    write_log(u"vexoDataCollecter RequestData HWND[%d] symbols[%s] type[%d] traddate[%d]...............",
              hwnd_number(m_hWnd), what.code.c_str(), 0, what.date);
  }
  vexo_memory_release(request);
  if (!sent) {
    write_log(u"vexoDataCollecter RequestData HWND[%d]: the request could not be queued", hwnd_number(m_hWnd));
    answered();
  }
}

void vexoDataCollecter::ClearStock() { m_vecStock.clear(); }

void vexoDataCollecter::AddStock(const std::u16string& name) { m_vecStock.push_back(name); }

void vexoDataCollecter::SetReqDate(int32_t from, int32_t to) {
  m_nFromDate = from;
  m_nToDate = to;
  if (from != 0 && to != 0) {
    m_nFromDate = std::min(from, to);
    m_nToDate = std::max(from, to);
  }
}

void vexoDataCollecter::GetCacheDate(int32_t market, int32_t& recentFrom, int32_t& cacheDate,
                                     int32_t& isLatest) {
  const int32_t last = _dataQuote ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(market)) : 0;
  recentFrom = 0;
  if (_dataQuote) _dataQuote->GetPreTradeDate(market, last, recentFrom, 4);
  isLatest = 0;
  cacheDate = m_nToDate;
  if (m_nToDate == 0 || m_nToDate >= last) {
    cacheDate = last;
    isLatest = 1;
  }
}

void vexoDataCollecter::RequestAllStockData() {
  std::u16string symbols;
  for (const std::u16string& name : m_vecStock) symbols += name;
  if (symbols.size() > 1023) symbols.resize(1023);

  preRequestData();
  const int32_t result = m_nResult;
  if (result & 1) {
    post_done_notice();
  } else {
    if (result & 4) {
      // Filled before the collector can reach the scheduler, which posts it after the last reply.
      std::memset(&m_missingBlock, 0, sizeof m_missingBlock);
      m_missingBlock.m_hWnd = hwnd_number(m_hWnd);
      m_missingBlock.m_nFrequency = m_nFrequency;
      std::string codes;
      for (const std::u16string& name : m_vecStock) {
        std::string gbk = vexo::u16_to_gbk(name, vexo::OnInvalid::replace).value_or("");
        if (gbk.size() > 20) gbk.resize(20);
        if (codes.size() + gbk.size() + 1 > sizeof m_missingBlock.m_szCodes - 1) {
          write_log(u"vexoDataCollecter: the missing-data block holds no more instruments after %S",
                    codes.c_str());
          break;
        }
        codes += gbk + ",";
      }
      std::memcpy(m_missingBlock.m_szCodes, codes.data(), codes.size());
      m_missingBlock.m_nFromDate = m_nFromDate;
      m_missingBlock.m_nToDate = m_nToDate;
    }
    if (result & 2) {
      vexo::collector::add_pending(this);
    } else if (result & 4) {
      post_missing_block();
    }
  }
  write_log(u"vexoDataCollecter RequestAllStockData HWND[%d] symbols[%s] type[%d] fromDate[%d] toDate[%d] nRet[%d]...............",
            hwnd_number(m_hWnd), symbols.c_str(), m_nFrequency, m_nFromDate, m_nToDate, result);
}

void vexoDataCollecter::append_lost(const std::u16string& name, int32_t date) {
  size_t used = vexo::wlen(m_szLostText);
  if (used >= 10000) return;
  const std::u16string piece = vexo::format(u" %s,%d", name.c_str(), date);
  const size_t take = std::min(piece.size(), static_cast<size_t>(kCollectorLostTextChars - 1) - used);
  std::copy_n(piece.begin(), take, m_szLostText + used);
  m_szLostText[used + take] = u'\0';
}

void vexoDataCollecter::post_done_notice() {
  auto* text = new char16_t[kCollectorLostTextChars];
  std::copy_n(m_szLostText, kCollectorLostTextChars, text);
  text[kCollectorLostTextChars - 1] = u'\0';
  if (!PostMessageW(m_hWnd, WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_DONE, reinterpret_cast<LPARAM>(text))) {
    delete[] text;
  }
}

void vexoDataCollecter::post_missing_block() {
  auto* block = new tagMissingDataBlock(m_missingBlock);
  if (!PostMessageW(m_hWnd, WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_MISSING, reinterpret_cast<LPARAM>(block))) {
    delete block;
  }
}

void vexoDataCollecter::post_closing_notice() {
  if (m_nResult & 4) {
    post_missing_block();
  } else if (m_nResult & 2) {
    post_done_notice();
  }
}

void vexoDataCollecter::queue_request(const void* body, int32_t length) {
  void* copy = vexo_memory_malloc(length, nullptr);
  if (copy == nullptr) {
    write_log(u"vexoDataCollecter: no memory for a request of HWND[%d]", hwnd_number(m_hWnd));
    return;
  }
  std::memcpy(copy, body, static_cast<size_t>(length));
  ++m_nPending;
  _req_messege_queue_.Post(new vexoReqMessege(this, copy, length));
}

void vexoDataCollecter::answered() {
  if (m_nPending > 0) --m_nPending;
  vexo::collector::request_digested(this);
  if (m_nPending == 0) post_closing_notice();
}

bool vexoDataCollecter::accumulate(const char* data, int64_t length) {
  if (length <= 0) return true;
  if (m_nReplyLen + length > m_nReplySize) {
    const int64_t size = m_nReplySize + std::max(length, kReplyGrowth);
    if (size >= INT32_MAX) return false;
    char* grown = reinterpret_cast<char*>(vexo_memory_malloc(static_cast<int32_t>(size), nullptr));
    if (grown == nullptr) return false;
    if (m_nReplyLen > 0) std::memcpy(grown, m_pReply, static_cast<size_t>(m_nReplyLen));
    vexo_memory_release(m_pReply);
    m_pReply = grown;
    m_nReplySize = size;
  }
  std::memcpy(m_pReply + m_nReplyLen, data, static_cast<size_t>(length));
  m_nReplyLen += length;
  return true;
}

void vexoDataCollecter::discard_accumulation() {
  vexo_memory_release(m_pReply);
  m_nReplySize = 0;
  m_nReplyLen = 0;
  m_nReplyCount = 0;
  m_nReplyFromDate = 0;
  m_bReplyBroken = false;
}

// --- Daily bars ---------------------------------------------------------------------------

uint32_t vexoDayDataCollecter::command() const { return cmd_historydata_collecter; }

int32_t vexoDayDataCollecter::preRequestData() {
  m_nResult = 0;
  for (const std::u16string& name : m_vecStock) {
    tagStockBaseIndex instrument{};
    if (vexoGetStockByName(name, instrument) != 1) continue;
    const vexo::dataengine::DailyState state = vexo::dataengine::daily_state(name, instrument.market(), m_nToDate);
    if (state.valid && state.needed) {
      m_nResult |= 2;
      break;
    }
  }
  if (m_nResult == 0) m_nResult = 1;
  return m_nResult;
}

void vexoDayDataCollecter::PushReqToQueue() {
  for (const std::u16string& name : m_vecStock) {
    tagStockBaseIndex instrument{};
    if (vexoGetStockByName(name, instrument) != 1) continue;
    const int32_t m = instrument.market();
    const vexo::dataengine::DailyState state = vexo::dataengine::daily_state(name, m, m_nToDate);
    if (!state.valid || !state.needed) continue;
    tagReqHistorydata request{};
    request.market = m;
    vexo::set_text_field(request.code, vexo::text_field(instrument.code));
    int32_t begin = 0;
    if (state.last_bar != 0) _dataQuote->GetNextTradeDate(m, static_cast<int32_t>(state.last_bar), begin, 1);
    request.begin_date = begin;
    request.end_date = 0;
    queue_request(&request, sizeof request);
  }
  if (m_nPending == 0) post_closing_notice();
}

void vexoDayDataCollecter::ReceiveData(intptr_t reply, int32_t length) {
  if (reply == 0) return;
  const char* body = reinterpret_cast<const char*>(reply);
  tagAnsHistorydata header{};
  const bool readable = length >= 0 && vexo::read_record(body, body + length, header);
  if (!readable || header.length > static_cast<uint64_t>(length) - sizeof header || header.count < 0) {
    // Without a readable header the answer's end cannot be known: the request ends here.
    write_log(u"vexoDataCollecter ReceiveData HWND[%d]: daily answer part shorter than its header says, refused",
              hwnd_number(m_hWnd));
    m_bReplyBroken = true;
    if (!readable) header.more = 0;
  } else {
    if (m_pReply == nullptr && m_nReplyLen == 0) m_nReplyFromDate = header.begin_date;
    m_nReplyCount += header.count;
    if (m_nReplyCount > vexo::kMaxDailyBars || !accumulate(body + sizeof header, header.length)) {
      write_log(u"vexoDataCollecter ReceiveData HWND[%d]: daily answer too large, refused", hwnd_number(m_hWnd));
      m_bReplyBroken = true;
    }
  }
  if (header.more == 0) {
    const std::string code(vexo::text_field(header.code));
    const std::u16string wide = vexo::gbk_to_u16(code, vexo::OnInvalid::replace).value_or(u"");
    write_log(u"vexoDataCollecter ReceiveData HWND[%d] symbols[%s] type[%d] fromDate[%d] toDate[%d]...............",
              hwnd_number(m_hWnd), wide.c_str(), 100, header.begin_date, header.end_date);
    tagStockBaseIndex instrument{};
    const int32_t m = header.market;
    if (!m_bReplyBroken && m_nReplyLen > 0 && _dataQuote != nullptr && m >= 0 && m < vexo::kMarketCount &&
        _dataQuote->GetIndexAnsi(m, code.c_str(), instrument) == 1) {
      const std::optional<std::u16string> name = vexo::dataengine::answer_file_name(m, code);
      if (name) {
        vexo::dataengine::write_daily_answer(m, instrument, *vexo::daily_file_path(*name), m_pReply,
                                             m_nReplyLen, static_cast<int32_t>(m_nReplyCount),
                                             static_cast<uint32_t>(m_nReplyFromDate));
      }
    }
    discard_accumulation();
    vexo_memory_release(body);
    answered();
    return;
  }
  vexo_memory_release(body);
}

void vexoFreeCollectorNotice(UINT message, WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) return;
  if (message == WM_VEXO_DOWNLOAD_PROGRESS) {
    delete[] reinterpret_cast<char16_t*>(lParam);
  } else if (message == WM_VEXO_COLLECTOR_NOTICE && wParam == COLLECTOR_NOTICE_DONE) {
    delete[] reinterpret_cast<char16_t*>(lParam);
  } else if (message == WM_VEXO_COLLECTOR_NOTICE && wParam == COLLECTOR_NOTICE_MISSING) {
    delete reinterpret_cast<tagMissingDataBlock*>(lParam);
  }
}
