// Keys wheeling a scroll bar by pixels: the notch count for each amount and step (a step of 0
// or below and amounts shorter than one step included), and the bar the helper turns.
#include <gtest/gtest.h>

#include <climits>

#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/scroll_step.h"
#include "ui/guibase/core/tests/scroll_test_util.h"

using scroll_test::ScrollProbe;
using vexo::guibase::wheel_bar_by;
using vexo::guibase::wheel_delta_for;

namespace {

TEST(ScrollStep, NotchesForAnAmount) {
  struct Case {
    int pixels, step, delta;
    const char* why;
  } cases[] = {
      {40, 20, 240, "two whole steps up"},
      {-40, 20, -240, "two whole steps down"},
      {50, 20, 240, "integer division"},
      {12, 20, 120, "a row shorter than the step still turns one notch"},
      {-12, 20, -120, "the same downwards"},
      {0, 20, 0, "nothing to scroll"},
      {25, 0, 3000, "a step of 0 counts as 1"},
      {-25, -5, -3000, "a negative step counts as 1"},
      {INT_MAX, 1, INT_MAX / 120 * 120, "saturates at the largest whole notch count"},
      {INT_MIN, 1, -(INT_MAX / 120 * 120), "the same downwards"},
  };
  for (const Case& c : cases) EXPECT_EQ(wheel_delta_for(c.pixels, c.step), c.delta) << c.why;
}

class ScrollStepBar : public scroll_test::ScrollTest {
 protected:
  void SetUp() override {
    ScrollTest::SetUp();
    hwnd_ = attach(u"bars");
    ScrollProbe::calls().clear();
  }
  HWND hwnd_ = nullptr;
};

TEST_F(ScrollStepBar, TurnsTheBarAndTellsItsParent) {
  auto* vbar = static_cast<duScroll*>(element(hwnd_, u"vbar"));  // step 20, range 0..280
  wheel_bar_by(vbar, -12, 0);
  wheel_bar_by(vbar, -45, 0);
  wheel_bar_by(vbar, 0, 0);
  wheel_bar_by(vbar, 5, 0);
  vbar->SetStep(0);
  wheel_bar_by(vbar, -7, 0);
  wheel_bar_by(nullptr, 10, 0);
  EXPECT_EQ(ScrollProbe::calls(), (std::vector<std::string>{"v 7 20", "v 7 60", "v 6 40", "v 7 40"}))
      << "a bar of step 0 is told (seven notches, no division by zero) and moves by 0 x 7";
}

}  // namespace
