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

  // The frame on the link to `server` (a `Frame` with the window `style` and size), once the
  // account records of the demo book and the order-return subscription are in. Callers check with
  // ASSERT_NO_FATAL_FAILURE.
  template <class Frame = CMainFrame>
  void start(shell_test::SimServer& server, DWORD style = WS_OVERLAPPEDWINDOW, int width = 800, int height = 600) {
    start_frame<Frame>(
        server,
        [this] {
          return !frame_->m_positions.empty() && frame_->m_productInfo.product_code[0] != 0 &&
                 frame_->m_orderReturnBase != 0;
        },
        style, width, height);
  }
};

}  // namespace order_test
