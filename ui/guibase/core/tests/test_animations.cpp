// The frame-strip animation and the animated picture on the virtual clock: the animation's
// worker posts one frame message per frame period and the element shows the strip's pieces in
// turn, keeps posting but does not redraw while hidden, stops at once showing frame 0, and shrugs
// off frame and time changes while it runs (this suite runs under ThreadSanitizer too); the
// picture restarts its timer with each frame's delay, starts none for a single frame, and
// reports a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/kernel/clock.h"
#include "shared/messages.h"
#include "ui/guibase/core/du_animation.h"
#include "ui/guibase/core/du_gif_ctrl.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/media_test_util.h"

using element_test::pixel;
using media_test::kBg;
using media_test::kBlue;
using media_test::kGreen;
using media_test::kRed;
using media_test::kYellow;
using media_test::MediaTest;
using vexo::testing::inject_mouse;
using vexo::testing::Mouse;

namespace {

class Animation : public media_test::MediaTest {
 protected:
  static void wait_until_worker_sleeps() {
    while (vexo::timed_wait_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Moves the clock on by `ms` once the worker sleeps on it, runs the loop until a frame message
  // has come and the worker sleeps again: the number of frame messages the window received.
  int step(uint64_t ms) {
    wait_until_worker_sleeps();
    clock_.advance(ms);
    size_t count = 0;
    while (count == 0) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      vexo::testing::run_until_idle();
      count += messages({WM_VEXO_ANIMATION_FRAME}).size();
    }
    wait_until_worker_sleeps();
    vexo::testing::run_until_idle();
    return static_cast<int>(count + messages({WM_VEXO_ANIMATION_FRAME}).size());
  }
};

// The middle of the strip element: holder at (10, 10), the strip 5 pixels inside it.
constexpr int kX = 20;
constexpr int kY = 20;

TEST_F(Animation, PostsOneFramePerPeriodAndShowsTheStripInTurn) {
  HWND hwnd = attach(u"anim");
  auto* strip = static_cast<duAnimation*>(element(hwnd, u"strip"));
  EXPECT_EQ(pixel(hwnd, kX, kY), kRed) << "frame 0 before the start";
  ASSERT_NE(strip->Start(), nullptr);
  const struct {
    int frame;
    uint32_t colour;
  } quarters[] = {{1, kGreen}, {2, kBlue}, {3, kYellow}, {0, kRed}, {1, kGreen}};
  for (const auto& q : quarters) {
    EXPECT_EQ(step(250), 1);
    EXPECT_EQ(strip->GetCurrentFrame(), q.frame);
    EXPECT_EQ(pixel(hwnd, kX, kY), q.colour) << "frame " << q.frame;
    EXPECT_EQ(pixel(hwnd, kX + 5, kY), kBg) << "only one frame wide";
  }

  // Hidden with its parent: the worker goes on, the element does not redraw (the picture keeps
  // the frame shown last, since hiding alone repaints nothing).
  Plugin_SetVisible(element(hwnd, u"holder"), 0);
  EXPECT_EQ(step(250), 1);
  EXPECT_EQ(strip->GetCurrentFrame(), 2);
  EXPECT_EQ(pixel(hwnd, kX, kY), kGreen);
  Plugin_SetVisible(element(hwnd, u"holder"), 1);
  EXPECT_EQ(step(250), 1);
  EXPECT_EQ(pixel(hwnd, kX, kY), kYellow);

  // Stop ends the worker mid-period without the clock moving, and frame 0 shows again.
  strip->Stop();
  EXPECT_EQ(vexo::timed_wait_count(), 0u) << "the worker has ended";
  vexo::testing::run_until_idle();
  EXPECT_EQ(strip->GetCurrentFrame(), 0);
  EXPECT_EQ(pixel(hwnd, kX, kY), kRed);
  clock_.advance(1000);
  vexo::testing::run_until_idle();
  EXPECT_TRUE(messages({WM_VEXO_ANIMATION_FRAME}).empty());
}

TEST_F(Animation, FrameAndTimeChangedWhileRunningAreHarmless) {
  HWND hwnd = attach(u"anim");
  auto* strip = static_cast<duAnimation*>(element(hwnd, u"strip"));
  ASSERT_NE(strip->Start(), nullptr);
  EXPECT_EQ(step(250), 1);
  // Read on every wait, these would divide by zero on the worker and make it post without pause.
  strip->SetFrame(0);
  strip->SetTime(0);
  EXPECT_EQ(step(250), 1);
  EXPECT_EQ(strip->GetCurrentFrame(), 2);
  EXPECT_EQ(pixel(hwnd, kX, kY), kBg) << "no frames: nothing drawn";
  strip->SetFrame(4);
  EXPECT_EQ(step(250), 1);
  EXPECT_EQ(pixel(hwnd, kX, kY), kYellow);
  // A restart takes time 0 as a period of 10 ms, the shortest timer period.
  ASSERT_NE(strip->Start(), nullptr);
  EXPECT_EQ(step(10), 1);
  EXPECT_EQ(strip->GetCurrentFrame(), 1);
  // Destroying the window ends the running worker with it.
  DestroyWindow(hwnd);
  EXPECT_EQ(vexo::timed_wait_count(), 0u);
}

TEST_F(Animation, StartRefusals) {
  HWND hwnd = attach(u"anim");
  auto* strip = static_cast<duAnimation*>(element(hwnd, u"strip"));
  strip->SetFrame(0);
  EXPECT_EQ(strip->Start(), nullptr);
  strip->SetFrame(4);
  strip->SetAnimation(u"nothing");
  EXPECT_EQ(strip->Start(), nullptr);
  EXPECT_EQ(vexo::timed_wait_count(), 0u) << "no worker";
}

// The picture's frames: red, green, blue for 100, 200 and 300 ms.
TEST_F(MediaTest, AnimatedPictureRestartsWithEachFramesDelay) {
  HWND hwnd = attach(u"gif");
  auto* gif = static_cast<duGifCtrl*>(element(hwnd, u"gif3"));
  EXPECT_EQ(pixel(hwnd, 15, 15), kRed);
  // Ticks at 100 (frame 0 again: the first timer runs frame 0's delay), 200, 400, 700, 800 ms.
  const struct {
    uint64_t at;
    uint32_t colour;
  } table[] = {{99, kRed},   {100, kRed},  {199, kRed},   {200, kGreen}, {399, kGreen},
               {400, kBlue}, {699, kBlue}, {700, kRed},   {799, kRed},   {800, kGreen}};
  uint64_t now = 0;
  for (const auto& row : table) {
    vexo::testing::advance_and_run(clock_, row.at - now);
    now = row.at;
    EXPECT_EQ(pixel(hwnd, 15, 15), row.colour) << "at " << row.at << " ms";
  }
  // Hidden, the ticks are ignored and the timer keeps running; shown again it goes on.
  Plugin_SetVisible(gif, 0);
  vexo::testing::advance_and_run(clock_, 1000);
  EXPECT_EQ(gif->GetCurrentFrame(), 2);
  Plugin_SetVisible(gif, 1);
  vexo::testing::advance_and_run(clock_, 200);
  EXPECT_EQ(gif->GetCurrentFrame(), 0) << "the next frame";
  EXPECT_EQ(pixel(hwnd, 15, 15), kBlue);
  // Stop shows frame 0 and no timer runs any more.
  gif->Stop();
  EXPECT_EQ(pixel(hwnd, 15, 15), kRed);
  EXPECT_EQ(vexo::testing::advance_and_run(clock_, 1000), 0);
}

TEST_F(MediaTest, OneFramePictureStartsNoTimer) {
  HWND hwnd = attach(u"gif1");
  EXPECT_EQ(pixel(hwnd, 15, 15), kRed);
  EXPECT_EQ(vexo::testing::advance_and_run(clock_, 1000), 0);
  EXPECT_EQ(pixel(hwnd, 15, 15), kRed);
}

TEST_F(MediaTest, AnimatedPictureClick) {
  attach(u"gif");
  const auto clicks = [this] {
    std::vector<std::string> log = events();
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& l) { return l.find(" 34 ") == std::string::npos; }),
              log.end());
    return log;
  };
  vexo::testing::inject_click(15, 15);
  vexo::testing::run_until_idle();
  EXPECT_EQ(clicks(), std::vector<std::string>{"gif3 34 0 0"});
  // Pressed over it, released over its neighbour: no click.
  vexo::testing::advance_and_run(clock_, 600);
  inject_mouse(Mouse::kLeftDown, 15, 15);
  inject_mouse(Mouse::kMove, 50, 20);
  inject_mouse(Mouse::kLeftUp, 50, 20);
  vexo::testing::run_until_idle();
  EXPECT_TRUE(clicks().empty());
}

}  // namespace
