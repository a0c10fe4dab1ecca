// Fixture of the data processor's tests: a published quote store with a few SH, SZ and SQ
// instruments, a processor whose queue the test feeds itself (playing the request thread and
// the live intake), a callback that records every call, and a window on the test thread that
// receives the processor's notices.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/mathbase/market_session.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "data/dataengine/tests/test_window.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/market_records.h"
#include "shared/record_io.h"

namespace vexo::dataengine::processor_test {

inline constexpr int32_t kDate = 20240102;
inline constexpr int32_t kLastTradeDate = 20240105;

// The processor with its producer side opened: tests push elements as the request thread and
// the live intake do, and read the state those threads would.
class FeedProcessor : public vexoDataProcessor {
 public:
  using vexoDataProcessor::CancelSubQuoteItem;
  using vexoDataProcessor::check_valid_tradetime_from_market_frequency;
  using vexoDataProcessor::DataProcessorOver;
  using vexoDataProcessor::GetCurMinuteQuoteDataCount;
  using vexoDataProcessor::PushbackAnsSubQuoteDataToQueue;
  using vexoDataProcessor::PushLiveElement;
  using vexoDataProcessor::SendDataProcessorOver;
  using vexoDataProcessor::Subscribe;

  // What the history phase does before today's data: working copies, then the live groups.
  int32_t FindSubscribeForWork() {
    CpySubQuoteVector();
    return FindSubscribe(m_vecWorkRequest);
  }
  int32_t Pending() const { return m_nPendingSubscribe.load(); }
  HANDLE SubscribeEvent() const { return m_hSubscribeEvent; }
  HANDLE ReplyEvent() const { return m_hReplyEvent; }
  size_t ReadyReplies() {
    vexo::CriticalSectionLock hold(m_csQueue);
    return m_vecReadyReply.size();
  }
  void StoreReady() { StoreReadyReplies(); }
  using vexoDataProcessor::RequestTodayData;
  using vexoDataProcessor::SubscribeHistoryData;
  size_t Groups() {
    vexo::CriticalSectionLock hold(m_csSubItem);
    return m_vecSubItem.size();
  }

  // The test plays the request thread: the real one never completes its history phase.
  int32_t RunHistoryPhase() override { return 0; }

  // What the request thread does when its history phase is complete.
  void EnterLivePhase() {
    SetPublishDataQueue(&m_queuePublish);
    SetLivePhase(true);
  }
  size_t QueueSize() {
    vexo::CriticalSectionLock hold(m_csQueue);
    return m_queuePublish.size();
  }
  std::vector<tagCPlusSubscribeQuote> Requests() {
    std::vector<tagCPlusSubscribeQuote> out;
    for (const auto* r : m_vecRequest) out.push_back(*r);
    return out;
  }
  std::vector<tagCPlusSubscribeQuote> WorkRequests() {
    std::vector<tagCPlusSubscribeQuote> out;
    for (const auto* r : m_vecWorkRequest) out.push_back(*r);
    return out;
  }
  std::vector<int32_t> Markets() const { return m_vecMarket; }
  tagPosition Current() {
    vexo::CriticalSectionLock hold(m_csPublished);
    return tagPosition{m_nCurDate, m_nCurDayKind, m_nCurTime};
  }
  void SetWaterMarks(int32_t high, int32_t low) {
    m_nHighWater = high;
    m_nLowWater = low;
  }

  // Elements with a raw record in a counted pool block. Times are HHMMSSt.
  ans_sub_quote_data Tick(const char* name, const char* code, int32_t date, int32_t time,
                          int32_t last = 1000, uint8_t over = 0) {
    tagMARKETDATABase raw;
    std::memset(&raw, 0, sizeof raw);
    raw.day_kind = 2;
    raw.time = himmssms_to_timestamp(time);
    raw.trade_date = date;
    raw.last = last;
    return Element(0, name, code, &raw, sizeof raw, over);
  }
  ans_sub_quote_data Minute(const char* name, const char* code, int32_t date, int32_t time,
                            int32_t close = 1000, uint8_t over = 0) {
    tagMinuteDataBase raw;
    std::memset(&raw, 0, sizeof raw);
    raw.day_kind = 2;
    raw.time = himmssms_to_timestamp(time);
    raw.trade_date = date;
    raw.close = close;
    return Element(1, name, code, &raw, sizeof raw, over);
  }
  ans_sub_quote_data Daily(const char* name, const char* code, int32_t date, int32_t close = 1000,
                           uint8_t over = 0) {
    tagHistoryData raw;
    std::memset(&raw, 0, sizeof raw);
    raw.date = static_cast<uint32_t>(date);
    raw.close = close;
    return Element(2, name, code, &raw, sizeof raw, over);
  }
  ans_sub_quote_data Element(int32_t type, const char* name, const char* code, const void* raw,
                             size_t size, uint8_t over) {
    ans_sub_quote_data e{};
    e.nType = type;
    e.pData = kel_memory_malloc(static_cast<int32_t>(size + 100));
    std::memcpy(e.pData, raw, size);
    set_text_field(e.szCode, code);
    set_text_field(e.szName, name);
    e.bOver = over;
    return e;
  }
  // What the live subscriptions do for a code of a longer minute period: a zeroed work block
  // with its first-bar flag set.
  void AddMinuteBuild(const char* request, const std::string& code) {
    vexo::CriticalSectionLock hold(m_csSubItem);
    m_mapMinuteBuild[RequestCodeKey(request, code)] = tagMinuteBuild{kel_memory_malloc(kMinuteBuildBytes), 1};
  }
  // Queues a history element (the request thread's producer).
  void Push(ans_sub_quote_data e) { ASSERT_EQ(PushbackAnsSubQuoteDataToQueue(e), 1); }
};

inline tagCPlusSubscribeQuote request(const char* name, int32_t frequency, const char* codes,
                                      int32_t begin = 0, int32_t end = 0) {
  auto r = std::make_unique<tagCPlusSubscribeQuote>();
  std::memset(r.get(), 0, sizeof(tagCPlusSubscribeQuote));
  set_text_field(r->szName, name);
  r->nFrequency = frequency;
  set_text_field(r->szCodes, codes);
  r->nBeginDate = begin;
  r->nEndDate = end;
  return *r;
}

// One callback call as a line of the golden logs:
//   "<kind>[u] <name> <code> <date> <day kind> <HHMMSSt> last=<0|1>", daily bars without day
//   kind and time, an empty record with code "-".
struct Call {
  std::string line;
  std::chrono::steady_clock::time_point at;
  double price;
};

class Recorder {
 public:
  static int32_t Callback(void* context, uint32_t code, intptr_t record, int32_t last) {
    return static_cast<Recorder*>(context)->Record(code, reinterpret_cast<const char*>(record), last);
  }

  // The callback returns -2 on call number n (1-based).
  void StopAt(size_t n) { stop_at_ = n; }

  bool WaitFor(size_t n, int ms = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return calls_.size() >= n; });
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const Call& c : calls_) out.push_back(c.line);
    return out;
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_.size();
  }

 private:
  int32_t Record(uint32_t code, const char* record, int32_t last) {
    const uint32_t kind = code & 0xFFFF;
    char line[256];
    std::string name(reinterpret_cast<const char*>(record));
    double price = 0;
    if (kind == 2) {
      tagAnsCPlusSubQuoteDaily r;
      std::memcpy(&r, record, sizeof r);
      price = r.dPrice[4];
      std::snprintf(line, sizeof line, "%u%s %s %s %d last=%d", kind,
                    code & vexo::kSubQuoteUpdateBit ? "u" : "", name.c_str(),
                    r.szCode[0] ? std::string(text_field(r.szCode)).c_str() : "-", r.nDate, last);
    } else {
      // Ticks and minutes share the layout up to nTime.
      tagAnsCPlusSubQuoteMinute r;
      std::memcpy(&r, record, sizeof r);
      if (kind == 0) {
        tagAnsCPlusSubQuoteTick tick;
        std::memcpy(&tick, record, sizeof tick);
        price = tick.dPrice[4];
      } else {
        price = r.dPrice[4];
      }
      std::snprintf(line, sizeof line, "%u%s %s %s %d %d %d last=%d", kind,
                    code & vexo::kSubQuoteUpdateBit ? "u" : "", name.c_str(),
                    r.szCode[0] ? std::string(text_field(r.szCode)).c_str() : "-", r.nDate,
                    r.nDayKind, r.nTime, last);
    }
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back({line, std::chrono::steady_clock::now(), price});
    cv_.notify_all();
    return calls_.size() == stop_at_ ? -2 : 0;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Call> calls_;
  size_t stop_at_ = 0;
};

inline tagStockBaseIndex instrument(int32_t market, const char* code, uint8_t type, uint8_t decimals) {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  r.key = make_stock_key(static_cast<uint8_t>(market), type, decimals);
  set_text_field(r.code, code);
  r.set_wide_code(utf8_to_u16(code).value());
  r.multiplier = 1;
  return r;
}

inline LRESULT notice_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, msg, w, l);
}

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quote_ = std::make_unique<vexoQuoteData>();
    add_market(0, {instrument(0, "600000", 1, 2), instrument(0, "600001", 1, 2),
                   instrument(0, "60000", 1, 2)});
    add_market(1, {instrument(1, "000001", 1, 2)});
    add_market(3, {instrument(3, "cu2401", 5, 0)});
    previous_ = _dataQuote;
    _dataQuote = quote_.get();

    window_ = test::make_test_window(u"VexoProcessorTestWindow", notice_proc);
    ASSERT_NE(window_, nullptr);
    processor_ = std::make_unique<FeedProcessor>();
    processor_->InitDataProcessor(&recorder_, window_);
    processor_->SetCallbackFcn(&Recorder::Callback);
  }

  void TearDown() override {
    // Whatever a test did, stopping and clearing gives every block back.
    processor_->StopDataProcessor();
    processor_->InitDataProcessor(nullptr, nullptr);
    EXPECT_EQ(processor_->kel_memory_statics(), 0);
    processor_.reset();
    DestroyWindow(window_);
    _dataQuote = previous_;
  }

  void add_market(int32_t market, std::vector<tagStockBaseIndex> list) {
    for (size_t i = 0; i < list.size(); ++i) list[i].list_index = static_cast<uint16_t>(i);
    quote_->SetStockCodeList(market, list.data(), static_cast<int32_t>(list.size()), 16);
    quote_->SetLastTradeDate(market, kLastTradeDate);
  }

  void add(const tagCPlusSubscribeQuote& r) { ASSERT_EQ(processor_->AddRequestQuote(&r), 1); }

  // Posted notices of one message waiting for the test thread (removed).
  std::vector<MSG> notices(UINT message) {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, window_, message, message, PM_REMOVE)) out.push_back(msg);
    return out;
  }

  std::unique_ptr<vexoQuoteData> quote_;
  vexoQuoteData* previous_ = nullptr;
  HWND window_ = nullptr;
  Recorder recorder_;
  std::unique_ptr<FeedProcessor> processor_;
};

}  // namespace vexo::dataengine::processor_test
