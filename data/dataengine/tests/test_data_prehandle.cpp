// vexoDataPreHandle: batches run by the pre-handler's thread against bar files already on disk
// (date and bar-count branches, a custom code), the report for an unknown code, the registry,
// and OnReceive's matching of answers to the waiting step.
#include "data/dataengine/data_prehandle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/datacache/common_data.h"
#include "data/dataengine/collector_queue.h"
#include "data/dataengine/data_collector.h"
#include "data/dataengine/tests/download_program.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/test_window.h"
#include "platform/config/profile.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/process.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "testing/peers.h"

namespace vexo::dataengine::test {
namespace {

// The window's side: forwards answers and notices to its pre-handler and keeps the reports.
struct Consumer {
  vexoDataPreHandle* handler = nullptr;
  std::vector<std::u16string> reports;  // "" for wParam 0
  bool done = false;
  std::vector<ULONG_PTR> copydata;  // dwData of every WM_COPYDATA received
};
Consumer* g_consumer = nullptr;

LRESULT CALLBACK consumer_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (g_consumer == nullptr) return DefWindowProcW(hwnd, msg, w, l);
  if (msg == WM_VEXO_PREHANDLE_REPORT) {
    auto* text = reinterpret_cast<char16_t*>(w);
    g_consumer->reports.push_back(text ? std::u16string(text) : std::u16string());
    delete[] text;
    g_consumer->done = true;
    return 0;
  }
  if (msg == WM_COPYDATA) g_consumer->copydata.push_back(reinterpret_cast<const COPYDATASTRUCT*>(l)->dwData);
  if (msg == WM_VEXO_SOCKET_ANSWER || msg == WM_VEXO_COLLECTOR_NOTICE || msg == WM_COPYDATA) {
    if (g_consumer->handler) return g_consumer->handler->OnReceive(msg, w, l);
    vexoFreeCollectorNotice(msg, w, l);
    return 0;
  }
  if (msg == WM_VEXO_DOWNLOAD_PROGRESS) {
    vexoFreeCollectorNotice(msg, w, l);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

tagCPlusSubscribeQuote* make_request(const char* codes, int32_t frequency, int32_t begin, int32_t end) {
  auto* r = new tagCPlusSubscribeQuote{};
  std::strcpy(r->szCodes, codes);
  std::strcpy(r->szName, "batch");
  r->nFrequency = frequency;
  r->nBeginDate = begin;
  r->nEndDate = end;
  return r;
}

int32_t tenths(int32_t hhmmss) {
  return ((hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 + hhmmss % 100) * 10;
}

class PreHandleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(vexoDataCollecterInit(), 1);
    window_ = make_test_window(u"VexoPreHandleConsumer", consumer_proc);
    ASSERT_NE(window_, nullptr);
    g_consumer = &consumer_;
  }
  void TearDown() override {
    vexoCleanDataPreHandle(window_);
    g_consumer = nullptr;
    DestroyWindow(window_);
    vexoDataCollecterExit();
    for (auto* r : requests_) delete r;
    EngineTest::TearDown();
  }
  // Pumps the window's messages until the batch reports (at most the test patience).
  bool pump_until_report() {
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return consumer_.done;
    });
  }
  void write_ticks(const char* name, int32_t date, std::vector<int32_t> times) {
    std::vector<tagMARKETDATABase> ticks;
    for (std::size_t i = 0; i < times.size(); ++i) {
      tagMARKETDATABase t = tick(DAY_KIND_TRADE, tenths(times[i]), static_cast<int32_t>(i + 1));
      t.trade_date = date;
      t.last = 1000 + static_cast<int32_t>(i);
      t.volume = 10 * static_cast<int64_t>(i + 1);
      ticks.push_back(t);
    }
    put("data/" + std::string(name) + "/market/" + std::to_string(date / 100) + "/" + name + "_" +
            std::to_string(date) + ".quote",
        as_bytes(ticks));
  }
  tagCPlusSubscribeQuote* keep(tagCPlusSubscribeQuote* r) {
    requests_.push_back(r);
    return r;
  }
  vexoDataPreHandle* create() {
    consumer_.handler = vexoCreateDataPreHandle(window_);
    return consumer_.handler;
  }

  HWND window_ = nullptr;
  Consumer consumer_;
  std::vector<tagCPlusSubscribeQuote*> requests_;
};

TEST_F(PreHandleTest, RegistryHoldsOnePreHandlerPerWindow) {
  EXPECT_EQ(vexoCreateDataPreHandle(nullptr), nullptr);
  vexoDataPreHandle* first = create();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vexoCreateDataPreHandle(window_), nullptr);
  EXPECT_EQ(vexoGetDataPreHandle(window_), first);
  EXPECT_EQ(vexoCleanDataPreHandle(window_), 1);
  EXPECT_EQ(vexoGetDataPreHandle(window_), nullptr);
  EXPECT_EQ(vexoCleanDataPreHandle(window_), 0);
}

TEST_F(PreHandleTest, UnknownCodeIsReportedAndNothingAfterItIsPrepared) {
  vexoDataPreHandle* handler = create();
  handler->AddSubQuote(keep(make_request("SH999999,SH600000", 0, 20240103, 20240104)));
  ASSERT_EQ(handler->StartPreHandle(), 0);
  ASSERT_TRUE(pump_until_report());
  ASSERT_EQ(consumer_.reports.size(), 1u);
  EXPECT_EQ(consumer_.reports[0], u"SH999999 合约不存在");
}

TEST_F(PreHandleTest, DateBranchWithEverythingOnDiskReportsReady) {
  for (int32_t d : {20240102, 20240103, 20240104}) {
    write_ticks("SH600000", d, {93000, 93001});
    write_ticks("SZ000001", d, {93000});
  }
  vexoDataPreHandle* handler = create();
  // An end before the begin is put in order.
  auto* request = keep(make_request("SH600000,SZ000001", 0, 20240104, 20240102));
  handler->AddSubQuote(request);
  EXPECT_EQ(+request->nBeginDate, 20240102);
  EXPECT_EQ(+request->nEndDate, 20240104);
  ASSERT_EQ(handler->StartPreHandle(), 0);
  ASSERT_TRUE(pump_until_report());
  EXPECT_EQ(consumer_.reports, std::vector<std::u16string>{u""});

  // The batch's requests stay: a later start runs them again.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return !handler->IsRunning(); }));
  consumer_.done = false;
  ASSERT_EQ(handler->StartPreHandle(), 0);
  ASSERT_TRUE(pump_until_report());
  EXPECT_EQ(consumer_.reports.size(), 2u);
}

TEST_F(PreHandleTest, BarCountBranchFindsTheBeginPositionAcrossDays) {
  write_ticks("SH600000", 20240104, {93000, 93100, 93200});
  write_ticks("SH600000", 20240103, {100000, 100100, 100200});
  vexoDataPreHandle* handler = create();
  auto* request = keep(make_request("SH600000", 0, 0, 20240104));
  request->nRangeMode = 1;
  request->nBarNum = 4;
  request->nBackDays = 5;
  request->nBeginDate = 20200101;  // replaced by the computed position
  handler->AddSubQuote(request);
  ASSERT_EQ(handler->StartPreHandle(), 0);
  ASSERT_TRUE(pump_until_report());
  EXPECT_EQ(consumer_.reports, std::vector<std::u16string>{u""});
  // Three bars on the 4th, then backwards on the 3rd: 10:02:00 is the 4th, 10:01:00 the 5th.
  EXPECT_EQ(+request->nBeginDate, 20240103);
  EXPECT_EQ(+request->nBeginDayKind, DAY_KIND_TRADE);
  EXPECT_EQ(+request->nBeginTime, 100100);
}

TEST_F(PreHandleTest, OnReceiveReleasesOnlyTheAwaitedStep) {
  vexoDataPreHandle* handler = create();
  // Nothing waits: a done notice is freed and handled; a network failure asks for deletion.
  auto* empty = new char16_t[kCollectorLostTextChars]{};
  EXPECT_EQ(handler->OnReceive(WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_DONE, reinterpret_cast<LPARAM>(empty)), 1);
  EXPECT_EQ(handler->OnReceive(WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_MISSING, 0), -2);
  EXPECT_EQ(handler->OnReceive(WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_NET_EXCEPTION, 0), -1);
  EXPECT_EQ(handler->OnReceive(WM_VEXO_COLLECTOR_NOTICE, COLLECTOR_NOTICE_STOP_WAITING, 0), -1);
  EXPECT_EQ(handler->OnReceive(0x1234, 0, 0), 1);
}

TEST_F(PreHandleTest, CustomCodeLegsAreCollectedAndTheCodeComputed) {
  auto common = std::make_unique<vexoCommonData>();
  _commonData = common.get();
  tagStockBaseIndex custom = instrument(0, "SPREAD");
  custom.custom = 1;
  quote_->AppendStockCodeList(0, custom);
  tagCustomCodeInfo d{};
  set_text_field(d.code, "SPREAD");
  d.market = 0;
  set_text_field(d.related[0], "SH600000");
  set_text_field(d.related[1], "SZ000001");
  d.related_count = 2;
  set_text_field(d.formula[0], "price<SH600000>-price<SZ000001>");
  common->m_customCodes["0_SPREAD"] = d;
  for (int32_t day : {20240103, 20240104}) {
    write_ticks("SH600000", day, {93001, 93002});
    write_ticks("SZ000001", day, {93000});
  }
  vexoDataPreHandle* handler = create();
  handler->AddSubQuote(keep(make_request("SHSPREAD", 0, 20240103, 20240104)));
  ASSERT_EQ(handler->StartPreHandle(), 0);
  ASSERT_TRUE(pump_until_report());
  EXPECT_EQ(consumer_.reports, std::vector<std::u16string>{u""});
  for (int32_t day : {20240103, 20240104})
    EXPECT_EQ(bytes("data/SHSPREAD/market/202401/SHSPREAD_" + std::to_string(day) + ".quote").size(),
              2 * sizeof(tagCustomFormulaValue));
  vexoCleanDataPreHandle(window_);
  _commonData = nullptr;
}


// Old days missing from the disk go to the download program, which the pre-handler starts from
// its own folder and looks for three times a second apart. When its window came up in that time,
// its answer ("failed": no server answers at the address the shipped configuration of that
// folder names) ends the step; either way the batch still reports ready. (How fast a program
// comes up is the machine's: the answer of a program already up is the download tests'.)
TEST_F(PreHandleTest, OldHistoryIsHandedToTheDownloadProgram) {
  DownloadProgramTurn turn;
  ASSERT_TRUE(turn.held());
  const std::u16string conf = vexo::utf8_to_u16(vexo::testing::bin_dir() + "/config/vexotrader.conf").value();
  const UINT port = GetPrivateProfileIntW(u"remote", u"port", 0, conf.c_str());
  ASSERT_TRUE(port == 0 || !vexo::testing::wait_for_port(static_cast<uint16_t>(port), 20)) << "no server answers";
  end_own_download_programs();
  // The pre-handler starts the program only when none of the user's runs: one of another build
  // (another checkout's test run on the machine) keeps it from starting ours.
  const bool other_running = !find_processes_by_name(kDownloadProgram).empty();
  vexoDataPreHandle* handler = create();
  handler->AddSubQuote(keep(make_request("SH600000", 1, 20231225, 20231227)));
  ASSERT_EQ(handler->StartPreHandle(), 0);
  ASSERT_TRUE(pump_until_report());
  EXPECT_EQ(consumer_.reports, std::vector<std::u16string>{u""});
  auto running = own_download_programs();
  EXPECT_EQ(running.size(), other_running ? 0u : 1u) << "started once, unless another build's program ran";
  EXPECT_TRUE(consumer_.copydata.empty() || consumer_.copydata == std::vector<ULONG_PTR>{kDownloadFailedData})
      << "nothing, or the program's answer";
  for (const ProcessEntry& p : running) terminate_process(p.pid);
}

}  // namespace
}  // namespace vexo::dataengine::test
