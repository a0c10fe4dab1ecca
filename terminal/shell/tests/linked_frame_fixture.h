// A program folder with a main frame window on the link: the teardown ends the link first, then
// destroys the window and pumps what the two left queued.
#pragma once

#include "link/socketcomm/socket_worker.h"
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

  HWND hwnd_ = nullptr;  // the frame's window
};

}  // namespace shell_test
