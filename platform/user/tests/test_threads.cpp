// The window manager across threads: windows on a UI thread get the input another thread
// injects, are invalidated and activated from it, and the screen is read while they paint.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/user/tests/user_test_util.h"

namespace {

using user_test::Behaviours;
using user_test::make;
using user_test::opaque;

// A second thread makes two windows, installs a behaviour on the first and runs the message loop,
// while the test thread activates, clicks, types into and invalidates that window. Each step waits
// on a promise the behaviour fulfils, so the next one starts only after the UI thread has handled
// the last. A final WM_USER makes the UI thread destroy both windows and leave its loop.
TEST(UserThreads, UiThreadWindowsTakeInputInvalidationAndActivationFromAnotherThread) {
  ASSERT_TRUE(vexo::testing::set_screen(1920, 1080));
  std::promise<std::pair<HWND, HWND>> made;
  std::promise<void> clicked, typed, painted, activated;
  std::atomic<bool> invalidated{false};
  std::thread ui([&] {
    HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    HWND b = make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 100);
    bool painted_after = false;
    Behaviours::get().set(a, [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_LBUTTONUP) clicked.set_value();
      if (m == WM_CHAR && w == 'k') typed.set_value();
      if (m == WM_ACTIVATE && LOWORD(w) == WA_ACTIVE) activated.set_value();
      if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT c{0, 0, 200, 100};
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 200));
        FillRect(dc, &c, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        // Paints from before the invalidation must not count, and a promise throws when it is set
        // twice, so just the first paint after the flag fulfils it.
        if (invalidated && !painted_after) {
          painted_after = true;
          painted.set_value();
        }
        return 0;
      }
      if (m == WM_USER) {
        // Windows are destroyed on the thread that made them. After the activation b stands
        // directly below a, so GW_HWNDNEXT finds it.
        DestroyWindow(GetWindow(h, GW_HWNDNEXT));
        DestroyWindow(h);
        PostQuitMessage(0);
      }
      return std::nullopt;
    });
    // Handed over after the behaviour is installed, so the activation from the test thread cannot
    // arrive unobserved.
    made.set_value({a, b});
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
      fprintf(stderr, "got %x for %p\n", msg.message, (void*)msg.hwnd);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  });
  const auto [a, b] = made.get_future().get();
  ASSERT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "the active window belongs to the UI thread";
  ASSERT_TRUE(SetForegroundWindow(a));
  activated.get_future().get();
  vexo::testing::inject_click(150, 150);
  clicked.get_future().get();
  vexo::testing::inject_key('K', u"k");
  typed.get_future().get();
  invalidated = true;
  InvalidateRect(a, nullptr, FALSE);
  for (int i = 0; i < 20; ++i) vexo::testing::screen_image();  // read while the UI thread paints
  painted.get_future().get();
  EXPECT_EQ(vexo::testing::screen_image().at(150, 150), opaque(RGB(0, 0, 200)));
  PostMessageW(a, WM_USER, 0, 0);
  ui.join();
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  Behaviours::get().clear();
}

}  // namespace
