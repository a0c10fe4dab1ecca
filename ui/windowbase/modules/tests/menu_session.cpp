// Scripted sessions of the popup menu.
#include "ui/windowbase/modules/tests/menu_session.h"

#include <chrono>
#include <cstdio>

namespace wb_test {
namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 10;
// Counted in driver ticks: 3000 ticks of 10 ms make 30 seconds of virtual time.
constexpr int kStallTicks = 3000;

// The static local registers the class on the first call only, so later sessions reuse it.
LPCWSTR driver_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MenuSession::proc;
    wc.lpszClassName = u"WbMenuSessionDriver";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return u"WbMenuSessionDriver";
}

const char* message_name(UINT msg) {
  switch (msg) {
    case WM_COMMAND: return "WM_COMMAND";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    default: return "message";
  }
}

}  // namespace

MenuSession::MenuSession(vexo::VirtualClock& clock, std::vector<Step> steps)
    : clock_(clock), steps_(std::move(steps)) {
  driver_ = CreateWindowExW(0, driver_class(), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  // Stored before the timer starts, so the first tick already finds its session.
  SetWindowLongPtrW(driver_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(driver_, kTickTimer, kTickMs, nullptr);
  ticker_ = std::thread([this] {
    while (!stop_.load()) {
      // The clock moves only while a timed wait is pending, so time stands still while the UI
      // thread is working.
      if (vexo::timed_wait_count() > 0) clock_.advance(kTickMs);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
}

MenuSession::~MenuSession() {
  // The flag must be set before the join, or the ticker's loop would never end.
  stop_.store(true);
  ticker_.join();
  DestroyWindow(driver_);
}

LRESULT CALLBACK MenuSession::proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_TIMER && w == kTickTimer) {
    if (auto* session = reinterpret_cast<MenuSession*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) session->tick();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

void MenuSession::tick() {
  if (finished()) return;
  const Step& step = steps_[next_];
  if (!step.ready || step.ready()) {
    // The step is marked done before act runs, because act may pump messages and re-enter tick,
    // which would otherwise run the same step again.
    ++next_;
    idle_ticks_ = 0;
    if (step.act) step.act();
    return;
  }
  // Counts failed checks in a row; the 3000th one falls through to the stall handling.
  if (++idle_ticks_ < kStallTicks) return;
  stalled_ = true;
  // Ends the script, so finished() is true after a stall as well and only stalled() tells the two
  // apart.
  next_ = steps_.size();
  for (HWND menu : menu_windows()) DestroyWindow(menu);
}

std::vector<HWND> menu_windows() {
  std::vector<HWND> found;
  // The callback captures nothing, as a plain function pointer requires, so the vector travels
  // through the LPARAM.
  EnumWindows(
      [](HWND h, LPARAM l) {
        WCHAR name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::u16string_view(name) == u"@VexoMenu") reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<std::string> posted_to(HWND owner) {
  std::vector<std::string> out;
  MSG msg;
  while (PeekMessageW(&msg, owner, 0, 0, PM_REMOVE)) {
    // Only what the menu posts is logged: input left for the owner (the release of the key that
    // closed the menu) and painting are handled as the owner's loop would.
    if (msg.message != WM_COMMAND && msg.message != WM_ACTIVATE) {
      TranslateMessage(&msg);
      // A paint message stays pending until the window has painted, so without dispatching it this
      // loop would keep finding it.
      DispatchMessageW(&msg);
      continue;
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s 0x%lx %ld", message_name(msg.message), static_cast<unsigned long>(msg.wParam),
                  static_cast<long>(msg.lParam));
    out.push_back(line);
  }
  return out;
}

}  // namespace wb_test
