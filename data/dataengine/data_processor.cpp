// vexoDataProcessor: construction, the consumer's requests, control of the two threads (start,
// stop, suspend, pause, restart), end markers, the queue producers and the request thread's loop.
#include "data/dataengine/data_processor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/dataengine/data_processor_names.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

using Position = vexoDataProcessor::tagPosition;

bool position_before(const Position& a, const Position& b) {
  if (a.nDate != b.nDate) return a.nDate < b.nDate;
  if (a.nDayKind != b.nDayKind) return a.nDayKind < b.nDayKind;
  return a.nTime < b.nTime;
}

// The processor's copies always end in a terminator, whatever the consumer passed.
void terminate_texts(tagCPlusSubscribeQuote& request) {
  request.szName[sizeof(request.szName) - 1] = 0;
  request.szCodes[sizeof(request.szCodes) - 1] = 0;
  request.szStdSymbol[sizeof(request.szStdSymbol) - 1] = 0;
}

// Writes the names joined by single commas into the request's code list (all 30000 bytes
// cleared first); names that would not fit are left out.
void set_codes(tagCPlusSubscribeQuote& request, const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    const std::size_t extra = name.size() + (joined.empty() ? 0 : 1);
    if (joined.size() + extra > sizeof(request.szCodes) - 1) break;
    if (!joined.empty()) joined.push_back(',');
    joined.append(name);
  }
  std::memset(request.szCodes, 0, sizeof(request.szCodes));
  std::memcpy(request.szCodes, joined.data(), joined.size());
}

template <class T>
void swap_when_later(T& begin, T& end) {
  if (end != 0 && begin > end) std::swap(begin, end);
}

}  // namespace

vexoDataProcessor::vexoDataProcessor() {
  m_hReplyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hSubscribeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hDataReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hRequestWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hPublishWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hIdleEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hQueueRoom = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  InitializeCriticalSection(&m_csQueue);
  InitializeCriticalSection(&m_csSubItem);
  InitializeCriticalSection(&m_csRequest);
  InitializeCriticalSection(&m_csPublished);
}

vexoDataProcessor::~vexoDataProcessor() {
  StopDataProcessor();
  ClearAll();
  ReleaseSpareBlocks(true);
  for (HANDLE* event : {&m_hReplyEvent, &m_hSubscribeEvent, &m_hDataReady, &m_hRunGate,
                        &m_hRequestWake, &m_hPublishWake, &m_hIdleEvent, &m_hQueueRoom}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  kel_memory_release(m_pTickReply);
  kel_memory_release(m_pDailyReply);
  DeleteCriticalSection(&m_csQueue);
  DeleteCriticalSection(&m_csSubItem);
  DeleteCriticalSection(&m_csRequest);
  DeleteCriticalSection(&m_csPublished);
}

// --- Configuration -------------------------------------------------------------------------

int32_t vexoDataProcessor::InitDataProcessor(void* context, HWND window) {
  m_pContext = context;
  m_hWnd = window;
  StopDataProcessor();
  ClearAll();
  return 1;
}

int32_t vexoDataProcessor::AddRequestQuote(const tagCPlusSubscribeQuote* request) {
  if (request == nullptr) return -1;
  auto copy = std::make_unique<tagCPlusSubscribeQuote>(*request);
  terminate_texts(*copy);
  if (copy->nRangeMode == 0) {
    swap_when_later(copy->nBeginDate, copy->nEndDate);
    swap_when_later(copy->nBeginDayKind, copy->nEndDayKind);
    if (copy->nBeginDayKind == copy->nEndDayKind) swap_when_later(copy->nBeginTime, copy->nEndTime);
  }
  const std::string prefix = vexo::dataengine::key_prefix_of_frequency(copy->nFrequency);
  const std::vector<std::string> names = vexo::dataengine::split_names(copy->szCodes);

  vexo::CriticalSectionLock hold(m_csRequest);
  m_nRequestVersion.fetch_add(1);
  tagCPlusSubscribeQuote* added = copy.get();
  m_requestCopies.push_back(std::move(copy));
  m_vecRequest.push_back(added);
  m_mapRequestByName[std::string(vexo::text_field(added->szName))] = added;
  for (const std::string& name : names) {
    m_mapRequestByCode[prefix + name].push_back(added);
    tagStockBaseIndex instrument;
    if (vexo::dataengine::resolve_name(name, instrument)) m_vecMarket.push_back(instrument.market());
  }
  std::sort(m_vecMarket.begin(), m_vecMarket.end());
  m_vecMarket.erase(std::unique(m_vecMarket.begin(), m_vecMarket.end()), m_vecMarket.end());
  return 1;
}

int32_t vexoDataProcessor::AppendRequestQuote(const tagCPlusSubscribeQuote* request) {
  if (request == nullptr) return -1;
  auto copy = std::make_unique<tagCPlusSubscribeQuote>(*request);
  terminate_texts(*copy);
  std::vector<std::string> names = vexo::dataengine::split_names(copy->szCodes);

  {
    vexo::CriticalSectionLock hold(m_csRequest);
    for (tagCPlusSubscribeQuote* earlier : m_vecRequest) {
      // Earlier requests reach back as far as the new one does (0: the earliest data).
      earlier->nBeginDate = std::min(earlier->nBeginDate, copy->nBeginDate);
      if (earlier->nFrequency != copy->nFrequency) continue;
      for (const std::string& listed : vexo::dataengine::split_names(earlier->szCodes)) {
        names.erase(std::remove(names.begin(), names.end(), listed), names.end());
      }
    }
  }

  if (names.empty()) return 0;
  set_codes(*copy, names);
  AddRequestQuote(copy.get());
  return 1;
}

int32_t vexoDataProcessor::SetStdSymbol_Frequency_Delay(const char* symbol, int32_t frequency,
                                                       int32_t delay) {
  vexo::CriticalSectionLock hold(m_csRequest);
  m_nRequestVersion.fetch_add(1);
  std::memset(m_szStdSymbol, 0, sizeof(m_szStdSymbol));
  if (symbol != nullptr) {
    std::strncpy(m_szStdSymbol, symbol, sizeof(m_szStdSymbol) - 1);
  }
  m_nStdFrequency = frequency;
  m_nStdDelay = delay;
  return 1;
}

void vexoDataProcessor::SetCallbackFcn(SubQuoteCallbackFcn callback) { m_pfnCallback.store(callback); }

void vexoDataProcessor::WriteDataInfoLog(const char*, uint32_t) {}

// --- Threads: start and stop -----------------------------------------------------------------

DWORD WINAPI vexoDataProcessor::_ThreadForReqSubQuote(void* processor) {
  if (processor == nullptr) return static_cast<DWORD>(-1);
  return static_cast<DWORD>(static_cast<vexoDataProcessor*>(processor)->HandleReqSubQuote());
}

int32_t vexoDataProcessor::StartDataProcessor() {
  if (m_bStarted.load() != 0 || m_hDataReady == nullptr) return 0;
  CpySubQuoteVector();
  ClearDataProcessor();
  m_hRunGate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (m_hRunGate == nullptr) return 0;
  // A run begins unpaused, whatever the previous run was stopped in.
  m_bPauseRequest = 0;
  m_bPaused = 0;
  m_bSuspended = 0;
  m_bReqThreadIdle = 0;
  m_bPublishIdle = 0;

  m_bStopping = 0;
  m_reqLease = std::make_shared<vexo::ThreadLease>();
  m_publishLease = std::make_shared<vexo::ThreadLease>();
  m_hStopReq = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hStopReq != nullptr) {
    m_hReqThread = vexo::ThreadLease::start(m_reqLease, _ThreadForReqSubQuote, this, CREATE_SUSPENDED);
  }
  m_hStopPublish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hStopPublish != nullptr) {
    m_hPublishThread =
        vexo::ThreadLease::start(m_publishLease, _ThreadForPublishSubQuote, this, CREATE_SUSPENDED);
  }
  // Both threads or neither: a thread that runs alone could never be stopped properly.
  bool ok = m_hReqThread != nullptr && m_hPublishThread != nullptr;
  if (ok && ResumeThread(m_hReqThread) == static_cast<DWORD>(-1)) ok = false;
  if (ok && ResumeThread(m_hPublishThread) == static_cast<DWORD>(-1)) ok = false;
  if (!ok) {
    write_log(u"data processor: its threads could not be started");
    CloseThreadPair();
    return -1;
  }
  m_bStarted = 1;
  return 1;
}

void vexoDataProcessor::WaitThreadEnd(HANDLE& thread, HANDLE stop_event,
                                      std::shared_ptr<vexo::ThreadLease>& lease, const char* who) {
  if (thread != nullptr) {
    // A thread held inside the consumer's callback or a message box is not waited for: once
    // abandoned it ends after that call without touching this object.
    if (!vexo::stop_thread(thread, stop_event, kStopWaitMs, who) && lease != nullptr) lease->abandon();
    CloseHandle(thread);
    thread = nullptr;
  }
  lease.reset();
}

void vexoDataProcessor::CloseThreadPair() {
  m_bStopping = 1;
  for (HANDLE event : {m_hStopReq, m_hStopPublish, m_hReplyEvent, m_hSubscribeEvent, m_hRunGate}) {
    if (event != nullptr) SetEvent(event);
  }
  // A thread still held at creation is let go so that it sees its stop event and ends; one
  // that could not be started has nothing to wait for.
  for (HANDLE* thread : {&m_hReqThread, &m_hPublishThread}) {
    if (*thread != nullptr && ResumeThread(*thread) == static_cast<DWORD>(-1)) {
      CloseHandle(*thread);
      *thread = nullptr;
    }
  }
  WaitThreadEnd(m_hReqThread, m_hStopReq, m_reqLease, "data processor request thread");
  WaitThreadEnd(m_hPublishThread, m_hStopPublish, m_publishLease, "data processor publish thread");
  if (m_hReplyEvent != nullptr) ResetEvent(m_hReplyEvent);
  if (m_hSubscribeEvent != nullptr) ResetEvent(m_hSubscribeEvent);
  for (HANDLE* event : {&m_hStopReq, &m_hStopPublish, &m_hRunGate}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  // Both threads have ended or been abandoned (neither reads the flag again): a stopped
  // processor is not one that is being told to stop.
  m_bStopping = 0;
}

int32_t vexoDataProcessor::StopDataProcessor() {
  if (m_bStarted.load() == 0) return 0;
  if (m_bSuspended.load() != 0) ResumeDataProcessor();
  // The threads go idle at their next step and end at the stop that follows at once: the
  // pause's wait for their idle point is not needed.
  m_bPauseRequest = 1;
  CloseThreadPair();
  // The threads have ended or been abandoned: neither touches the spare blocks again.
  ReleaseSpareBlocks(true);
  m_bStarted = 0;
  m_bPaused = 0;
  m_bPauseRequest = 0;
  CancelSubQuoteItem();
  return 1;
}

void vexoDataProcessor::WakeThreads() {
  SetEvent(m_hRequestWake);
  SetEvent(m_hPublishWake);
}

// --- Suspend, pause, restart -------------------------------------------------------------------

int32_t vexoDataProcessor::SuspendDataProcessor() {
  if (m_bStarted.load() == 0 || m_bSuspended.load() != 0) return 0;
  if (WaitForSingleObject(m_hStopReq, 0) == WAIT_OBJECT_0 ||
      WaitForSingleObject(m_hStopPublish, 0) == WAIT_OBJECT_0) {
    return 0;
  }
  m_bSuspended = 1;
  ResetEvent(m_hRunGate);
  return 1;
}

int32_t vexoDataProcessor::ResumeDataProcessor() {
  if (m_bStarted.load() == 0 || m_bSuspended.load() == 0) return 0;
  m_bSuspended = 0;
  SetEvent(m_hRunGate);
  return 1;
}

int32_t vexoDataProcessor::PauseDataProcessor() {
  if (m_bStarted.load() == 0 || m_bPaused.load() != 0) return 0;
  if (m_bSuspended.load() != 0) ResumeDataProcessor();
  m_bReqThreadIdle = 0;
  m_bPublishIdle = 0;
  m_bPauseRequest = 1;
  // Wake the request thread out of its waits for server answers, and both out of their idle
  // waits.
  SetEvent(m_hReplyEvent);
  SetEvent(m_hSubscribeEvent);
  WakeThreads();
  // A thread counts as idle when it says so or has ended (the callback may have ended the
  // publish thread); each tells the idle event. The wait is bounded: a thread held in the
  // consumer's callback or a message box must not hang the consumer's window.
  const auto idle = [](const std::atomic<int32_t>& flag, HANDLE thread) {
    return flag.load() != 0 || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  };
  const uint64_t start = GetTickCount64();
  while (!(idle(m_bReqThreadIdle, m_hReqThread) && idle(m_bPublishIdle, m_hPublishThread))) {
    const uint64_t waited = GetTickCount64() - start;
    if (waited >= kPauseWaitMs) {
      write_log(u"data processor: pause did not find both threads idle within %u ms", kPauseWaitMs);
      break;
    }
    WaitForSingleObject(m_hIdleEvent, static_cast<DWORD>(kPauseWaitMs - waited));
  }
  ResetEvent(m_hReplyEvent);
  ResetEvent(m_hSubscribeEvent);
  CancelSubQuoteItem();
  m_bPaused = 1;
  return 1;
}

int32_t vexoDataProcessor::ContinueDataProcessor() {
  if (m_bStarted.load() == 0 || m_bPaused.load() == 0) return 0;
  int32_t date, day_kind, time, retreat;
  {
    vexo::CriticalSectionLock hold(m_csPublished);
    date = m_nCurDate;
    day_kind = m_nCurDayKind;
    time = timestamp_to_himmssms(m_nCurTime);
    retreat = m_bRetreat;
  }
  UpdateDataProcessor(date, day_kind, time, retreat);
  m_bPaused = 0;
  return 1;
}

int32_t vexoDataProcessor::UpdateDataProcessor(int32_t date, int32_t dayKind, int32_t time,
                                               int32_t retreat) {
  if (m_bStarted.load() == 0 || m_bPaused.load() == 0) return 0;
  if (m_bSuspended.load() != 0) ResumeDataProcessor();

  Position restart{date, dayKind, himmssms_to_timestamp(time)};
  Position current;
  {
    vexo::CriticalSectionLock hold(m_csPublished);
    current = Position{m_nCurDate, m_nCurDayKind, m_nCurTime};
  }
  if (position_before(current, restart)) restart = current;

  ClearDataProcessor();
  {
    vexo::CriticalSectionLock hold(m_csPublished);
    m_nBeginDate = m_nCurDate = restart.nDate;
    m_nBeginDayKind = m_nCurDayKind = restart.nDayKind;
    m_nBeginTime = m_nCurTime = restart.nTime;
    m_bRetreat = retreat;
  }
  {
    vexo::CriticalSectionLock hold(m_csRequest);
    std::erase_if(m_vecWorkRequest, [&](tagCPlusSubscribeQuote* work) {
      if (work->nBeginDate < restart.nDate && (work->nEndDate == 0 || work->nEndDate > restart.nDate)) {
        work->nBeginDate = restart.nDate;
        return false;
      }
      if (work->nEndDate == 0 || work->nEndDate >= restart.nDate) return false;
      SendDataProcessorOver(work);
      return true;
    });
    std::erase_if(m_workCopies, [this](const std::unique_ptr<tagCPlusSubscribeQuote>& copy) {
      return std::find(m_vecWorkRequest.begin(), m_vecWorkRequest.end(), copy.get()) ==
             m_vecWorkRequest.end();
    });
  }

  const std::string line = vexo::format_a(
      "update data processor :retreat= %d, beginDate= %d, beginTime= %d, curDate= %d, curTime= %d\n",
      retreat, restart.nDate, timestamp_to_himmssms(restart.nTime), current.nDate,
      timestamp_to_himmssms(current.nTime));
  WriteDataInfoLog(line.c_str(), static_cast<uint32_t>(line.size()));
  m_bPauseRequest = 0;
  m_bPaused = 0;
  WakeThreads();
  return 1;
}

// --- Runs and configuration ------------------------------------------------------------------

void vexoDataProcessor::DeleteRequests() {
  m_nRequestVersion.fetch_add(1);
  m_vecRequest.clear();
  m_vecWorkRequest.clear();
  m_mapRequestByName.clear();
  m_mapRequestByCode.clear();
  m_requestCopies.clear();
  m_workCopies.clear();
}

void vexoDataProcessor::CpySubQuoteVector() {
  vexo::CriticalSectionLock hold(m_csRequest);
  m_vecWorkRequest.clear();
  m_workCopies.clear();
  AdjustStdSymbol();
  for (const tagCPlusSubscribeQuote* request : m_vecRequest) {
    m_workCopies.push_back(std::make_unique<tagCPlusSubscribeQuote>(*request));
    m_vecWorkRequest.push_back(m_workCopies.back().get());
  }
}

void vexoDataProcessor::AdjustStdSymbol() {
  vexo::CriticalSectionLock hold(m_csRequest);
  const std::string_view std_symbol = vexo::text_field(m_szStdSymbol);
  auto found = std::find_if(m_vecRequest.begin(), m_vecRequest.end(),
                            [&](const tagCPlusSubscribeQuote* request) {
                              if (request->szStdSymbol[0] != 0) return true;
                              return request->nFrequency == m_nStdFrequency && !std_symbol.empty() &&
                                     vexo::text_field(request->szCodes).find(std_symbol) !=
                                         std::string_view::npos;
                            });
  if (found != m_vecRequest.end()) {
    tagCPlusSubscribeQuote* request = *found;
    std::string symbol(request->szStdSymbol[0] != 0 ? vexo::text_field(request->szStdSymbol)
                                                    : std_symbol);
    symbol.resize(std::min<std::size_t>(symbol.size(), 19));
    std::vector<std::string> names = vexo::dataengine::split_names(request->szCodes);
    const auto at = std::find(names.begin(), names.end(), symbol);
    if (at != names.end()) {
      names.erase(at);
      names.push_back(symbol);
    }
    set_codes(*request, names);
    m_vecRequest.erase(found);
    m_vecRequest.push_back(request);
  }
}

void vexoDataProcessor::ClearDataProcessor() {
  m_mapTempQuote.clear();
  m_nLastPublishCycles = -1;
  CancelSubQuoteItem();
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    for (std::queue<ans_sub_quote_data>* queue : {&m_queuePublish, &m_queueHold}) {
      while (!queue->empty()) {
        ReleaseElementData(queue->front());
        queue->pop();
      }
    }
    ResetEvent(m_hDataReady);
    // A producer waiting at the high water mark finds room.
    m_bProducerWaiting = false;
    SetEvent(m_hQueueRoom);
  }
  DropReplyAccumulation(false);
  DropReplyAccumulation(true);
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    for (tagReadyReply& reply : m_vecReadyReply) kel_memory_release(reply.pData);
    m_vecReadyReply.clear();
  }
  ReleaseSpareBlocks(false);
  SetLivePhase(false);
  ClearHistoryDataCache();
}

void vexoDataProcessor::SetLivePhase(bool live) {
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    m_bLivePhase = live ? 1 : 0;
    // Everything is published only in the live phase; the publish thread says so once it finds
    // the queue empty.
    if (!live) m_bAllPublished = 0;
  }
  if (m_hPublishWake != nullptr) SetEvent(m_hPublishWake);
}

void vexoDataProcessor::ClearAll() {
  ClearCurPublishQuoteMinute();
  m_nCurMinuteDate = 0;
  m_nCurMinuteDayKind = 0;
  m_nCurMinuteTime = 0;
  m_nCurMinuteExpected = 0;
  m_vecCurMinuteWanted.clear();
  m_vecCurMinuteCame.clear();
  m_nCurMinuteCame = 0;
  m_bCurMinuteDelivered = false;

  {
    vexo::CriticalSectionLock hold(m_csRequest);
    m_vecMarket.clear();
    DeleteRequests();
  }

  {
    vexo::CriticalSectionLock hold(m_csPublished);
    m_mapLastPublished.clear();
    m_nCurDate = m_nCurTime = m_nCurDayKind = 0;
    m_nBeginDate = m_nBeginTime = m_nBeginDayKind = 0;
    m_bRetreat = 0;
  }

  m_bNotifyForReqOver = 0;
  m_bReqThreadIdle = 0;
  m_bPublishIdle = 0;
  m_bPauseRequest = 0;
  m_bLivePhase = 0;
  m_bAllPublished = 0;
  m_bPaused = 0;
  m_bSuspended = 0;
  m_bCheckValidTradeTime = 0;
  ClearDataProcessor();
}

void vexoDataProcessor::ClearHistoryDataCache() {
  for (auto& entry : m_mapHistoryCache) {
    tagHistoryCacheItem* item = entry.second;
    if (item == nullptr) continue;
    kel_memory_release(item->pRecords);
    char* block = reinterpret_cast<char*>(item);
    kel_memory_release(block);
  }
  m_mapHistoryCache.clear();
}

int32_t vexoDataProcessor::ClearSubQuoteItemVector(std::vector<tagSubQuoteItem>& groups) {
  for (tagSubQuoteItem& group : groups) {
    kel_memory_release(group.pItems);
    kel_memory_release(group.pState);
  }
  groups.clear();
  return 1;
}

// --- End markers and queue producers -----------------------------------------------------------

int32_t vexoDataProcessor::DataProcessorOver() {
  vexo::CriticalSectionLock requests(m_csRequest);
  vexo::CriticalSectionLock subscriptions(m_csSubItem);
  for (const tagCPlusSubscribeQuote* work : m_vecWorkRequest) {
    const bool live =
        std::any_of(m_vecSubItem.begin(), m_vecSubItem.end(),
                    [work](const tagSubQuoteItem& group) { return group.pRequest == work; }) ||
        std::any_of(m_mapDailySub.begin(), m_mapDailySub.end(),
                    [work](const auto& entry) { return entry.second.pRequest == work; });
    if (!live) SendDataProcessorOver(work);
  }
  return 1;
}

int32_t vexoDataProcessor::SendDataProcessorOver(const tagCPlusSubscribeQuote* request) {
  if (request == nullptr) return 0;
  ans_sub_quote_data marker{};
  marker.nType = vexo::dataengine::kind_of_frequency(request->nFrequency);
  marker.pData = nullptr;
  std::memcpy(marker.szName, request->szName, sizeof(marker.szName));
  marker.bOver = 1;
  vexo::CriticalSectionLock hold(m_csQueue);
  PushPublishLocked(marker);
  return 0;
}

void vexoDataProcessor::PushPublishLocked(const ans_sub_quote_data& element) {
  // The ready event is set while elements wait: the publish thread clears it when it finds the
  // queue empty, so only the push that fills an empty queue has to set it.
  if (m_queuePublish.empty() && m_hDataReady != nullptr) SetEvent(m_hDataReady);
  m_queuePublish.push(element);
}

int32_t vexoDataProcessor::IsReturn() {
  // The run gate is reset only while suspended, and a stop sets the stopping flag before its
  // events: a running processor answers from its flags alone.
  if (m_bSuspended.load() != 0 && m_hRunGate != nullptr) WaitForSingleObject(m_hRunGate, INFINITE);
  if (m_bStopping.load() != 0) return 1;
  return m_bPauseRequest.load() != 0 ? 1 : 0;
}

int32_t vexoDataProcessor::SetPublishDataQueue(std::queue<ans_sub_quote_data>* queue) {
  vexo::CriticalSectionLock hold(m_csQueue);
  m_pLiveQueue = queue;
  return 1;
}

int32_t vexoDataProcessor::PushbackAnsSubQuoteDataToQueue(ans_sub_quote_data& element) {
  return PushbackAnsSubQuoteDataToQueue(&element, 1) == 1 ? 1 : 0;
}

size_t vexoDataProcessor::PushbackAnsSubQuoteDataToQueue(ans_sub_quote_data* elements, size_t count) {
  // The queue's lock is held for at most this many pushes at a time.
  constexpr size_t kPushRun = 256;
  size_t queued = 0;
  bool blocked = false;
  while (queued < count && IsReturn() == 0) {
    {
      vexo::CriticalSectionLock hold(m_csQueue);
      for (size_t run = 0; queued < count && run < kPushRun; ++run) {
        const auto size = static_cast<int64_t>(m_queuePublish.size());
        if (size >= m_nHighWater) {
          blocked = true;
        } else if (size <= m_nLowWater) {
          blocked = false;
        }
        if (blocked) break;
        PushPublishLocked(elements[queued++]);
      }
      if (!blocked) continue;
      // The publish thread sets the room event once it has taken the queue down to the low
      // water mark.
      m_bProducerWaiting = true;
      ResetEvent(m_hQueueRoom);
    }
    const HANDLE wake[] = {m_hStopReq, m_hRequestWake, m_hQueueRoom};
    WaitForMultipleObjects(3, wake, FALSE, INFINITE);
  }
  return queued;
}

int32_t vexoDataProcessor::PushLiveElement(ans_sub_quote_data& element) {
  std::queue<ans_sub_quote_data>* queue = nullptr;
  {
    vexo::CriticalSectionLock hold(m_csQueue);
    queue = m_pLiveQueue;
    if (queue == &m_queuePublish) {
      PushPublishLocked(element);
    } else if (queue != nullptr) {
      queue->push(element);
    }
  }
  if (queue == nullptr) {
    ReleaseElementData(element);
    return 0;
  }
  return 1;
}

// --- The request thread's loop -----------------------------------------------------------------

bool vexoDataProcessor::HasLiveSubscriptions() {
  vexo::CriticalSectionLock hold(m_csSubItem);
  return !m_vecSubItem.empty() || !m_mapDailySub.empty();
}

int32_t vexoDataProcessor::HandleReqSubQuote() {
  // Stop, or something to look at: a pause or restart, a reply to store.
  const HANDLE wake[] = {m_hStopReq, m_hRequestWake};
  for (;;) {
    if (m_bStopping.load() != 0) return 1;
    if (m_bPauseRequest.load() != 0) {
      m_bReqThreadIdle = 1;
      SetEvent(m_hIdleEvent);
      WaitForMultipleObjects(2, wake, FALSE, INFINITE);
      continue;
    }
    m_bReqThreadIdle = 0;
    if (m_bLivePhase.load() == 0) {
      const int32_t completed = RunHistoryPhase();
      // Abandoned inside a message box: the processor may be gone.
      if (vexo::ThreadLease::abandoned_here()) return 0;
      // A phase that failed is tried again on the next pass, one millisecond later.
      if (completed == 0) WaitForMultipleObjects(2, wake, FALSE, 1);
      continue;
    }
    StoreReadyReplies();
    Subscribe(0);
    // Subscriptions follow the clock, which no event announces: they are brought in line every
    // millisecond while there are any. Without any, the thread waits for something to do.
    WaitForMultipleObjects(2, wake, FALSE, HasLiveSubscriptions() ? 1 : INFINITE);
  }
}
