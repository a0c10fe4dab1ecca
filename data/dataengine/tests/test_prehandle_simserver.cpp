// The pre-handler against the simulated trading server over the real link thread: a date-branch
// batch and a bar-count batch fetch what is missing, write the bar files and report ready; old
// days go to the download program, which fetches them from the same server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/dataengine/collector_queue.h"
#include "data/dataengine/data_collector.h"
#include "data/dataengine/data_prehandle.h"
#include "data/dataengine/socket_request.h"
#include "base/mathbase/market_session.h"
#include "data/dataengine/tests/download_program.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/test_window.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/kernel/process.h"
#include "platform/testing/testing.h"
#include "platform/testing/waits.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "testing/demo_account.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/tests/in_process_server.h"

namespace vexo::dataengine::test {
namespace {

// The engine's requests go to the link's queue, whatever the exact shape of the sender.
template <class R, class... A>
auto link_sender(R (*)(A...)) -> R (*)(A...) {
  return [](A... a) -> R { return vexoSocketRequest(a...); };
}

struct Batch {
  vexoDataPreHandle* handler = nullptr;
  std::vector<std::u16string> reports;
  std::vector<ULONG_PTR> copydata;  // dwData of every WM_COPYDATA received
};
Batch* g_batch = nullptr;

LRESULT CALLBACK batch_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (g_batch != nullptr && msg == WM_VEXO_PREHANDLE_REPORT) {
    auto* text = reinterpret_cast<char16_t*>(w);
    g_batch->reports.push_back(text ? std::u16string(text) : std::u16string());
    delete[] text;
    return 0;
  }
  if (g_batch != nullptr && msg == WM_COPYDATA)
    g_batch->copydata.push_back(reinterpret_cast<const COPYDATASTRUCT*>(l)->dwData);
  if (g_batch != nullptr && g_batch->handler != nullptr &&
      (msg == WM_VEXO_SOCKET_ANSWER || msg == WM_VEXO_COLLECTOR_NOTICE || msg == WM_COPYDATA))
    return g_batch->handler->OnReceive(msg, w, l);
  if (msg == WM_VEXO_DOWNLOAD_PROGRESS || msg == WM_VEXO_COLLECTOR_NOTICE) {
    vexoFreeCollectorNotice(msg, w, l);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

class PreHandleSimserver : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sim::BarOptions bars;
    bars.last_trade_date = kLastTradeDate;
    bars.history_from = history_from_;
    sim::add_bar_handlers(server_.server(), bars);
    ASSERT_TRUE(server_.start());
    ASSERT_TRUE(linktest::start_demo_link(socket_, server_.port()));
    previous_ = set_socket_request(link_sender(SocketRequestFn{}));
    ASSERT_EQ(vexoDataCollecterInit(), 1);

    window_ = make_test_window(u"VexoPreHandleSimserver", batch_proc);
    ASSERT_NE(window_, nullptr);
    g_batch = &batch_;
    batch_.handler = vexoCreateDataPreHandle(window_);
    ASSERT_NE(batch_.handler, nullptr);
  }
  void TearDown() override {
    vexoCleanDataPreHandle(window_);
    g_batch = nullptr;
    DestroyWindow(window_);
    vexoDataCollecterExit();
    vexoSocketExit();
    set_socket_request(previous_);
    socket_.close();
    EngineTest::TearDown();
  }
  bool run_batch() {
    if (batch_.handler->StartPreHandle() != 0) return false;
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return !batch_.reports.empty();
    });
  }

  int32_t history_from_ = 20231229;
  sim::InProcessServer server_;
  vexoSocket socket_;
  SocketRequestFn previous_ = nullptr;
  HWND window_ = nullptr;
  Batch batch_;
};

TEST_F(PreHandleSimserver, DateBranchFetchesTheMissingDaysAndReportsReady) {
  tagCPlusSubscribeQuote request{};
  std::strcpy(request.szCodes, "SH600000");
  request.nFrequency = 1;
  request.nBeginDate = 20240102;
  request.nEndDate = 20240104;
  batch_.handler->AddSubQuote(&request);
  ASSERT_TRUE(run_batch());
  EXPECT_EQ(batch_.reports, std::vector<std::u16string>{u""});
  for (int32_t date : {20240102, 20240103, 20240104}) {
    const std::string file = bytes("data/SH600000/minute/202401/SH600000_" + std::to_string(date) + ".quote");
    ASSERT_EQ(file.size(), 253 * sizeof(tagMinuteDataBase)) << date;
    tagMinuteDataBase bar;
    std::memcpy(&bar, file.data() + 20 * sizeof bar, sizeof bar);
    EXPECT_EQ(+bar.close, +sim::generated_minute("600000", date, 20).close) << date;
  }
}

TEST_F(PreHandleSimserver, BarCountBranchFetchesDayByDayUntilTheBarsAreCounted) {
  tagCPlusSubscribeQuote request{};
  std::strcpy(request.szCodes, "SH600000");
  request.nFrequency = 0;
  request.nRangeMode = 1;
  request.nEndDate = 20240104;
  request.nBarNum = sim::kTicksPerDay + 2;  // all of the 4th and three ticks of the 3rd
  request.nBackDays = 5;
  batch_.handler->AddSubQuote(&request);
  ASSERT_TRUE(run_batch());
  EXPECT_EQ(batch_.reports, std::vector<std::u16string>{u""});
  const tagMARKETDATABase begin = sim::generated_tick("600000", 20240103, sim::kTicksPerDay - 2);
  EXPECT_EQ(+request.nBeginDate, 20240103);
  EXPECT_EQ(+request.nBeginDayKind, +begin.day_kind);
  EXPECT_EQ(+request.nBeginTime, timestamp_to_himmss(begin.time / 10));
  EXPECT_EQ(bytes("data/SH600000/market/202401/SH600000_20240103.quote").size(),
            sim::kTicksPerDay * sizeof(tagMARKETDATABase));
}

// Old days (before the fourth trade date before the last) go to the download program. The server
// here has them; a copy of the program in the home folder, configured with the server's port,
// fetches them into the home folder's bar files and answers "done", and the batch reports ready.
class PreHandleDownload : public PreHandleSimserver {
 protected:
  void SetUp() override {
    history_from_ = 20231201;
    PreHandleSimserver::SetUp();
  }

  // Starts the copy with the digest, runs a batch of SH600000 and stops the copy; false when the
  // program or the batch did not come up.
  bool download(int32_t frequency, int32_t from, int32_t to, const std::u16string& digest) {
    DownloadProgramTurn turn;
    if (!turn.held()) return false;
    end_own_download_programs();
    const std::string program = home() + "vexoDataDownload";
    vexo::testing::run({"/bin/cp", vexo::testing::bin_dir() + "/vexoDataDownload", program});
    put("config/vexotrader.conf", "[remote]\nurl=127.0.0.1\nport=" + std::to_string(server_.port()) + "\n");
    ::setenv("LD_LIBRARY_PATH", vexo::testing::bin_dir().c_str(), 1);  // the copy finds the build's libraries
    const pid_t pid = start_process(utf8_to_u16(program).value(), {utf8_to_u16(vexo::testing::kDemoUser).value(), digest});
    EXPECT_GT(pid, 0) << "the copy did not start";
    const bool up = pid > 0 && vexo::testing::wait_until([] {
      return FindWindowW(kDownloadWindowClass, kDownloadWindowTitle) != nullptr;
    });
    EXPECT_TRUE(pid <= 0 || up) << "the copy's window did not come up";
    bool reported = false;
    if (up) {
      request_ = tagCPlusSubscribeQuote{};
      std::strcpy(request_.szCodes, "SH600000");
      request_.nFrequency = frequency;
      request_.nBeginDate = from;
      request_.nEndDate = to;
      batch_.handler->AddSubQuote(&request_);
      reported = run_batch();
      EXPECT_TRUE(reported) << "the batch did not report";
    }
    if (pid > 0) {
      terminate_process(pid);
      wait_process(pid, vexo::testing::kPatienceMs);
    }
    ::unsetenv("LD_LIBRARY_PATH");
    return reported;
  }

  tagCPlusSubscribeQuote request_{};
};

// The demo account's digest as the download program takes it.
const std::u16string kDigest = utf8_to_u16(vexo::testing::kDemoDigest).value();

TEST_F(PreHandleDownload, OldMinuteDaysAreFetchedByTheDownloadProgram) {
  ASSERT_TRUE(download(1, 20231225, 20231227, kDigest));
  EXPECT_EQ(batch_.reports, std::vector<std::u16string>{u""});
  EXPECT_EQ(batch_.copydata, std::vector<ULONG_PTR>{kDownloadDoneData}) << "the program's answer";
  for (int32_t date : {20231225, 20231226, 20231227}) {
    const std::string file = bytes("data/SH600000/minute/202312/SH600000_" + std::to_string(date) + ".quote");
    ASSERT_EQ(file.size(), 253 * sizeof(tagMinuteDataBase)) << date;
    tagMinuteDataBase bar;
    std::memcpy(&bar, file.data() + 30 * sizeof bar, sizeof bar);
    EXPECT_EQ(+bar.close, +sim::generated_minute("600000", date, 30).close) << date;
  }
}

TEST_F(PreHandleDownload, OldTickDaysAreFetchedByTheDownloadProgram) {
  ASSERT_TRUE(download(0, 20231226, 20231228, kDigest));
  EXPECT_EQ(batch_.reports, std::vector<std::u16string>{u""});
  EXPECT_EQ(batch_.copydata, std::vector<ULONG_PTR>{kDownloadDoneData}) << "the program's answer";
  for (int32_t date : {20231226, 20231227, 20231228}) {
    const std::string file = bytes("data/SH600000/market/202312/SH600000_" + std::to_string(date) + ".quote");
    ASSERT_EQ(file.size(), sim::kTicksPerDay * sizeof(tagMARKETDATABase)) << date;
    tagMARKETDATABase last;
    std::memcpy(&last, file.data() + (sim::kTicksPerDay - 1) * sizeof last, sizeof last);
    const tagMARKETDATABase expected = sim::generated_tick("600000", date, sim::kTicksPerDay);
    EXPECT_EQ(+last.time, +expected.time) << date;
    EXPECT_EQ(+last.last, +expected.last) << date;
  }
}

// A refused log-on is a failure: the program answers "failed", writes nothing, and the batch
// still reports ready.
TEST_F(PreHandleDownload, RefusedLogOnIsAnsweredFailed) {
  ASSERT_TRUE(download(1, 20231225, 20231227, u"00000000000000000000000000000000"));
  EXPECT_EQ(batch_.reports, std::vector<std::u16string>{u""});
  EXPECT_EQ(batch_.copydata, std::vector<ULONG_PTR>{kDownloadFailedData});
  EXPECT_EQ(bytes("data/SH600000/minute/202312/SH600000_20231225.quote"), "");
}

}  // namespace
}  // namespace vexo::dataengine::test
