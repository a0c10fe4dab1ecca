// The menu's screen effects: every effect ends on the picture it reveals, touches nothing outside
// its rectangle and sleeps on the platform clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gdi/draw.h"
#include "ui/windowbase/modules/internal/menu_effects.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

using wb_test::Canvas;

// Moves the installed virtual clock on by 10 ms whenever a thread of the process waits on it.
class Ticker {
 public:
  explicit Ticker(vexo::VirtualClock& clock)
      : thread_([this, &clock] {
          while (!stop_.load()) {
            if (vexo::timed_wait_count() > 0) clock.advance(10);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
        }) {}
  ~Ticker() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(MenuEffects, EveryEffectEndsOnTheSourcePicture) {
  vexo::VirtualClock clock;
  vexo::set_clock(&clock);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{37, 23}, Size{40, 3}, Size{2, 30}}) {
    Canvas source(size.w, size.h);
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) source.set(x, y, RGB(x * 7, y * 11, (x * y) % 256));
    }
    for (int effect : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 50, 100, 101}) {
      Canvas screen(60, 50, 0xFF0000);
      const RECT rect{5, 4, 5 + size.w, 4 + size.h};
      const uint64_t start = clock.tick_ms();
      {
        Ticker ticker(clock);
        vexo::windowbase::menu_effect(rect, screen.dc(), source.dc(), effect, 4, 40);
      }
      const uint64_t slept = clock.tick_ms() - start;
      const std::vector<uint32_t> got = screen.pixels(), want = source.pixels();
      int wrong = 0, outside = 0;
      for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 60; ++x) {
          const uint32_t p = got[static_cast<size_t>(y) * 60 + x];
          if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
            wrong += p != want[static_cast<size_t>(y - rect.top) * size.w + (x - rect.left)];
          } else {
            outside += p != wb_test::rgb_of(0xFF0000);
          }
        }
      }
      EXPECT_EQ(wrong, 0) << "effect " << effect << " size " << size.w << "x" << size.h;
      EXPECT_EQ(outside, 0) << "effect " << effect << " size " << size.w << "x" << size.h;
      // The stepping effects sleep on the platform clock: 10 ms after each of the 4 steps here.
      if (effect == 7) {
        EXPECT_GE(slept, 40u) << size.w;
      }
    }
  }
  // An empty rectangle or no steps: the plain copy only.
  Canvas source(10, 10, 0x00FF00);
  Canvas screen(20, 20, 0xFF0000);
  vexo::windowbase::menu_effect(RECT{2, 2, 12, 12}, screen.dc(), source.dc(), 7, 0, 40);
  EXPECT_EQ(screen.at(11, 11), wb_test::rgb_of(0x00FF00));
  vexo::windowbase::menu_effect(RECT{2, 2, 2, 12}, screen.dc(), source.dc(), 7, 4, 40);
  EXPECT_EQ(screen.at(12, 12), wb_test::rgb_of(0xFF0000));
  vexo::set_clock(nullptr);
}

}  // namespace
