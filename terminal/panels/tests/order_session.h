// A main frame logged on to tools/simserver in the shell's test home: the login, the frame's
// window, the server link, the worker threads and the account records and order returns of the
// demo book; torn down in the frame's order (the shell's linked-frame fixture). The headless and
// the Xvfb order sessions share it.
#pragma once

#include <string>

#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/tests/linked_frame_fixture.h"
#include "testing/wait_until.h"

namespace order_test {

class OrderSession : public shell_test::LinkedFrameHome {
 protected:
  void SetUp() override {
    LinkedFrameHome::SetUp();
    SetPanelHooks(PanelHooks{});
  }
  // The order section and the workers go first; then the link, the window and what they queued.
  void TearDown() override {
    if (frame_ != nullptr && IsWindow(hwnd_)) frame_->m_orderElements = nullptr;
    if (frame_ != nullptr) frame_->StopWorkers();
    LinkedFrameHome::TearDown();
  }

  // Logs on to `server`, makes `frame` (its window deletes it) with the window `style` and size,
  // and waits for the account records of the demo book and the order-return subscription.
  void start(shell_test::SimServer& server, CMainFrame* frame, DWORD style = WS_OVERLAPPEDWINDOW, int width = 800,
             int height = 600) {
    ASSERT_NE(server.port(), 0);
    point_at(server.port());
    ASSERT_EQ(login()->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
    lstrcpynW(__user_name__, u"test", MAX_PATH);
    frame_ = frame;
    ASSERT_TRUE(frame_->CreateEx(0, nullptr, u"vexoTraderWnd", style, 0, 0, width, height, nullptr, nullptr));
    hwnd_ = frame_->GetSafeHwnd();
    _mainFrame = frame_;
    _mainFrameWnd = hwnd_;
    vexoMainFrameSocketComm(hwnd_);
    ASSERT_EQ(vexoSocketInit(&_mySocket), 1);
    ASSERT_TRUE(frame_->StartWorkers());
    frame_->RequestAccountRecords();
    frame_->SubscribeOrderReturns();
    ASSERT_TRUE(pump_until([&] {
      return !frame_->m_positions.empty() && frame_->m_productInfo.product_code[0] != 0 && frame_->m_orderReturnBase != 0;
    })) << testing::PrintToString(prompts_.texts());
  }

  CMainFrame* frame_ = nullptr;
};

}  // namespace order_test
