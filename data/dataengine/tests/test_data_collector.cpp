// The history collectors with their scheduler: one request at a time across windows, answers in
// parts, the missing-data block, notices and the network failure.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/data_collector.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/request_support.h"
#include "data/dataengine/tests/test_window.h"
#include "platform/kernel/wait_probe.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"

namespace vexo::dataengine::test {
namespace {

// What the test windows received.
struct Notice {
  HWND window;
  UINT message;
  WPARAM code;
  std::string payload;  // the missing-data block's bytes, or the lost text in UTF-8
};
std::vector<Notice>& notices() {
  static std::vector<Notice> n;
  return n;
}

LRESULT notice_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_VEXO_COLLECTOR_NOTICE || message == WM_VEXO_DOWNLOAD_PROGRESS) {
    Notice n{window, message, w, {}};
    if (message == WM_VEXO_COLLECTOR_NOTICE && w == COLLECTOR_NOTICE_MISSING) {
      n.payload.assign(reinterpret_cast<const char*>(l), sizeof(tagMissingDataBlock));
    } else if (l != 0) {
      n.payload = u16_to_utf8(reinterpret_cast<const char16_t*>(l), OnInvalid::replace).value_or("");
    }
    notices().push_back(n);
    vexoFreeCollectorNotice(message, w, l);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

HWND make_window() { return make_test_window(u"CollectorTestWnd", notice_proc); }

// Runs the test thread's messages until `done` holds (at most the test patience).
bool pump_until(const std::function<bool()>& done) {
  return vexo::testing::wait_until([&] {
    vexo::testing::run_until_idle();
    return done();
  });
}

int count_notices(HWND window, WPARAM code) {
  int n = 0;
  for (const Notice& x : notices()) n += x.window == window && x.message == WM_VEXO_COLLECTOR_NOTICE && x.code == code;
  return n;
}

// A server that answers the collectors' daily requests on its own thread, part by part, and
// keeps an order log of what was sent and answered.
class FakeDailyServer {
 public:
  FakeDailyServer() : thread_([this] { serve(); }) { instance() = this; previous_ = set_socket_request(&send); }
  ~FakeDailyServer() {
    set_socket_request(previous_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    instance() = nullptr;
  }
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

 private:
  static FakeDailyServer*& instance() {
    static FakeDailyServer* s = nullptr;
    return s;
  }
  static int send(HWND window, uint32_t command, const void* body, uint32_t length, int32_t) {
    FakeDailyServer* self = instance();
    std::lock_guard<std::mutex> lock(self->mutex_);
    tagReqHistorydata request{};
    const char* b = static_cast<const char*>(body);
    if (command != cmd_historydata_collecter || !read_record(b, b + length, request)) return 0;
    self->log_.push_back("send " + std::string(text_field(request.code)));
    self->queue_.push_back({window, request});
    self->wake_.notify_all();
    return 1;
  }
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      const auto [window, request] = queue_.front();
      queue_.pop_front();
      lock.unlock();
      answer(window, request);
      lock.lock();
    }
  }
  // The bars from 20231228 on, in three parts for 600001 and one part otherwise.
  void answer(HWND window, const tagReqHistorydata& request) {
    const std::string code(text_field(request.code));
    std::vector<tagHistoryData> bars;
    int close = 100;
    for (int32_t date : kTradeDates) {
      if (date >= 20231228) bars.push_back(daily(static_cast<uint32_t>(date), close++));
    }
    const size_t parts = code == "600001" ? 3 : 1;
    const size_t per = (bars.size() + parts - 1) / parts;
    for (size_t p = 0; p < parts; ++p) {
      // A part arrives only once the scheduler has taken the one before: the collector sees the
      // answer in pieces, as from a real server.
      vexo::testing::wait_until([] { return _recv_messege_queue_.Size() == 0; });
      const std::vector<tagHistoryData> slice(bars.begin() + static_cast<long>(std::min(p * per, bars.size())),
                                              bars.begin() + static_cast<long>(std::min((p + 1) * per, bars.size())));
      const std::string items = daily_items(slice);
      tagAnsHistorydata h{};
      h.market = request.market;
      std::memcpy(h.code, request.code, sizeof h.code);
      h.begin_date = static_cast<int32_t>(bars.front().date);
      h.more = p + 1 < parts ? 1 : 0;
      h.count = static_cast<int32_t>(slice.size());
      h.length = static_cast<uint32_t>(items.size());
      const std::string body = record_bytes(h) + items;
      uint8_t* block = vexo_memory_malloc(static_cast<int32_t>(body.size()), nullptr);
      std::memcpy(block, body.data(), body.size());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back("answer " + code + " part " + std::to_string(p + 1) + "/" + std::to_string(parts));
      }
      vexoPushRecvQueue(vexoDataCollecter::GetCollecterByHandler(window), reinterpret_cast<intptr_t>(block),
                        static_cast<int32_t>(body.size()));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<HWND, tagReqHistorydata>> queue_;
  std::vector<std::string> log_;
  bool stopping_ = false;
  SocketRequestFn previous_ = nullptr;
  std::thread thread_;
};

class DataCollector : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    notices().clear();
    ASSERT_EQ(vexoDataCollecterInit(), 1);
  }
  void TearDown() override {
    vexoDataCollecterExit();
    EngineTest::TearDown();
  }
};

TEST_F(DataCollector, TwoWindowsAreServedOneRequestAtATime) {
  FakeDailyServer server;
  HWND w1 = make_window();
  HWND w2 = make_window();
  vexoDataCollecter* c1 = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w1);
  vexoDataCollecter* c2 = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w2);
  c1->AddStock(u"SH600000");
  c1->AddStock(u"SH600001");
  c2->AddStock(u"SZ000001");
  c1->RequestAllStockData();
  c2->RequestAllStockData();
  pump_until([&] { return count_notices(w1, 1) == 1 && count_notices(w2, 1) == 1; });
  EXPECT_EQ(count_notices(w1, 1), 1);
  EXPECT_EQ(count_notices(w2, 1), 1);
  EXPECT_EQ(server.log(), (std::vector<std::string>{"send 600000", "answer 600000 part 1/1", "send 600001",
                                                    "answer 600001 part 1/3", "answer 600001 part 2/3",
                                                    "answer 600001 part 3/3", "send 000001",
                                                    "answer 000001 part 1/1"}));
  const std::vector<std::string> expected = {"20231228 100", "20231229 101", "20240102 102",
                                             "20240103 103", "20240104 104", "20240105 105"};
  EXPECT_EQ(python_records(home() + "data/SH600001/daily/SH600001.quote", 122, "I@0 i@21"), expected)
      << "the three parts written as one answer";
  EXPECT_EQ(python_records(home() + "data/SZ000001/daily/SZ000001.quote", 122, "I@0 i@21"), expected);
  EXPECT_EQ(vexoClearCollecterByHandler(w1), 1);
  EXPECT_EQ(vexoClearCollecterByHandler(w2), 1);
  delete c1;
  delete c2;

  // Everything is on disk now: a new collector finishes at once without a request.
  vexoDataCollecter* again = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w1);
  again->AddStock(u"SH600001");
  again->RequestAllStockData();
  EXPECT_EQ(again->m_nResult, 1);
  pump_until([&] { return count_notices(w1, 1) == 2; });
  EXPECT_EQ(count_notices(w1, 1), 2);
  EXPECT_EQ(server.log().size(), 8u);
  delete again;
  DestroyWindow(w1);
  DestroyWindow(w2);
}

TEST_F(DataCollector, MissingDataBlockMatchesPythonStruct) {
  HWND w = make_window();
  // Every recent day is on disk; the days before 20231229 are not.
  for (const char* name : {"SH600000", "SZ000001"}) {
    for (int32_t date : {20231229, 20240102, 20240103, 20240104}) {
      const std::string n(name);
      put("data/" + n + "/minute/" + std::to_string(date / 100) + "/" + n + "_" + std::to_string(date) + ".quote",
          std::string(227, '\1'));
    }
  }
  vexoDataCollecter* c = vexoDataCollecter::GetInstance(DATA_COL_MINUTE, w);
  c->AddStock(u"SH600000");
  c->AddStock(u"SZ000001");
  c->SetReqDate(20240105, 20231225);
  c->RequestAllStockData();
  EXPECT_EQ(c->m_nResult, 4);
  pump_until([&] { return count_notices(w, 4) == 1; });
  ASSERT_EQ(count_notices(w, 4), 1);
  std::string block;
  for (const Notice& n : notices()) {
    if (n.code == 4) block = n.payload;
  }
  const vexo::testing::RunResult py = vexo::testing::run_python(
      "import struct, sys\n"
      "sys.stdout.write(struct.pack('<ii1024sii1024x', int(sys.argv[1]), 1, b'SH600000,SZ000001,', 20231225,"
      " 20240105).hex())\n",
      {std::to_string(reinterpret_cast<intptr_t>(w))});
  std::string hex;
  for (unsigned char ch : block) {
    static const char* digits = "0123456789abcdef";
    hex += digits[ch >> 4];
    hex += digits[ch & 15];
  }
  EXPECT_EQ(block.size(), 2064u);
  EXPECT_EQ(hex, py.out);
  delete c;
  DestroyWindow(w);
}

TEST_F(DataCollector, AMinuteDayWithoutDataIsReportedInTheDoneNotice) {
  RecordingSender sender;
  HWND w = make_window();
  vexoDataCollecter* c = vexoDataCollecter::GetInstance(DATA_COL_MINUTE, w);
  c->AddStock(u"SH600000");
  c->SetReqDate(20240103, 20240104);
  c->RequestAllStockData();
  EXPECT_EQ(c->m_nResult, 2);
  // Two requests, one after the other: 20240103 and 20240104.
  for (int32_t date : {20240103, 20240104}) {
    std::vector<SentRequest> sent;
    pump_until([&] {
      std::vector<SentRequest> more = RecordingSender::take();
      sent.insert(sent.end(), more.begin(), more.end());
      return !sent.empty();
    });
    ASSERT_EQ(sent.size(), 1u);
    tagReqMinuteData request{};
    ASSERT_TRUE(read_record(sent[0].body.data(), sent[0].body.data() + sent[0].body.size(), request));
    EXPECT_EQ(+request.date, date);
    tagAnsMinuteData h{};
    set_text_field(h.code, "600000");
    h.date = date;
    uint8_t* answer = vexo_memory_malloc(sizeof h, nullptr);
    std::memcpy(answer, &h, sizeof h);
    vexoPushRecvQueue(c, reinterpret_cast<intptr_t>(answer), sizeof h);
  }
  pump_until([&] { return count_notices(w, 1) == 1; });
  ASSERT_EQ(count_notices(w, 1), 1);
  for (const Notice& n : notices()) {
    if (n.code == 1) {
      EXPECT_EQ(n.payload, " SH600000,20240103 SH600000,20240104");
    }
  }
  int progress = 0;
  for (const Notice& n : notices()) progress += n.message == WM_VEXO_DOWNLOAD_PROGRESS;
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(vexoClearCollecterByHandler(w), 1);
  delete c;
  DestroyWindow(w);
}

TEST_F(DataCollector, NetworkFailureTellsEveryWindowAndFreesQueuedWork) {
  // No scheduler takes the work below (a running one picks it up at once): it stays queued
  // until the network failure drops it.
  vexoDataCollecterExit();
  HWND windows[3] = {make_window(), make_window(), make_window()};
  std::vector<vexoDataCollecter*> collectors;
  for (HWND w : windows) collectors.push_back(vexoDataCollecter::GetInstance(DATA_COL_TICK, w));
  const int64_t blocks = vexo_memory_blocks_in_use();
  // Work that is never processed: a queued request body and a queued reply.
  _req_messege_queue_.Post(new vexoReqMessege(collectors[0], vexo_memory_malloc(28, nullptr), 28));
  vexoPushRecvQueue(collectors[1], reinterpret_cast<intptr_t>(vexo_memory_malloc(34, nullptr)), 34);
  vexoHandleNetException();
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks) << "dropped messages free their bodies";
  pump_until([&] { return count_notices(windows[0], 8) + count_notices(windows[1], 8) + count_notices(windows[2], 8) == 3; });
  for (HWND w : windows) EXPECT_EQ(count_notices(w, 8), 1);
  for (vexoDataCollecter* c : collectors) delete c;
  for (HWND w : windows) DestroyWindow(w);
}

TEST_F(DataCollector, RegistryKeepsTheFirstCollectorOfAWindow) {
  HWND w = make_window();
  EXPECT_EQ(vexoDataCollecter::GetInstance(static_cast<eDataColType>(4), w), nullptr);
  vexoDataCollecter* first = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w);
  vexoDataCollecter* second = vexoDataCollecter::GetInstance(DATA_COL_MINUTE, w);
  EXPECT_EQ(vexoDataCollecter::GetCollecterByHandler(w), first);
  delete second;
  EXPECT_EQ(vexoDataCollecter::GetCollecterByHandler(w), first);
  delete first;
  EXPECT_EQ(vexoDataCollecter::GetCollecterByHandler(w), nullptr);
  EXPECT_EQ(vexoClearCollecterByHandler(w), 1) << "a window without a collector";
  DestroyWindow(w);
}

// Waits until the recording sender has seen `n` requests (at most the test patience); returns
// them.
std::vector<SentRequest> wait_for_requests(size_t n) {
  std::vector<SentRequest> sent;
  vexo::testing::wait_until([&] {
    std::vector<SentRequest> more = RecordingSender::take();
    sent.insert(sent.end(), more.begin(), more.end());
    return sent.size() >= n;
  });
  return sent;
}

void push_empty_daily_answer(vexoDataCollecter* c, const char* code) {
  tagAnsHistorydata h{};
  set_text_field(h.code, code);
  uint8_t* answer = vexo_memory_malloc(sizeof h, nullptr);
  std::memcpy(answer, &h, sizeof h);
  vexoPushRecvQueue(c, reinterpret_cast<intptr_t>(answer), sizeof h);
}

TEST_F(DataCollector, ClearWaitsForTheOutstandingReplyAndDropsTheRest) {
  RecordingSender sender;
  HWND w = make_window();
  vexoDataCollecter* c = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w);
  c->AddStock(u"SH600000");
  c->AddStock(u"SH600001");
  c->RequestAllStockData();
  ASSERT_EQ(wait_for_requests(1).size(), 1u);
  std::atomic<bool> cleared{false};
  std::atomic<DWORD> clearer{0};
  std::thread clearing([&] {
    clearer = GetCurrentThreadId();
    vexoClearCollecterByHandler(w);
    cleared = true;
  });
  // The clear has dropped what was queued and waits (in short timed waits) for the reply.
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    return cleared.load() || (clearer.load() != 0 && vexo::thread_wait(clearer) == vexo::ThreadWait::timed);
  }));
  EXPECT_FALSE(cleared) << "the clear returned while the request was outstanding";
  EXPECT_EQ(_req_messege_queue_.Size(), 0) << "the second request is dropped";
  push_empty_daily_answer(c, "600000");
  clearing.join();
  EXPECT_TRUE(cleared);
  // Another window's request goes out next: nothing of the cleared window came before it.
  HWND other = make_window();
  vexoDataCollecter* next = vexoDataCollecter::GetInstance(DATA_COL_DAILY, other);
  next->AddStock(u"SZ000001");
  next->RequestAllStockData();
  const std::vector<SentRequest> sent = wait_for_requests(1);
  ASSERT_EQ(sent.size(), 1u) << "nothing more is sent for the cleared window";
  EXPECT_EQ(sent[0].window, other);
  push_empty_daily_answer(next, "000001");
  ASSERT_TRUE(pump_until([&] { return count_notices(other, 1) == 1; }));
  EXPECT_EQ(vexoClearCollecterByHandler(other), 1);
  delete next;
  DestroyWindow(other);
  delete c;
  DestroyWindow(w);
}

TEST_F(DataCollector, TheRequestAfterAClearWaitsThePauseEvenWhenTheSchedulerSleptThroughTheClear) {
  // The pre-handler's steps: a collector's clear, then the next step's collector. Nothing is
  // outstanding, so the clear is over before the idle scheduler looks at it; the next request
  // still goes out only once the pause has passed on the platform clock.
  vexo::testing::ScopedVirtualClock clock;
  RecordingSender sender;
  HWND w = make_window();
  vexoDataCollecter* first = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w);
  ASSERT_EQ(vexoClearCollecterByHandler(w), 1);
  delete first;
  vexoDataCollecter* next = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w);
  next->AddStock(u"SH600000");
  next->RequestAllStockData();
  ASSERT_EQ(next->m_nResult & 2, 2) << "the step needs a request";
  const uint64_t cleared_at = clock.tick_ms();
  std::vector<SentRequest> sent;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    std::vector<SentRequest> more = RecordingSender::take();
    sent.insert(sent.end(), more.begin(), more.end());
    return !sent.empty() || vexo::timed_waits_due_at(cleared_at + kCollectorClearPauseMs) > 0;
  }));
  EXPECT_TRUE(sent.empty()) << "a request went out at the end of the clear, without the pause";
  if (sent.empty()) {
    clock.advance(kCollectorClearPauseMs);
    sent = wait_for_requests(1);
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].window, w);
  push_empty_daily_answer(next, "600000");
  ASSERT_TRUE(pump_until([&] { return count_notices(w, 1) == 1; }));
  EXPECT_EQ(vexoClearCollecterByHandler(w), 1);
  delete next;
  DestroyWindow(w);
}

TEST_F(DataCollector, ExitEndsTheSchedulerWhileARequestIsOutstanding) {
  RecordingSender sender;
  HWND w = make_window();
  vexoDataCollecter* c = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w);
  c->AddStock(u"SH600000");
  c->RequestAllStockData();
  ASSERT_EQ(wait_for_requests(1).size(), 1u);
  // The exit's bounded wait runs on a virtual clock that moves 1 ms at a time, each step once the
  // exiting thread and the scheduler wait again: the scheduler must end within the bound by
  // itself, not be left running when it runs out.
  {
    constexpr uint64_t kExitBoundMs = 3000;  // how long vexoDataCollecterExit waits at most
    vexo::testing::ScopedVirtualClock clock;
    std::atomic<bool> exited{false};
    std::atomic<DWORD> exiter{0};
    std::thread exit([&] {
      exiter = GetCurrentThreadId();
      vexoDataCollecterExit();
      exited = true;
    });
    const uint64_t spent = vexo::testing::step_until(
        clock.clock(), [&] { return exited.load(); },
        [&] {
          return exiter.load() != 0 && vexo::thread_wait(exiter) == vexo::ThreadWait::timed &&
                 vexo::timed_waits_due_at(clock.tick_ms() + 1) > 0;
        },
        kExitBoundMs);
    EXPECT_LT(spent, kExitBoundMs) << "the scheduler was left running";
    if (!exited.load()) clock.advance(kExitBoundMs);
    exit.join();
  }
  delete c;
  DestroyWindow(w);
}

TEST_F(DataCollector, NoticesToAGoneWindowAreFreed) {
  // Run under LeakSanitizer: a payload kept after a failed post would be reported at exit.
  HWND w = make_window();
  DestroyWindow(w);
  put("data/SH600000/daily/SH600000.quote", as_bytes(std::vector<tagHistoryData>{daily(kLastTradeDate)}));
  vexoDataCollecter* done = vexoDataCollecter::GetInstance(DATA_COL_DAILY, w);
  done->AddStock(u"SH600000");
  done->RequestAllStockData();
  EXPECT_EQ(done->m_nResult, 1);
  delete done;
  vexoDataCollecter* missing = vexoDataCollecter::GetInstance(DATA_COL_TICK, w);
  missing->AddStock(u"SH600000");
  missing->SetReqDate(20231225, 20231228);
  missing->RequestAllStockData();
  EXPECT_EQ(missing->m_nResult, 4);
  delete missing;
}

}  // namespace
}  // namespace vexo::dataengine::test
