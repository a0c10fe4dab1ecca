// Scripted sessions of the minute chart: a recording host window, a pump that logs every show
// message and command the chart posts to itself before dispatching it, and the tick subscription
// items the chart queued, all as one text log that a test compares as a whole.
#pragma once

#include <cstdio>
#include <string>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/window/window.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {

// "<market>_<code>" of a record, "-" for null, "(none)" for an empty code.
inline std::string record_text(const tagStockBaseIndex* stock) {
  if (!stock) return "-";
  if (stock->code[0] == 0) return "(none)";
  return vexoMinuteChart::KeyOf(*stock);
}

inline std::string& session_log() {
  static std::string log;
  return log;
}

// The host: logs what it receives when it handles it (so it reads a posted record late, as a
// real host does).
inline LRESULT CALLBACK recording_host(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  char line[160];
  if (msg == WM_VEXO_SHOW_INSTRUMENT) {
    std::snprintf(line, sizeof line, "host show %s %ld\n",
                  record_text(reinterpret_cast<const tagStockBaseIndex*>(wParam)).c_str(), static_cast<long>(lParam));
    session_log() += line;
    return 0;
  }
  if (msg == WM_VEXO_PANE_TOOL_DBLCLK) {
    const auto* tool = reinterpret_cast<const tagDrawGDI*>(wParam);
    std::snprintf(line, sizeof line, "host tool-dblclk type %d\n", tool ? tool->dwType : -1);
    session_log() += line;
    return 0;
  }
  if (msg == WM_VEXO_OVERLAY_PICK_REQUEST) {
    std::snprintf(line, sizeof line, "host overlay-pick %lu %ld\n", static_cast<unsigned long>(wParam),
                  static_cast<long>(lParam));
    session_log() += line;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MinuteSession : public MinuteTest {
 protected:
  void SetUp() override {
    MinuteTest::SetUp();
    std::memcpy(__user_name__, u"trader", sizeof(u"trader"));
    __overlayStockConfig__[0] = 0;
    vexo::testing::run({"/bin/mkdir", "-p", home() + "trader/config"});
    add_market(7, {instrument(7, "A1"), instrument(7, "A2"), instrument(7, "A3")});
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = recording_host;
      wc.lpszClassName = u"MinuteRecordingHost";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    recorder_ = CreateWindowExW(0, u"MinuteRecordingHost", u"recorder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(recorder_, nullptr);
    chart_->m_hHostWnd = recorder_;
    drain_subscriptions();
    session_log().clear();
  }

  void TearDown() override {
    DestroyWindow(recorder_);
    MinuteTest::TearDown();
    drain_subscriptions();
    __user_name__[0] = 0;
  }

  // Dispatches every queued message; the chart's own show posts and commands are logged first.
  void pump() {
    for (int round = 0; round < 1000; ++round) {
      MSG m{};
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) break;
      char line[160];
      const bool chart = m.hwnd && (m.hwnd == chart_wnd_ || m.hwnd == watched_);
      if (chart && m.message == WM_VEXO_SHOW_INSTRUMENT) {
        std::snprintf(line, sizeof line, "self show %s %ld\n",
                      record_text(reinterpret_cast<const tagStockBaseIndex*>(m.wParam)).c_str(),
                      static_cast<long>(m.lParam));
        session_log() += line;
      } else if (chart && m.message == WM_COMMAND) {
        std::snprintf(line, sizeof line, "self command %#lx\n", static_cast<unsigned long>(m.wParam));
        session_log() += line;
      }
      DispatchMessageW(&m);
    }
    vexo::testing::run_until_idle();
  }

  // The log so far (the posts of the fixture's chart and of watched_) with the subscription items ("sub <op> <market>_<code>") and minute requests
  // ("req <market>_<code> <date> <first>") queued since the last call; the log is then emptied.
  std::string take_log() {
    pump();
    std::string log = session_log();
    tagSubscribeItem item{};
    while (vexo_popSubscribeHQTickData(item)) {
      if (item.hwnd != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(chart_wnd_)) &&
          item.hwnd != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(watched_))) {
        continue;
      }
      log += "sub " + std::to_string(item.operation) + " " + std::to_string(item.market) + "_" +
             std::string(item.code, strnlen(item.code, sizeof item.code)) + "\n";
    }
    for (const tagReqMinuteData& r : drain_requests()) {
      log += "req " + std::to_string(r.market) + "_" + std::string(r.code, strnlen(r.code, sizeof r.code)) + " " + std::to_string(r.date) + " " +
             std::to_string(r.first_slot) + "\n";
    }
    session_log().clear();
    return log;
  }

  static void drain_subscriptions() {
    tagSubscribeItem item{};
    while (vexo_popSubscribeHQTickData(item)) {
    }
  }

  LRESULT send(UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessageW(chart_wnd_, msg, wParam, lParam); }
  LRESULT key(uint32_t code) { return send(WM_VEXO_CHILD_KEYDOWN, code, 0); }

  // Shows `s` through the show message (reason 1) and forgets what that logged.
  void take(const tagStockBaseIndex& s) {
    tagStockBaseIndex copy = s;
    send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&copy), 1);
    take_log();
  }

  HWND recorder_ = nullptr;
  HWND watched_ = nullptr;  // a second chart window whose posts and subscriptions are logged too
};

}  // namespace minute_test
