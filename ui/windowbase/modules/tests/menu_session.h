// Scripted sessions of the popup menu: a script runs inside TrackPopMenu's own message loop.
//
// A hidden driver window on the UI thread takes the script's next step on each tick of its
// 10 ms timer, once the step's condition holds. Timers come after posted messages, input and
// painting, so a step sees everything the earlier steps caused. A second thread moves the
// virtual clock on by 10 ms whenever the UI thread waits on it, so the menu's own timers and the
// driver's tick run in virtual time. A script that stalls for 30 virtual seconds closes every
// menu window and reports it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/user/user.h"

namespace wb_test {

class MenuSession {
 public:
  struct Step {
    std::function<bool()> ready;  // on the UI thread
    std::function<void()> act;    // on the UI thread
  };

  MenuSession(vexo::VirtualClock& clock, std::vector<Step> steps);
  ~MenuSession();
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  // Every step ran.
  bool finished() const { return next_ == steps_.size(); }
  bool stalled() const { return stalled_; }

  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

 private:
  void tick();

  vexo::VirtualClock& clock_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_ticks_ = 0;
  bool stalled_ = false;
  HWND driver_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread ticker_;
};

// The "@VexoMenu" windows of the process, top first.
std::vector<HWND> menu_windows();

// The messages posted to `owner` that are still queued, as "WM_COMMAND 0xff1103 0" lines (taken
// off the queue).
std::vector<std::string> posted_to(HWND owner);

}  // namespace wb_test
