// The value controls: progress fills (alignment, at least one pixel, clamping, NaN), the slider
// (press, drag with capture, refused positions, resize), the pie's share counted by numpy, and
// the LED clock's glyphs on the virtual clock composed independently.
//
// The "values" window (make_control_skin.py), client = screen coordinates, white background,
// track RGB(200,200,200), fill RGB(0,90,0):
//   p50 (10,10) 65 x 10 at 50 %   p50r (10,25) right aligned   p05 (10,40) 0.5 %   p0 (10,55) 0 %
//   p150r (10,70) 150 % right aligned
//   sl (10,90)-(210,110) maxpos 10, thumb 10 x 16 in the looks ("looks_notext")
//   pie (220,10)-(290,80) 30 %, blue all, red share
//   led (10,130) 100 x 16, alpha 200, background RGB(40,40,40), strip img/led.png (8 x 12 glyphs)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/kernel/kernel.h"
#include "ui/guibase/controls/du_led_timer.h"
#include "ui/guibase/controls/du_pie.h"
#include "ui/guibase/controls/du_progress.h"
#include "ui/guibase/controls/du_slider.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"
#include "ui/guibase/core/xml_readers.h"

using control_test::kBlue;
using control_test::kRed;
using control_test::look;
using control_test::rgb;
using guibase_test::Log;

namespace {

constexpr uint32_t kTrack = rgb(200, 200, 200);
constexpr uint32_t kFill = rgb(0, 90, 0);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Argument-dependent lookup does not find this operator from inside gtest's templates, because
// RECT belongs to the global namespace and this one is unnamed. Rectangles are therefore compared
// within EXPECT_TRUE, with str() giving the values for the message.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

class ValueControls : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"values");
  }
  // Settles after asking for the redraw, so that the next picture already shows the new state.
  void redraw(duPlugin* plugin) {
    Plugin_Redraw(plugin, 1);
    settle();
  }
  // The events of one code logged since the last call.
  Log events_of(const char* code) {
    Log out;
    for (const std::string& e : events()) {
      // The blanks on both sides keep "32" from matching inside a longer number. An entry reads
      // like "sl 32 5 10": name, code, position, maximum. Entries with other codes are taken from
      // the log as well and are lost to later calls.
      if (e.find(std::string(" ") + code + " ") != std::string::npos) out.push_back(e);
    }
    return out;
  }
};

TEST_F(ValueControls, ProgressBarsFillTheirShare) {
  // Half of 65 pixels is 32.5, and the edge is truncated to 32. From the left that fills 32
  // pixels, x 10 to 41; right aligned the fill starts at offset 32 and takes 33 pixels, x 42 to
  // 74.
  expect_probes("progress.png", {
                                    {10, 15, kFill, "50 %: from the left"},
                                    {41, 15, kFill, "50 %: last filled"},
                                    {42, 15, kTrack, "50 %: track"},
                                    {74, 15, kTrack, "50 %: right end"},
                                    {41, 30, kTrack, "50 % right aligned: track"},
                                    {42, 30, kFill, "50 % right aligned: first filled"},
                                    {74, 30, kFill, "50 % right aligned: right end"},
                                    {10, 45, kFill, "0.5 %: one pixel"},
                                    {11, 45, kTrack, "0.5 %: only one"},
                                    {10, 60, kTrack, "0 %: none"},
                                    {10, 75, kFill, "150 % right aligned: whole"},
                                    {74, 75, kFill, "150 % right aligned: whole"},
                                });
}

TEST_F(ValueControls, ProgressFillRectangles) {
  const RECT bar{0, 0, 65, 10};
  // The four ints are paddings: a full bar with 2, 3, 1, 2 runs from (2,1) to (65 - 3, 10 - 2) =
  // (62,8). At 0.5 % the fill would be 0.325 pixels wide and is widened to one. Right aligned, 0 %
  // is an empty rectangle at the right end, while negative positions give all zeros and NaN a fill
  // without width.
  struct Case {
    float pos;
    int left, right, top, bottom;
    bool right_align;
    RECT fill;
  } cases[] = {
      {50, 0, 0, 0, 0, false, {0, 0, 32, 10}},
      {50, 0, 0, 0, 0, true, {32, 0, 65, 10}},
      {0.5f, 0, 0, 0, 0, false, {0, 0, 1, 10}},
      {0.5f, 0, 0, 0, 0, true, {64, 0, 65, 10}},
      {0, 0, 0, 0, 0, true, {65, 0, 65, 10}},
      {100, 2, 3, 1, 2, false, {2, 1, 62, 8}},
      {150, 2, 3, 1, 2, true, {2, 1, 62, 8}},
      {-1, 0, 0, 0, 0, false, {0, 0, 0, 0}},
      {kNaN, 0, 0, 0, 0, false, {0, 0, 0, 10}},
      {kInf, 0, 0, 0, 0, true, {0, 0, 65, 10}},
      {-kInf, 0, 0, 0, 0, true, {0, 0, 0, 0}},
      {1e30f, 0, 0, 0, 0, false, {0, 0, 65, 10}},
  };
  for (const Case& c : cases) {
    const RECT fill = duProgress::FillRect(bar, c.pos, c.left, c.right, c.top, c.bottom, c.right_align);
    EXPECT_TRUE(fill == c.fill) << c.pos << (c.right_align ? " right" : " left") << ": " << str(fill);
  }
  auto* p = control<duProgress>(u"p50");
  EXPECT_EQ(p->GetPos(), 50);
  // GetPos cuts towards zero, so 99.9 gives 99 and -1.5 gives -1. Values beyond the int range stop
  // at its limits and NaN gives 0, where a plain cast would be undefined.
  struct Pos {
    float value;
    int truncated;
  } positions[] = {{99.9f, 99}, {-0.5f, 0}, {-1.5f, -1}, {kNaN, 0}, {1e20f, std::numeric_limits<int32_t>::max()},
                   {-kInf, std::numeric_limits<int32_t>::min()}};
  for (const Pos& pos : positions) {
    p->SetPosF(pos.value);
    EXPECT_EQ(p->GetPos(), pos.truncated) << pos.value;
  }
  // The loop above ends on minus infinity, so NaN has to be set again before painting.
  p->SetPosF(kNaN);
  redraw(p);
  expect_probes("progress_nan.png", {{10, 15, kTrack, "NaN fills nothing"}});
}

TEST_F(ValueControls, SliderPressJumpsAndDragFollowsThePointer) {
  auto* sl = control<duSlider>(u"sl");
  move(119, 100);
  press(119, 100);
  EXPECT_EQ(events_of("32"), (Log{"sl 32 5 10"})) << "109 / 200 x 10 + 0.5, truncated";
  EXPECT_EQ(sl->GetPos(), 5);
  // Rectangles are relative to the slider. Position 5 of 10 over 200 pixels puts the fore's end at
  // 100; the 10 x 16 thumb is centred on it, 95 to 105, and across the 20 pixel height, 2 to 18.
  EXPECT_TRUE(sl->fore_rect() == (RECT{0, 0, 100, 20})) << str(sl->fore_rect());
  EXPECT_TRUE(sl->thumb_rect() == (RECT{95, 2, 105, 18})) << str(sl->thumb_rect());
  release(119, 100);
  // On screen the slider's origin (10,90) is added: the thumb covers x 105 to 114 and y 92 to 107,
  // and the fore ends at x 109.
  expect_probes("slider_pos5.png", {
                                       {10, 90, kFill, "fore start"},
                                       {109, 90, kFill, "fore end"},
                                       {110, 90, kTrack, "track"},
                                       {209, 109, kTrack, "track end"},
                                       {105, 92, look(DU_STATE_NORMAL), "thumb"},
                                       {114, 107, look(DU_STATE_NORMAL), "thumb corner"},
                                       {104, 100, kFill, "left of the thumb"},
                                       {115, 100, kTrack, "right of the thumb"},
                                   });
  move(110, 100);
  expect_probes("slider_over.png", {{110, 100, look(DU_STATE_OVER), "over the thumb"}});
  // Presses the middle of the thumb. 100 / 200 x 10 + 0.5 is 5.5, so the position stays 5, yet the
  // press is notified again. State 4 lasts while the button is held.
  press(110, 100);
  EXPECT_EQ(sl->thumb_state(), 4);
  // The pointer leaves on the right, below and on the left; only the x counts, held to the
  // slider's ends, which gives 10, 10 and 0.
  move(400, 100);
  move(400, 300);
  move(-50, 100);
  move(60, 100);
  release(60, 100);
  // One event for the press and one for each of the four moves, even where the position repeats;
  // the release adds none. The last move is at offset 50: 50 / 200 x 10 + 0.5 = 3.
  EXPECT_EQ(events_of("32"), (Log{"sl 32 5 10", "sl 32 10 10", "sl 32 10 10", "sl 32 0 10", "sl 32 3 10"}))
      << "the drag follows the pointer outside, clamped";
  // Position 3 puts the thumb at offsets 55 to 65, so the pointer at offset 50 is beside it and
  // the state goes back to rest.
  EXPECT_EQ(sl->thumb_state(), 1);
  EXPECT_EQ(sl->GetPos(), 3);
  move(150, 100);
  // Empties the log, so that only the following move can add to what is checked.
  events();
  move(150, 300);
  EXPECT_TRUE(events_of("32").empty()) << "no drag after the release";
}

TEST_F(ValueControls, SliderRefusesPositionsOutsideItsRange) {
  auto* sl = control<duSlider>(u"sl");
  sl->SetPos(4);
  ASSERT_EQ(sl->GetPos(), 4);
  // Bad positions are refused, not clamped: 11 leaves the slider at 4 instead of moving it to 10,
  // and the fore stays at 4 / 10 x 200 = 80.
  for (int bad : {-1, -100, 11, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    sl->SetPos(bad);
    EXPECT_EQ(sl->GetPos(), 4) << bad;
    EXPECT_TRUE(sl->fore_rect() == (RECT{0, 0, 80, 20})) << bad << " " << str(sl->fore_rect());
  }
  // Lowering the maximum to 0 pulls the position down from 4, and after that 0 is the only
  // position accepted.
  sl->SetMaxPos(-5);
  EXPECT_EQ(sl->GetPos(), 0) << "a negative maxpos counts as 0";
  sl->SetPos(0);
  sl->SetPos(1);
  EXPECT_EQ(sl->GetPos(), 0);
  move(119, 100);
  // With a maximum of 0 there is no ratio to compute; the press must still notify, with 0 for both
  // numbers.
  press(119, 100);
  release(119, 100);
  EXPECT_EQ(events_of("32"), (Log{"sl 32 0 0"}));
  // No exact place is expected for a maximum of 0, only that the thumb lies within the slider.
  const RECT thumb = sl->thumb_rect();
  EXPECT_TRUE(thumb.left >= 0 && thumb.right <= 200) << str(thumb);
  sl->SetMaxPos(10);
  // Centred on the end, the thumb would cover 195 to 205; it is pushed back to 190 to 200.
  sl->SetPos(10);
  EXPECT_TRUE(sl->thumb_rect() == (RECT{190, 2, 200, 18})) << "kept inside at the end: " << str(sl->thumb_rect());
}

TEST_F(ValueControls, SliderKeepsItsPositionAcrossResizeAndAxis) {
  auto* sl = control<duSlider>(u"sl");
  sl->SetPos(5);
  sl->SetWidth(100);
  // Has the slider lay itself out for the new width. The position is kept as a number, not as a
  // pixel place, so half of 100 gives a fore of 50.
  Plugin_Resize(sl, nullptr);
  EXPECT_EQ(sl->GetPos(), 5);
  EXPECT_TRUE(sl->fore_rect() == (RECT{0, 0, 50, 20})) << str(sl->fore_rect());
  // Now the height of 20 is the long axis: the fore is 10 high over the full width, and the thumb
  // is centred across at (100 - 10) / 2 = 45.
  sl->SetVert(1);
  Plugin_Resize(sl, nullptr);
  EXPECT_EQ(sl->GetPos(), 5);
  EXPECT_TRUE(sl->fore_rect() == (RECT{0, 0, 100, 10})) << str(sl->fore_rect());
  EXPECT_TRUE(sl->thumb_rect() == (RECT{45, 2, 55, 18})) << "centred across, kept inside along: " << str(sl->thumb_rect());
}

TEST_F(ValueControls, PieShareCountedByNumpy) {
  auto* pie = control<duPie>(u"pie");
  EXPECT_EQ(std::u16string(pie->GetType()), u"duPlugin");
  // The disc is 64 x 64 around (255, 45); 30 % from 12 o'clock clockwise.
  expect_probes("pie_30.png", {
                                  {265, 30, kRed, "upper right: the share"},
                                  {245, 30, kBlue, "upper left: the rest"},
                                  {255, 70, kBlue, "bottom: the rest"},
                                  {221, 11, control_test::kWhite, "outside the inset disc"},
                              });
  // Crops the picture to the pie's rectangle (rows first, then columns) and counts the pixels that
  // are clearly red or clearly blue. White is high in both channels and counts for neither. The
  // max keeps an empty picture from dividing by zero. Printed are the red share and the number of
  // coloured pixels.
  const std::string script = R"(
import sys
import numpy as np
from PIL import Image
a = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)[10:80, 220:290]
r, b = a[..., 0], a[..., 2]
red = np.count_nonzero((r > 128) & (b < 128))
blue = np.count_nonzero((b > 128) & (r < 128))
print(red / max(red + blue, 1), red + blue)
)";
  // Percentages above 100 show a full pie; negative ones and NaN show none of the share.
  struct Case {
    float percent;
    double share;
  } cases[] = {{30, 0.30}, {75, 0.75}, {0, 0}, {100, 1}, {150, 1}, {-20, 0}, {kNaN, 0}};
  for (const Case& c : cases) {
    pie->SetPercent(c.percent);
    redraw(pie);
    const std::string png = save_png("pie.png");
    const vexo::testing::RunResult result = vexo::testing::run_python(script, {png});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    std::istringstream out(result.out);
    double share = -1;
    int disc = 0;
    out >> share >> disc;
    EXPECT_NEAR(share, c.share, 0.01) << c.percent;
    // The area is checked as well, since a right share alone could come from a disc of the wrong
    // size. A radius of 32 gives about 3217 pixels, with some 64 allowed either way for the edge.
    EXPECT_NEAR(disc, 3.14159 * 32 * 32, 3.14159 * 32 * 32 * 0.02) << c.percent;
  }
}

// x * y / 255 rounded, as the blend does it.
uint32_t mul255(uint32_t x, uint32_t y) {
  // Rounds without dividing, for factors up to 255. For 255 x 200, t is 51128, t >> 8 is 199, and
  // 51327 >> 8 gives 200.
  const uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

TEST_F(ValueControls, LedShowsTheVirtualTimeInStripGlyphs) {
  // SetUp has already opened the window under the old time. It is destroyed and attached again
  // after the clock is set, so that the LED starts at 12:05:08, and one second later it must show
  // 12:05:09.
  DestroyWindow(hwnd_);
  SYSTEMTIME now{};
  now.wYear = 2024;
  now.wMonth = 3;
  now.wDay = 8;
  now.wHour = 12;
  now.wMinute = 5;
  now.wSecond = 8;
  ASSERT_TRUE(clock_.set_local_time(now));
  attach(u"values");
  auto* led = control<duLEDTimer>(u"led");
  advance(1000);
  ASSERT_EQ(std::u16string(led->GetText()), u"12:05:09");
  const std::string png = save_png("led.png");
  // Each glyph column against the strip, blended at alpha 200 over the background: composed by
  // numpy from the strip's file, within 1 for the strip's straight alpha.
  const std::string script = R"(
import sys
import numpy as np
from PIL import Image
shown = np.asarray(Image.open(sys.argv[1]).convert('RGBA')).astype(int)
strip = np.asarray(Image.open(sys.argv[2]).convert('RGBA')).astype(int)
bg = shown[138, 90, :3]
k = 200
worst = 0
for i, ch in enumerate('12:05:09'):
    g = '1234567890:-'.index(ch)
    src = strip[:, g * 8:(g + 1) * 8]
    a = src[..., 3:4] * k / 255.0
    want = src[..., :3] * a / 255.0 + bg * (1 - a / 255.0)
    got = shown[130:142, 10 + 8 * i:18 + 8 * i, :3]
    worst = max(worst, int(np.abs(got - np.rint(want)).max()))
print(worst)
)";
  const vexo::testing::RunResult result = vexo::testing::run_python(script, {png, folder() + "/img/led.png"});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_LE(std::stoi(result.out), 1);
  // The same in C++ at a few probes: glyph g's pixel (x, y) is (20 g, 30 x, 200) with alpha 255,
  // 128 in row 5 and 0 in rows 0 and 11.
  const uint32_t bg = pixel(90, 138);
  // Multiplies the colour by the pixel's alpha and then by 200, rounding each time; a single
  // combined rounding could differ by one. In row 5 the resulting alpha is mul255(128, 200) = 100,
  // so the background keeps 155 parts of 255.
  auto blended = [bg](int g, int x, int y) {
    const uint32_t alpha = y == 0 || y == 11 ? 0 : (y == 5 ? 128 : 255);
    const uint32_t straight[3] = {static_cast<uint32_t>(20 * g), static_cast<uint32_t>(30 * x), 200};
    const uint32_t a = mul255(alpha, 200);
    uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      // The shift binds before the mask: channel 0 is red at bit 16, channel 2 blue at bit 0.
      const uint32_t d = bg >> (16 - 8 * c) & 0xFF;
      out |= (mul255(mul255(straight[c], alpha), 200) + mul255(d, 255 - a)) << (16 - 8 * c);
    }
    return out;
  };
  std::vector<control_test::Probe> probes;
  // Positions in the strip, where "1" is 0, "0" is 9 and the colon is 10.
  const int glyphs[] = {0, 1, 10, 9, 4, 10, 9, 8};  // "12:05:09"
  for (int i = 0; i < 8; ++i) {
    // Two opaque pixels at the left and right edges reveal a shifted glyph; the third lies in the
    // transparent row 0, where the background must show unchanged.
    for (const auto& [x, y] : {std::pair{0, 1}, std::pair{7, 10}, std::pair{3, 0}}) {
      probes.push_back({10 + 8 * i + x, 130 + y, blended(glyphs[i], x, y), "glyph pixel"});
    }
  }
  expect_probes("led_probes.png", probes);
}

TEST_F(ValueControls, LedKeepsItsTextWhileHiddenAndDrawsTheOneGlyphForOthers) {
  auto* led = control<duLEDTimer>(u"led");
  advance(1000);
  const std::u16string shown = led->GetText();
  ASSERT_EQ(shown.size(), 8u);
  Plugin_SetVisible(led, 0);
  advance(3000);
  EXPECT_EQ(std::u16string(led->GetText()), shown) << "hidden: the text stays";
  Plugin_SetVisible(led, 1);
  // The first tick after showing the element again brings the text up to date.
  advance(1000);
  EXPECT_NE(std::u16string(led->GetText()), shown);
  // A space and a full stop have no glyph: each draws the "1" glyph like "1" itself.
  led->SetText(u"1 .");
  redraw(led);
  // All three cells, at x 10, 18 and 26, are read from one picture, so they belong to the same
  // state.
  const vexo::display::Picture picture_now = picture();
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 12; ++y) {
      const uint32_t one = picture_now.at(10 + x, 130 + y);
      EXPECT_EQ(picture_now.at(18 + x, 130 + y), one) << x << "," << y;
      EXPECT_EQ(picture_now.at(26 + x, 130 + y), one) << x << "," << y;
    }
  }
  // The timer stops with the element (a tick reaching it would touch freed memory under ASan).
  Plugin_Delete(led);
  advance(2000);
}

}  // namespace
