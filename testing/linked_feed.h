// What the charts' end-to-end tests stand on: the simulated server as a child process, the link
// logged on to it as the demo user, and a hidden main-frame window whose messages feed a
// LiveFeedPump (the live-feed stand-in), as the terminal's main frame would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/tests/demo_logon.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/window/window.h"
#include "testing/live_feed_pump.h"
#include "testing/simserver_child.h"
#include "testing/wait_until.h"

namespace vexo::testing {

class LinkedFeed {
 public:
  LinkedFeed() = default;
  LinkedFeed(const LinkedFeed&) = delete;
  LinkedFeed& operator=(const LinkedFeed&) = delete;
  ~LinkedFeed() { close(); }

  // Starts the server with `args`, makes the frame window and logs on. Each failure is a fatal
  // test failure (the caller's ASSERT_NO_FATAL_FAILURE or HasFatalFailure sees it).
  void open(const std::vector<std::string>& args) {
    server = std::make_unique<SimServerChild>(args);
    ASSERT_NE(server->port(), 0);
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = frame_proc;
      wc.lpszClassName = u"VexoLinkedFeedFrame";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    main = CreateWindowExW(0, u"VexoLinkedFeedFrame", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    pump = std::make_unique<LiveFeedPump>(main);
    current() = pump.get();
    vexoMainFrameSocketComm(main);
    ASSERT_TRUE(linktest::start_demo_link(socket, server->port()));
    linked_ = true;
  }

  // Stops the link and destroys the window; the server ends with the object.
  void close() {
    if (linked_) {
      vexoSocketExit();
      socket.close();
      linked_ = false;
    }
    vexoMainFrameSocketComm(nullptr);
    current() = nullptr;
    if (main != nullptr) DestroyWindow(main);
    main = nullptr;
  }

  // Pumps the subscriptions and serves this thread's windows until `done` holds; `seen` is shown
  // each message after its dispatch. At most 64 messages a round, so that the condition and the
  // time limit are checked while the feed keeps the queue busy.
  template <class Done, class Seen>
  bool serve_until(Done done, Seen seen, unsigned timeout_ms = kPatienceMs) {
    return wait_until(
        [&] {
          pump->pump();
          MSG msg;
          for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            seen(msg);
          }
          return done();
        },
        timeout_ms);
  }
  template <class Done>
  bool serve_until(Done done) {
    return serve_until(done, [](const MSG&) {});
  }

  std::unique_ptr<SimServerChild> server;
  vexoSocket socket;
  HWND main = nullptr;
  std::unique_ptr<LiveFeedPump> pump;

 private:
  static LiveFeedPump*& current() {
    static LiveFeedPump* pump = nullptr;
    return pump;
  }
  static LRESULT CALLBACK frame_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (LiveFeedPump::serve_frame(current(), msg, w, l)) return 0;
    return DefWindowProcW(hwnd, msg, w, l);
  }

  bool linked_ = false;
};

}  // namespace vexo::testing
