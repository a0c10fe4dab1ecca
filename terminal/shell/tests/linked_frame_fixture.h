// A program folder with a main frame window on the link to tools/simserver after a real login:
// the start steps as the program runs them (log on, the frame's window, the link, the workers,
// the account records and the order-return subscription); the teardown ends the link first, then
// destroys the window and pumps what the two left queued.
#pragma once

#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/testing/testing.h"
#include "platform/user/user.h"
#include "shared/record_io.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "testing/wait_until.h"

namespace shell_test {

// The frame's position record of `code`, or null.
inline const tagPositionRecord* position_of(const CMainFrame& frame, const char* code) {
  for (const tagPositionRecord& p : frame.m_positions) {
    if (vexo::text_field(p.code) == code) return &p;
  }
  return nullptr;
}

class LinkedFrameHome : public ShellHome {
 protected:
  void TearDown() override {
    vexoSocketExit();
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    vexoMainFrameSocketComm(nullptr);
    _mainFrame = nullptr;  // the window deleted the frame
    _mainFrameWnd = nullptr;
    vexo::testing::run_until_idle();
    ShellHome::TearDown();
  }

  // Pumps the window's messages until `done` holds (false when the wait gave up).
  template <class Done>
  bool pump_until(Done&& done) {
    return vexo::testing::wait_until([&] {
      vexo::testing::run_until_idle();
      return done();
    });
  }

  // Logs on to `server` as the demo user; the user name is kept as the login window keeps it once
  // the login succeeded. Callers check with ASSERT_NO_FATAL_FAILURE.
  void log_on(SimServer& server) {
    ASSERT_NE(server.port(), 0);
    point_at(server.port());
    ASSERT_EQ(login()->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
    lstrcpynW(__user_name__, u"test", MAX_PATH);
  }

  // Makes a `Frame` (its window deletes it) with the window `style` and size, as the program's
  // main frame whose window the link posts its answers to (the link is not started).
  template <class Frame = CMainFrame>
  void open_frame(DWORD style = WS_OVERLAPPEDWINDOW, int width = 800, int height = 600) {
    frame_ = new Frame();
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, u"vexoTraderWnd", style, 0, 0, width, height, nullptr, nullptr));
    hwnd_ = frame_->GetSafeHwnd();
    _mainFrame = frame_;
    _mainFrameWnd = hwnd_;
    vexoMainFrameSocketComm(hwnd_);
  }

  // The frame on the link: logs on to `server`, opens a `Frame` (see open_frame), starts the link
  // and the frame's workers, asks for the account records and subscribes the order returns; then
  // pumps until `started` holds (what the test needs of the answers before it goes on).
  // Callers check with ASSERT_NO_FATAL_FAILURE.
  template <class Frame = CMainFrame, class Started>
  void start_frame(SimServer& server, Started&& started, DWORD style = WS_OVERLAPPEDWINDOW, int width = 800,
                   int height = 600) {
    ASSERT_NO_FATAL_FAILURE(log_on(server));
    ASSERT_NO_FATAL_FAILURE(open_frame<Frame>(style, width, height));
    ASSERT_EQ(vexoSocketInit(&_mySocket), 1);
    ASSERT_TRUE(frame_->StartWorkers());
    frame_->RequestAccountRecords();
    frame_->SubscribeOrderReturns();
    ASSERT_TRUE(pump_until(started)) << testing::PrintToString(prompts_.texts());
  }

  CMainFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;  // the frame's window
};

}  // namespace shell_test
