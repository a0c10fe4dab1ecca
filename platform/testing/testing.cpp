// Test support: run-until-idle, stepped virtual time, queued input.
#include "platform/testing/testing.h"

#include "platform/window/internal/window_internal.h"

namespace vexo::testing {

int run_until_idle() {
  int n = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++n;
  }
  return n;
}

int advance_and_run(VirtualClock& clock, uint64_t ms) {
  auto q = current_queue();
  const MessageFilter any{nullptr, 0, 0};
  const uint64_t end = clock.tick_ms() + ms;
  int n = run_until_idle();
  while (clock.tick_ms() < end) {
    DWORD next;
    {
      std::lock_guard<std::mutex> lock(q->mu);
      next = ms_to_next_timer(*q, any);
    }
    uint64_t step = end - clock.tick_ms();
    if (next != INFINITE && next < step) step = next == 0 ? 0 : next;
    if (step > 0) clock.advance(step);
    n += run_until_idle();
  }
  return n;
}

BOOL queue_input(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  auto win = find_window(hwnd);
  if (!win) return FALSE;
  {
    std::lock_guard<std::mutex> lock(win->queue->mu);
    if (!win->queue->alive) return FALSE;
    win->queue->input.push_back(MSG{hwnd, msg, w, l, message_time(), {0, 0}});
  }
  win->queue->wake.set();
  return TRUE;
}

}  // namespace vexo::testing
