#include "data/dataengine/data_prehandle.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_readers.h"
#include "data/dataengine/bar_requests.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/data_collector.h"
#include "data/dataengine/launch.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/quote_condition.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/window/messagebox.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread_lease.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

namespace {

// Largest joined answer the pre-handler accumulates (a day of ticks or all daily bars of an
// instrument are far below it).
constexpr std::size_t kMaxJoinedAnswer = 64u << 20;

std::string field_text(const char* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != 0) ++n;
  return std::string(field, n);
}

std::vector<std::string> split_codes(const char* field, std::size_t size) {
  std::string list = field_text(field, size);
  std::vector<std::string> names;
  vexoGetStockNameFromCode(names, list.data());
  return names;
}

bool lookup(const std::string& name, tagStockBaseIndex& out) {
  out = tagStockBaseIndex{};
  auto wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace);
  if (!wide || wide->empty()) return false;
  if (wide->size() > 20) wide->resize(20);
  return vexoGetStockByName(*wide, out) == 1 && out.market() < vexo::kMarketCount;
}

int32_t last_trade_date(int32_t market) {
  return _dataQuote ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(market)) : 0;
}

// The pre-handler's thread was abandoned by its destructor while it was inside a message box or
// a collector clear: it returns without touching the pre-handler again.
bool abandoned() { return vexo::ThreadLease::abandoned_here(); }

int32_t pre_trade_date(int32_t market, int32_t date, int32_t n) {
  int32_t out = 0;
  if (_dataQuote) _dataQuote->GetPreTradeDate(market, date, out, n);
  return out;
}

// Registry of the pre-handlers, alive from load to exit (never destroyed: threads may use it).
struct Registry {
  CRITICAL_SECTION cs;
  std::map<HWND, std::unique_ptr<vexoDataPreHandle>> map;
  Registry() { InitializeCriticalSection(&cs); }
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}
[[maybe_unused]] const bool kRegistryAtLoad = (registry(), true);

}  // namespace

vexoDataPreHandle::vexoDataPreHandle(HWND window)
    : m_hWnd(window),
      m_hReplyEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_hThread(nullptr),
      m_hExitEvent(nullptr),
      m_nTickReplyInfo(0),
      m_nDailyReplyCount(0),
      m_nDailyReplyInfo(0),
      m_reqArray(std::make_unique<tagReqQuoteArray>()),
      m_bCheckValidTradeTime(0),
      m_nAwaited(AWAIT_NONE),
      m_bRunning(false) {
  InitializeCriticalSection(&m_csThread);
}

vexoDataPreHandle::~vexoDataPreHandle() {
  m_customManager.Stop();
  if (m_hExitEvent) SetEvent(m_hExitEvent);
  if (m_hReplyEvent) SetEvent(m_hReplyEvent);
  HANDLE thread = nullptr;
  {
    vexo::CriticalSectionLock hold(m_csThread);
    thread = m_hThread;
    m_hThread = nullptr;
  }
  if (thread) {
    // Every wait of the thread ends with the exit event or is bounded. A thread held longer, in
    // a message box or a collector clear, is abandoned: back from that call it ends without
    // touching this object, which goes now.
    if (!vexo::stop_thread(thread, m_hExitEvent, kStopWaitMs, "vexoDataPreHandle")) m_lease->abandon();
    CloseHandle(thread);
  }
  if (m_hExitEvent) CloseHandle(m_hExitEvent);
  if (m_hReplyEvent) CloseHandle(m_hReplyEvent);
  DeleteCriticalSection(&m_csThread);
}

int32_t vexoDataPreHandle::AddReqQuote(const tagReqQuoteArray* requests) {
  if (requests == nullptr) return 0;
  std::memcpy(m_reqArray.get(), requests, sizeof(*m_reqArray));
  m_reqArray->nCount = std::clamp<int32_t>(+m_reqArray->nCount, 0, 1000);
  return 1;
}

int32_t vexoDataPreHandle::AddSubQuote(tagCPlusSubscribeQuote* request) {
  if (request == nullptr) return 0;
  if (request->nRangeMode != 0) {
    request->nBeginDate = 0;
    request->nBeginDayKind = 0;
    request->nBeginTime = 0;
    request->nEndDayKind = 0;
    request->nEndTime = 0;
  } else if (request->nEndDate != 0) {
    // The end must not lie before the begin: positions are ordered as a whole, so a day kind and
    // a time are never taken from different positions.
    const auto begin = std::make_tuple(+request->nBeginDate, +request->nBeginDayKind, +request->nBeginTime);
    const auto end = std::make_tuple(+request->nEndDate, +request->nEndDayKind, +request->nEndTime);
    const bool kinds_given = request->nBeginDayKind != 0 && request->nEndDayKind != 0;
    if (std::get<0>(end) < std::get<0>(begin) || (std::get<0>(end) == std::get<0>(begin) && kinds_given && end < begin)) {
      request->nBeginDate = std::get<0>(end);
      request->nBeginDayKind = std::get<1>(end);
      request->nBeginTime = std::get<2>(end);
      request->nEndDate = std::get<0>(begin);
      request->nEndDayKind = std::get<1>(begin);
      request->nEndTime = std::get<2>(begin);
    }
  }
  m_vecRequest.push_back(request);
  for (const std::string& name : split_codes(request->szCodes, sizeof(request->szCodes))) {
    tagStockBaseIndex instrument;
    if (lookup(name, instrument)) m_vecMarket.push_back(instrument.market());
  }
  std::sort(m_vecMarket.begin(), m_vecMarket.end());
  m_vecMarket.erase(std::unique(m_vecMarket.begin(), m_vecMarket.end()), m_vecMarket.end());
  return 1;
}

int32_t vexoDataPreHandle::StartPreHandle() {
  vexo::CriticalSectionLock hold(m_csThread);
  if (m_hThread != nullptr) {
    if (WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0) return 0;  // a batch is running
    CloseHandle(m_hThread);  // the previous batch has ended
    m_hThread = nullptr;
  }
  if (m_hExitEvent) CloseHandle(m_hExitEvent);
  m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(m_hReplyEvent);
  m_nAwaited.store(AWAIT_NONE);
  m_bRunning.store(true);
  m_lease = std::make_shared<vexo::ThreadLease>();
  m_hThread = vexo::ThreadLease::start(m_lease, &vexoDataPreHandle::ThreadProc, this, 0);
  if (m_hThread == nullptr) {
    m_bRunning.store(false);
    CloseHandle(m_hExitEvent);
    m_hExitEvent = nullptr;
    return -1;
  }
  return 0;
}

DWORD WINAPI vexoDataPreHandle::ThreadProc(void* self) {
  auto* handler = static_cast<vexoDataPreHandle*>(self);
  handler->DataPreHandle();
  if (!abandoned()) handler->m_bRunning.store(false);
  return 0;
}

int32_t vexoDataPreHandle::IsExit() {
  return m_hExitEvent != nullptr && WaitForSingleObject(m_hExitEvent, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

bool vexoDataPreHandle::Check_Valid_TradeTime(int32_t hhmmsst) {
  if (m_bCheckValidTradeTime.load() == 0) return true;
  return check_valid_tradetime_from_vector(m_vecMarket, hhmmsst);
}

void vexoDataPreHandle::Arm(Awaited what) {
  // A set left by an answer nobody waited for is dropped before the new step starts.
  m_nAwaited.store(what);
  ResetEvent(m_hReplyEvent);
}

bool vexoDataPreHandle::WaitFor(Awaited what, DWORD ms) {
  HANDLE handles[2] = {m_hReplyEvent, m_hExitEvent};
  const DWORD result = WaitForMultipleObjects(2, handles, FALSE, ms);
  // From now on an answer for this step releases nothing.
  m_nAwaited.store(AWAIT_NONE);
  ResetEvent(m_hReplyEvent);
  (void)what;
  return result == WAIT_OBJECT_0;
}

void vexoDataPreHandle::Answer(Awaited what) {
  int32_t expected = what;
  if (m_nAwaited.compare_exchange_strong(expected, AWAIT_NONE)) SetEvent(m_hReplyEvent);
}

void vexoDataPreHandle::ReportMissing(const std::string& name) {
  const std::u16string suffix = u" 合约不存在";
  std::u16string wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace).value_or(u"");
  const std::size_t room = vexo::kPreHandleReportChars - 1 - suffix.size();
  if (wide.size() > room) wide.resize(room);
  auto* text = new char16_t[vexo::kPreHandleReportChars]{};
  const std::u16string full = wide + suffix;
  std::copy(full.begin(), full.end(), text);
  if (!PostMessageW(m_hWnd, WM_VEXO_PREHANDLE_REPORT, reinterpret_cast<WPARAM>(text), 0)) delete[] text;
}

void vexoDataPreHandle::ConvertReqQuote2SubQuote() {
  for (int32_t i = 0; i < m_reqArray->nCount; ++i) {
    const tagReqQuoteArray::Entry& e = m_reqArray->entries[i];
    const std::string name = field_text(e.szName, sizeof(e.szName));
    if (name.empty()) continue;
    int32_t begin = e.nBeginDate;
    int32_t end = e.nEndDate;
    if (e.nFrequency != 100) {
      tagStockBaseIndex instrument;
      if (!lookup(name, instrument)) continue;
      if (begin != 0) begin = pre_trade_date(instrument.market(), begin, 0);
      if (end != 0) end = pre_trade_date(instrument.market(), end, 0);
    }
    auto request = std::make_unique<tagCPlusSubscribeQuote>();
    std::memcpy(request->szCodes, name.data(), std::min(name.size(), sizeof(request->szCodes) - 1));
    request->nFrequency = e.nFrequency;
    request->nBeginDate = begin;
    request->nEndDate = end;
    m_vecRequest.push_back(request.get());
    m_vecOwnRequest.push_back(std::move(request));
  }
  m_reqArray->nCount = 0;  // made into requests once
}

void vexoDataPreHandle::CollectHistory(const std::vector<std::string>& names, int32_t frequency,
                                       int32_t from, int32_t to) {
  const eDataColType kind = frequency == 0 ? DATA_COL_TICK : frequency == 100 ? DATA_COL_DAILY : DATA_COL_MINUTE;
  // The step's collector, deleted when the step ends.
  const std::unique_ptr<vexoDataCollecter> collector(vexoDataCollecter::GetInstance(kind, m_hWnd));
  if (collector == nullptr) return;
  collector->ClearStock();
  for (const std::string& name : names) {
    std::u16string wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace).value_or(u"");
    if (wide.size() > 20) wide.resize(20);
    collector->AddStock(wide);
  }
  collector->SetReqDate(from, to);
  Arm(AWAIT_COLLECTOR);
  collector->RequestAllStockData();
  const HWND window = m_hWnd;
  if (!WaitFor(AWAIT_COLLECTOR, kHistoryWaitMs) && !IsExit()) {
    vexo::ThreadLease::outside([] { MessageBoxW(nullptr, u"请求历史数据等待超时！", u"提示", MB_OK); });
  }
  // The clear waits for the window's outstanding collector request (bounded by the collector
  // time-out, longer than the destructor's wait) and needs nothing of this object.
  vexo::ThreadLease::outside([window] { vexoClearCollecterByHandler(window); });
}

void vexoDataPreHandle::RequestToday(tagStockBaseIndex& instrument, int32_t frequency) {
  uint32_t command = frequency == 0 ? cmd_marketdata
                     : frequency == 100 ? cmd_historydata
                                        : cmd_minutedata;
  beginStatisticCommandRuntime(m_hWnd, command);
  Arm(AWAIT_TODAY);
  int sent = frequency == 0 ? vexoReqTodayMarketData(&instrument, command, m_hWnd)
             : frequency == 100 ? vexoReqHistoryData(&instrument, command, m_hWnd)
                                : vexoReqTodayMinuteData(&instrument, command, m_hWnd);
  if (sent == 0) {
    m_nAwaited.store(AWAIT_NONE);
    return;  // nothing was requested: the step is done
  }
  if (!WaitFor(AWAIT_TODAY, kTodayWaitMs) && !IsExit()) {
    vexo::ThreadLease::outside([] { MessageBoxW(nullptr, u"请求今天数据等待超时！", u"提示", MB_OK); });
  }
}

void vexoDataPreHandle::DataPreHandle() {
  ConvertReqQuote2SubQuote();
  for (tagCPlusSubscribeQuote* request : m_vecRequest) {
    if (request == nullptr) continue;
    if (IsExit()) return;
    const int32_t frequency = request->nFrequency;
    if (request->nRangeMode == 0) {
      std::vector<std::string> steps;
      for (const std::string& name : split_codes(request->szCodes, sizeof(request->szCodes))) {
        tagStockBaseIndex instrument;
        if (!lookup(name, instrument)) {
          steps.push_back(name);  // reported below, in its turn
          continue;
        }
        if (instrument.custom != 0) {
          m_customManager.SetCustomInfo(&instrument, request->nBeginDate, request->nEndDate,
                                        request->nBeginTime, request->nEndTime, frequency);
          const std::string key = vexo::format_a("%lld_%s", static_cast<long long>(instrument.market()),
                                                 field_text(instrument.code, sizeof(instrument.code)).c_str());
          m_customManager.GetRelationCode(key.substr(0, 19), steps);
        } else {
          steps.push_back(name);
        }
      }
      for (const std::string& name : steps) {
        tagStockBaseIndex instrument;
        if (!lookup(name, instrument)) {
          ReportMissing(name);
          return;
        }
        const int32_t m = instrument.market();
        const int32_t last = last_trade_date(m);
        int32_t end = request->nEndDate;
        bool today = false;
        if (end == 0 || end >= last) {
          end = pre_trade_date(m, last, 1);
          today = true;
        }
        CollectHistory({name}, frequency, request->nBeginDate, end);
        if (abandoned()) return;
        if (today && !IsExit()) RequestToday(instrument, frequency);
        if (abandoned() || IsExit()) return;
      }
    } else {
      std::vector<std::string> names;
      const std::string std_symbol = field_text(request->szStdSymbol, sizeof(request->szStdSymbol));
      if (!std_symbol.empty()) names.push_back(std_symbol);
      else names = split_codes(request->szCodes, sizeof(request->szCodes));
      const std::string all = field_text(request->szCodes, sizeof(request->szCodes));
      bool have = false;
      std::tuple<int32_t, int32_t, int32_t> least{};
      for (const std::string& name : names) {
        tagStockBaseIndex instrument;
        if (!lookup(name, instrument)) {
          ReportMissing(name);
          return;
        }
        const int32_t m = instrument.market();
        int32_t end_date = request->nEndDate;
        int32_t end_kind = request->nEndDayKind != 0 ? request->nEndDayKind : _marketSessionDayOffset[m][1];
        int32_t end_time = request->nEndTime != 0 ? request->nEndTime : _marketSessionBounds[m][1];
        const int32_t last = last_trade_date(m);
        if (end_date == 0 || end_date >= last) {
          end_date = last;
          // Held to the present: not beyond the market's current session and time.
          const int32_t now_kind = _vexoMarketTMSection[m];
          const int32_t now_time = _vexoMarketTradeTime[m];
          if (now_kind > 0 && end_kind > now_kind) {
            end_kind = now_kind;
            end_time = now_time;
          } else if (end_kind == now_kind && now_time > 0 && end_time > now_time) {
            end_time = now_time;
          }
        }
        int32_t date = 0, kind = 0, time = 0;
        GetFromDateAndTimeByBarnum(instrument, frequency, request->nBarNum, request->nBackDays,
                                   end_date, end_kind, end_time, date, kind, time, all);
        if (abandoned() || IsExit()) return;
        // The earliest begin position of all names, compared as a whole.
        auto position = std::make_tuple(date, kind, time);
        if (!have || position < least) least = position;
        have = true;
      }
      if (have) {
        request->nBeginDate = std::get<0>(least);
        request->nBeginDayKind = std::get<1>(least);
        request->nBeginTime = std::get<2>(least);
      }
    }
  }
  if (IsExit()) return;
  m_customManager.MakeAllCustomData();
  if (IsExit()) return;
  PostMessageW(m_hWnd, WM_VEXO_PREHANDLE_REPORT, 0, 0);
}

int32_t vexoDataPreHandle::ReqDataByDate(tagStockBaseIndex& instrument, int32_t frequency,
                                         int32_t date, const std::string& names) {
  const int32_t m = instrument.market();
  const int32_t prev = pre_trade_date(m, last_trade_date(m), 1);
  if (date > prev) {
    RequestToday(instrument, frequency);
    return 1;
  }
  std::string list = names;
  std::vector<std::string> split;
  vexoGetStockNameFromCode(split, list.data());
  CollectHistory(split, frequency, date, date);
  return 1;
}

int32_t vexoDataPreHandle::GetFromDateAndTimeByBarnum(tagStockBaseIndex& instrument, int32_t frequency,
                                                      int32_t barNum, int32_t backDays, int32_t endDate,
                                                      int32_t endDayKind, int32_t endTime, int32_t& date,
                                                      int32_t& dayKind, int32_t& time,
                                                      const std::string& names) {
  const int32_t m = instrument.market();
  int32_t d = endDate != 0 ? endDate : last_trade_date(m);
  int32_t count = 0;
  bool found = false;
  int32_t found_kind = 0, found_seconds = 0;
  const int32_t passes = std::max(1, backDays);
  for (int32_t pass = 0; pass < passes && !found; ++pass) {
    ReqDataByDate(instrument, frequency, d, names);
    if (abandoned() || IsExit()) return 0;
    const int32_t end_kind = pass == 0 ? endDayKind : 0;
    const int32_t end_time = pass == 0 ? endTime : 0;
    if (frequency == 0) {
      const int32_t capacity = vexo::bar_file_capacity(vexo::BAR_TICK, m);
      std::vector<tagMARKETDATABase> ticks(static_cast<std::size_t>(capacity));
      tagMARKETDATABase* records = ticks.data();
      int n = 0;
      if (vexoGetTickData(&instrument, d, 0, end_kind, 0, end_time, records, capacity, n) == 0) {
        for (int i = n - 1; i >= 0; --i) {
          if (!Check_Valid_TradeTime(timestamp_to_himmssms(ticks[i].time))) continue;
          if (++count > barNum) {
            found = true;
            found_kind = ticks[i].day_kind;
            found_seconds = ticks[i].time / 10;
            break;
          }
        }
      }
    } else if (frequency == 100) {
      tagHistoryData bar{};
      tagHistoryData* record = &bar;
      int n = 0;
      if (vexoGetDailyData(&instrument, d, record, 1, n) == 0 && n > 0 && ++count > barNum) found = true;
    } else {
      const int32_t capacity = vexo::bar_file_capacity(vexo::BAR_MINUTE, m);
      std::vector<tagMinuteDataBase> bars(static_cast<std::size_t>(capacity));
      std::vector<tagMinuteDataBase> merged(static_cast<std::size_t>(capacity));
      tagMinuteDataBase* records = bars.data();
      tagMinuteDataBase* out = merged.data();
      int n = 0;
      long merged_count = 0;
      if (vexoGetMinuteData(&instrument, d, 0, end_kind, 0, end_time, records, capacity, n) == 0 && n > 0) {
        vexoMergeMinuteData(m, frequency, records, n, out, capacity, merged_count);
        for (long i = merged_count - 1; i >= 0; --i) {
          if (!Check_Valid_TradeTime(timestamp_to_himmssms(merged[i].time) / 1000 * 1000)) continue;
          if (++count > barNum) {
            found = true;
            found_kind = merged[i].day_kind;
            found_seconds = merged[i].time / 10;
            break;
          }
        }
      }
    }
    if (found) break;
    const int32_t previous = frequency == 100 ? vexoQuoteData::getPreNaturalDay(d, 1) : pre_trade_date(m, d, 1);
    if (previous >= d || previous == 0) break;  // the calendar has no earlier day
    d = previous;
  }
  date = d;
  dayKind = found ? found_kind : 0;
  time = found ? timestamp_to_himmss(found_seconds) : 0;
  return 1;
}

HWND vexoDataPreHandle::FindDownloadWindow() {
  HWND window = FindWindowW(vexo::kDownloadWindowClass, vexo::kDownloadWindowTitle);
  if (window == nullptr) return nullptr;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  for (const vexo::ProcessEntry& p : vexo::find_processes_by_name(vexo::kDownloadProgram))
    if (static_cast<DWORD>(p.pid) == pid) return window;
  write_log(u"pre-handler: a window titled like the download program belongs to another program");
  return nullptr;
}

int32_t vexoDataPreHandle::HandOver(const void* block) {
  if (CheckProcessStatus(vexo::kDownloadProgram) == 0) vexoRunDownLoad();
  HWND target = nullptr;
  for (int tries = 0; tries < 3 && target == nullptr; ++tries) {
    target = FindDownloadWindow();
    if (target == nullptr) Sleep(1000);
  }
  if (target == nullptr) return -3;
  COPYDATASTRUCT data{vexo::kMissingBlockData, sizeof(tagMissingDataBlock), const_cast<void*>(block)};
  // The waiting step now waits for the download program's answer.
  m_nAwaited.store(AWAIT_DOWNLOAD);
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                           reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kCopyDataWaitMs, &result)) {
    write_log(u"pre-handler: the download program did not take the missing-data block");
    Answer(AWAIT_DOWNLOAD);  // nothing will come: release the step
  }
  return -2;
}

int32_t vexoDataPreHandle::OnReceive(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VEXO_SOCKET_ANSWER) {
    const uint32_t command = static_cast<uint32_t>(wParam);
    void* block = reinterpret_cast<void*>(lParam);
    const int32_t length = block ? vexoSocketAnswerLength(block) : 0;
    switch (command) {
      case cmd_historydata_collecter:
      case cmd_minutedata_collecter:
      case cmd_marketdata_collecter: {
        vexoDataCollecter* collector = vexoDataCollecter::GetCollecterByHandler(m_hWnd);
        if (collector == nullptr) vexoSocketAnswerRelease(block);
        else vexoPushRecvQueue(collector, lParam, length);
        return 1;
      }
      case cmd_historydata: {
        if (block && length >= static_cast<int32_t>(sizeof(tagAnsHistorydata))) {
          tagAnsHistorydata head;
          std::memcpy(&head, block, sizeof head);
          const char* data = static_cast<const char*>(block) + sizeof head;
          const std::size_t part = std::min<std::size_t>(head.length, length - sizeof head);
          if (m_dailyReply.empty()) m_nDailyReplyInfo = head.begin_date;
          if (m_dailyReply.size() + part <= kMaxJoinedAnswer) {
            m_dailyReply.insert(m_dailyReply.end(), data, data + part);
            m_nDailyReplyCount += head.count;
          }
          if (head.more == 0) {
            vexoRecvHistoryData(&head, m_dailyReply.data(), static_cast<long>(m_dailyReply.size()),
                                m_nDailyReplyCount, m_nDailyReplyInfo);
            m_dailyReply.clear();
            m_nDailyReplyCount = 0;
            m_nDailyReplyInfo = 0;
            Answer(AWAIT_TODAY);
          }
        }
        vexoSocketAnswerRelease(block);
        return 1;
      }
      case cmd_marketdata: {
        if (block && length >= static_cast<int32_t>(sizeof(tagAnsMarketData))) {
          tagAnsMarketData head;
          std::memcpy(&head, block, sizeof head);
          const char* data = static_cast<const char*>(block) + sizeof head;
          const std::size_t part = std::min<std::size_t>(head.length, length - sizeof head);
          if (m_tickReply.empty()) m_nTickReplyInfo = static_cast<int32_t>(head.first_sequence);
          if (m_tickReply.size() + part <= kMaxJoinedAnswer) m_tickReply.insert(m_tickReply.end(), data, data + part);
          if (head.more == 0) {
            vexoRecvMarketData(&head, m_tickReply.data(), static_cast<long>(m_tickReply.size()), m_nTickReplyInfo);
            m_tickReply.clear();
            m_nTickReplyInfo = 0;
            Answer(AWAIT_TODAY);
          }
        }
        vexoSocketAnswerRelease(block);
        return 1;
      }
      case cmd_minutedata: {
        if (block && length >= static_cast<int32_t>(sizeof(tagAnsMinuteData))) {
          tagAnsMinuteData head;
          std::memcpy(&head, block, sizeof head);
          if (head.length > 0) vexoRecvMinuteData(static_cast<tagAnsMinuteData*>(block), length);
        }
        vexoSocketAnswerRelease(block);
        Answer(AWAIT_TODAY);
        return 1;
      }
      default:
        return 1;
    }
  }
  if (message == WM_VEXO_COLLECTOR_NOTICE) {
    switch (static_cast<int32_t>(wParam)) {
      case COLLECTOR_NOTICE_DONE: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        if (text != nullptr && text[0] != 0) {
          if (m_hExitEvent) SetEvent(m_hExitEvent);
          SetEvent(m_hReplyEvent);
          std::u16string lost(text, vexo::wlen(text) < kCollectorLostTextChars ? vexo::wlen(text)
                                                                               : kCollectorLostTextChars - 1);
          const std::u16string shown = vexo::format(u"%s 行情数据丢失，请联系我们！", lost.c_str());
          vexoFreeCollectorNotice(static_cast<UINT>(message), wParam, lParam);
          MessageBoxW(m_hWnd, shown.c_str(), u"提示", MB_OK);
        } else {
          vexoFreeCollectorNotice(static_cast<UINT>(message), wParam, lParam);
          Answer(AWAIT_COLLECTOR);
        }
        return 1;
      }
      case COLLECTOR_NOTICE_MISSING: {
        if (lParam == 0) return -2;
        int32_t result = -2;
        if (m_nAwaited.load() == AWAIT_COLLECTOR) {
          result = HandOver(reinterpret_cast<const void*>(lParam));
          if (result == -3) Answer(AWAIT_COLLECTOR);  // nobody will fill the gap: go on
        }
        vexoFreeCollectorNotice(static_cast<UINT>(message), wParam, lParam);
        return result;
      }
      case COLLECTOR_NOTICE_NET_EXCEPTION:
      case COLLECTOR_NOTICE_STOP_WAITING:
        if (m_hExitEvent) SetEvent(m_hExitEvent);
        SetEvent(m_hReplyEvent);
        return -1;
      default:
        vexoFreeCollectorNotice(static_cast<UINT>(message), wParam, lParam);
        return 1;
    }
  }
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr) return 1;
    if (data->dwData == vexo::kDownloadFailedData)
      write_log(u"pre-handler: the download program could not fetch the missing history");
    if (data->dwData == vexo::kDownloadDoneData || data->dwData == vexo::kDownloadFailedData)
      Answer(AWAIT_DOWNLOAD);
    return 1;
  }
  return 1;
}

vexoDataPreHandle* vexoCreateDataPreHandle(HWND window) {
  if (window == nullptr) return nullptr;
  Registry& r = registry();
  vexo::CriticalSectionLock hold(r.cs);
  if (r.map.find(window) != r.map.end()) return nullptr;
  auto handler = std::make_unique<vexoDataPreHandle>(window);
  vexoDataPreHandle* created = handler.get();
  r.map.emplace(window, std::move(handler));
  return created;
}

vexoDataPreHandle* vexoGetDataPreHandle(HWND window) {
  Registry& r = registry();
  vexo::CriticalSectionLock hold(r.cs);
  auto it = r.map.find(window);
  return it == r.map.end() ? nullptr : it->second.get();
}

int32_t vexoCleanDataPreHandle(HWND window) {
  Registry& r = registry();
  std::unique_ptr<vexoDataPreHandle> handler;
  {
    vexo::CriticalSectionLock hold(r.cs);
    auto it = r.map.find(window);
    if (it == r.map.end()) return 0;
    handler = std::move(it->second);
    r.map.erase(it);
  }
  // Deleted outside the lock: the destructor waits (bounded) for the thread.
  handler.reset();
  return 1;
}

void vexoDataPreHandleInit() { registry(); }

void vexoDataPreHandleExit() {
  Registry& r = registry();
  std::map<HWND, std::unique_ptr<vexoDataPreHandle>> all;
  vexo::CriticalSectionLock hold(r.cs);
  all.swap(r.map);
  // `all` deletes them once the lock is left (it is declared before the lock).
}
