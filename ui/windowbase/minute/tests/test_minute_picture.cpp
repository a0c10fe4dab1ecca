// What the minute chart puts on the screen: a full SH day rendered headless to an 800 x 600 PNG,
// checked against the scale, lines and bars Python computes on its own from the day file.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/minute_fixture.h"
#include "ui/windowbase/minute/tests/minute_probe.h"

namespace minute_test {
namespace {

using Picture = MinuteTest;

TEST_F(Picture, FullDayMatchesTheScaleAndLinesComputedFromTheFile) {
  show(stock(0, 0));
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  vexo::testing::run_until_idle();
  const std::string png = wb_test::picture_dir() + "/minute_full_day.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  EXPECT_EQ(wb_test::python(kProbe, {today_file("SH600000"), png}), "\n");
}

}  // namespace
}  // namespace minute_test
