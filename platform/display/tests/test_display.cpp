// The display interface: a back end that pumps its own events feeds input into message loops
// (peeking ones too) and is woken by other threads; the headless back end's composition follows the layout; the
// display's activate, close and expose requests.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/kernel/clock.h"
#include "platform/testing/testing.h"
#include "platform/user/tests/user_test_util.h"
#include "platform/user/user.h"

namespace {

using vexo::display::Picture;
using vexo::testing::run_until_idle;

// Erasing is answered with 1 so that only WM_PAINT colours the client area. Everything else goes
// to DefWindowProcW, including WM_CLOSE, which destroys the window.
LRESULT CALLBACK paint_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
  user_test::paint_in_user_colour(h);
  return 0;
}

// A window painted in one colour.
HWND coloured(int x, int y, int w, int h, COLORREF colour) {
  // The static initialiser registers the class once per process, since a second RegisterClassW
  // with the same name would fail. C++ makes this initialisation thread-safe, which matters
  // because one test calls this from its own UI thread.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = paint_proc;
    wc.lpszClassName = u"VexoDisplayTest";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND hwnd = CreateWindowExW(0, u"VexoDisplayTest", u"", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
  // The colour has to be stored before ShowWindow, because painting takes it from the window's
  // user data. The window is created without WS_VISIBLE, so nothing paints earlier.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

using user_test::opaque;

// A back end with real events of its own to pump: each wait of a message loop runs the next
// scripted event, or blocks until the queue is woken.
class ScriptedBackend : public vexo::display::Backend {
 public:
  const char* name() const override { return "scripted"; }
  void layout_changed(const std::vector<vexo::TopLevelView>& windows) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++layouts_;
    shown_ = windows.size();
  }
  void present(HWND, const vexo::SurfacePixels&, const RECT&) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++presents_;
  }
  void cursor_changed(HCURSOR) override {}
  HBITMAP screen_bitmap(POINT*) override { return nullptr; }
  bool screen_image(Picture*) override { return false; }
  bool window_image(HWND, Picture*) override { return false; }
  bool pumps_events() const override { return true; }
  // Takes at most one event per call. With an empty script the DWORD is not consulted: the wait
  // ends only when `woken` returns true. `woken` is evaluated with mu_ held, so it must not call
  // back into this object.
  void wait_for_events(const std::function<bool()>& woken, DWORD) override {
    std::function<void()> next;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ++waits_;
      if (script_.empty()) {
        // Counted and announced under the lock that cv_.wait then releases, so a thread in
        // wait_until_blocked cannot go on before this one has checked `woken` and gone to sleep.
        // The count never goes down.
        ++blocked_;
        cv_.notify_all();
        cv_.wait(lock, woken);
        return;
      }
      next = std::move(script_.front());
      script_.pop_front();
    }
    // Runs with mu_ released: the input may lead to wake(), which locks mu_ itself, and a
    // std::mutex cannot be locked twice by one thread.
    next();  // feeds input, which wakes the queue
  }
  void wake() override {
    // Taking mu_ keeps the notification from falling between a waiter's check of `woken` and its
    // sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(mu_);
    ++wakes_;
    cv_.notify_all();
  }

  void script(std::function<void()> event) {
    std::lock_guard<std::mutex> lock(mu_);
    script_.push_back(std::move(event));
  }
  int presents() {
    std::lock_guard<std::mutex> lock(mu_);
    return presents_;
  }
  int waits() {
    std::lock_guard<std::mutex> lock(mu_);
    return waits_;
  }
  // Waits until a message loop has blocked in the back end.
  void wait_until_blocked() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return blocked_ > 0; });
  }
  int wakes() {
    std::lock_guard<std::mutex> lock(mu_);
    return wakes_;
  }
  size_t shown() {
    std::lock_guard<std::mutex> lock(mu_);
    return shown_;
  }

 private:
  // Guards all the fields below, which the UI thread and the test's thread may both use. The one
  // condition variable serves two kinds of waiter, hence notify_all throughout.
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> script_;
  int layouts_ = 0;
  int presents_ = 0;
  int waits_ = 0;
  int wakes_ = 0;
  int blocked_ = 0;
  size_t shown_ = 0;
};

class Display : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vexo::testing::set_screen(1920, 1080)); }
  void TearDown() override {
    // The windows go first, while the test's back end is still installed.
    user_test::destroy_all_windows();
    vexo::display::install(nullptr);
  }
};

TEST_F(Display, APumpingBackEndFeedsInputIntoTheMessageLoopItWaitsIn) {
  auto backend = std::make_shared<ScriptedBackend>();
  vexo::display::install(backend);
  EXPECT_EQ(vexo::display::current(), backend);
  HWND w = coloured(100, 100, 200, 100, RGB(1, 2, 3));
  run_until_idle();
  EXPECT_EQ(backend->shown(), 1u);
  EXPECT_GT(backend->presents(), 0);
  // The point lies inside the window, which spans x 100 to 300 and y 100 to 200.
  backend->script([] { vexo::input_mouse_move(POINT{150, 150}); });
  backend->script([] { vexo::input_button(0, true); });
  backend->script([] { vexo::input_button(0, false); });
  std::vector<UINT> got;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    if (msg.hwnd == w && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) got.push_back(msg.message);
    DispatchMessageW(&msg);
    // Leaving at the button's release matters: the script is empty by then, and another
    // GetMessageW could block for good.
    if (msg.message == WM_LBUTTONUP) break;
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // Each wait takes one scripted event, so three events need at least three waits.
  EXPECT_GE(backend->waits(), 3);
}

TEST_F(Display, PeekMessageTakesInWhatAPumpingBackEndHolds) {
  auto backend = std::make_shared<ScriptedBackend>();
  vexo::display::install(backend);
  HWND w = coloured(100, 100, 200, 100, RGB(1, 2, 3));
  run_until_idle();
  backend->script([] { vexo::input_mouse_move(POINT{150, 150}); });
  // A loop that only peeks (a modal loop, an idle loop) still gets the display's input.
  std::vector<UINT> got;
  MSG msg;
  // The loop stops at the first FALSE, so the scripted move has to be taken in before the queue is
  // reported empty.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.hwnd == w && msg.message == WM_MOUSEMOVE) got.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(got, std::vector<UINT>{WM_MOUSEMOVE});
}

TEST_F(Display, AnotherThreadWakesAPumpingWait) {
  auto backend = std::make_shared<ScriptedBackend>();
  std::promise<HWND> made;
  std::future<HWND> window = made.get_future();
  std::thread ui([&] {
    vexo::display::install(backend);  // this thread shows the windows
    HWND w = coloured(100, 100, 50, 50, RGB(0, 0, 0));
    made.set_value(w);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    // A window can be destroyed only by the thread that created it, so this happens here and not
    // in the test's thread.
    DestroyWindow(w);
  });
  HWND w = window.get();
  // Without this the post could arrive before the loop sleeps, and the test would not exercise
  // waking it.
  backend->wait_until_blocked();
  ASSERT_TRUE(PostMessageW(w, WM_USER, 0, 0));
  ASSERT_TRUE(PostThreadMessageW(GetWindowThreadProcessId(w, nullptr), WM_QUIT, 0, 0));
  ui.join();
  EXPECT_GE(backend->wakes(), 1) << "the post woke the UI thread's wait in the back end";
}

TEST_F(Display, HeadlessCompositionFollowsZOrderVisibilityAndPosition) {
  const uint32_t desktop = opaque(vexo::display::kDesktopColor);
  HWND a = coloured(100, 100, 200, 200, RGB(255, 0, 0));
  HWND b = coloured(200, 200, 200, 200, RGB(0, 255, 0));
  run_until_idle();
  auto at = [](int x, int y) { return vexo::testing::screen_image().at(x, y); };
  // The windows overlap from 200 to 300 on both axes, so (250, 250) lies in both and shows the
  // later one, b; (150, 150) lies in a alone.
  EXPECT_EQ(at(250, 250), opaque(RGB(0, 255, 0)));
  EXPECT_EQ(at(150, 150), opaque(RGB(255, 0, 0)));
  EXPECT_EQ(at(50, 50), desktop);
  // From here on no messages are pumped between a change and its check, so the composition must
  // follow at once.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(at(250, 250), opaque(RGB(255, 0, 0)));
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(at(250, 250), opaque(RGB(0, 255, 0)));
  EXPECT_EQ(at(150, 150), desktop);
  MoveWindow(b, 600, 600, 200, 200, TRUE);
  EXPECT_EQ(at(250, 250), desktop);
  EXPECT_EQ(at(650, 650), opaque(RGB(0, 255, 0))) << "its picture moves with it";
  Picture pic;
  EXPECT_FALSE(vexo::display::current()->window_image(reinterpret_cast<HWND>(uintptr_t{12345}), &pic));
  DestroyWindow(b);
  EXPECT_EQ(at(650, 650), desktop);
}

TEST_F(Display, ScreenDcOriginOnAVirtualScreenLeftOfThePrimary) {
  ASSERT_TRUE(vexo::set_monitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                                  {RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 1024}}}));
  vexo::display::install(vexo::display::make_headless());
  HDC screen = GetDC(nullptr);
  // Screen coordinates start at the primary monitor, while the picture starts at the virtual
  // screen's left edge, -1280. So x -100 becomes column 1180, and the black square covers columns
  // 1180 to 1189. Column 1285 is screen x 5, outside it.
  PatBlt(screen, -100, 100, 10, 10, BLACKNESS);
  ReleaseDC(nullptr, screen);
  const Picture pic = vexo::testing::screen_image();
  // From -1280 to 1920 is 3200 pixels.
  EXPECT_EQ(pic.width, 3200);
  EXPECT_EQ(pic.at(1185, 105), 0xFF000000u);
  EXPECT_EQ(pic.at(1285, 105), opaque(vexo::display::kDesktopColor));
}

TEST_F(Display, ActivateCloseAndExposeRequests) {
  auto backend = std::make_shared<ScriptedBackend>();
  vexo::display::install(backend);
  HWND a = coloured(100, 100, 50, 50, RGB(0, 0, 0));
  HWND b = coloured(300, 100, 50, 50, RGB(0, 0, 0));
  run_until_idle();
  ASSERT_EQ(GetActiveWindow(), b);
  vexo::input_activate(a);
  run_until_idle();
  EXPECT_EQ(GetActiveWindow(), a);
  // Read once the queue is idle, so that the single extra present below can be put down to the
  // expose request.
  const int presents = backend->presents();
  vexo::input_expose(b);
  run_until_idle();
  EXPECT_EQ(backend->presents(), presents + 1);
  vexo::input_close(b);
  run_until_idle();
  EXPECT_FALSE(IsWindow(b));
}

}  // namespace
