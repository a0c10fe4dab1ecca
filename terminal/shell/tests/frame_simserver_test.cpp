// The main frame's answer handler against tools/simserver after a real login: heartbeats over the
// link, a market whose code-list version the server bumps is reloaded, and a grown settlement
// counter ends the link with its prompt.
#include <mutex>

#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "platform/testing/testing.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "testing/wait_until.h"

namespace shell_test {
namespace {

class FrameOnSimServer : public ShellHome {
 protected:
  void TearDown() override {
    vexoSocketExit();
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    vexoMainFrameSocketComm(nullptr);
    _mainFrameWnd = nullptr;
    vexo::testing::run_until_idle();
    ShellHome::TearDown();
  }
  template <class Done>
  bool pump_until(Done&& done) {
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return done();
    });
  }
  void heartbeat() {
    const uint8_t zero[4] = {};
    vexoSocketRequest(hwnd_, 0x10003, zero, sizeof(zero), 0);
  }
  bool requested(uint32_t command, uint8_t first) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [c, body] : requests_) {
      if (c == command && !body.empty() && static_cast<uint8_t>(body[0]) == first) return true;
    }
    return false;
  }
  bool prompted(const std::string& text) {
    for (const std::string& t : prompts_.texts()) {
      if (t == text) return true;
    }
    return false;
  }

  HWND hwnd_ = nullptr;
  CMainFrame* frame_ = nullptr;
  std::mutex lock_;
  std::vector<std::pair<uint32_t, std::string>> requests_;
};

TEST_F(FrameOnSimServer, BumpedMarketReloadsAndGrownSettlementEndsTheLink) {
  SimServer server({"--server-version", "270"});
  ASSERT_NE(server.port(), 0);
  point_at(server.port());
  ASSERT_EQ(login()->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
  frame_ = new CMainFrame();
  ASSERT_TRUE(frame_->CreateEx(0, nullptr, u"vexoTraderWnd", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr));
  hwnd_ = frame_->GetSafeHwnd();
  _mainFrameWnd = hwnd_;
  frame_->SetRequestSink([this](uint32_t command, const void* body, uint32_t length) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.emplace_back(command, std::string(static_cast<const char*>(body), length));
    }
    vexoSocketRequest(hwnd_, command, body, length, 0);
  });
  vexoMainFrameSocketComm(hwnd_);
  ASSERT_EQ(vexoSocketInit(&_mySocket), 1);

  heartbeat();
  ASSERT_TRUE(pump_until([&] { return frame_->m_firstClearingCheck == 0; }));
  EXPECT_FALSE(requested(0x20001, 2));

  EXPECT_EQ(server.control("bump 2"), "ok bump 1");
  heartbeat();
  ASSERT_TRUE(pump_until([&] { return requested(0x20001, 2); }));
  EXPECT_FALSE(requested(0x2000a, 0));  // market 2 leaves the seeds alone

  EXPECT_EQ(server.control("settle"), "ok settle 1");
  heartbeat();
  ASSERT_TRUE(pump_until([&] { return prompted("后台收盘清算完毕,请重新登录！"); }));
}

}  // namespace
}  // namespace shell_test
