// The push button: its looks by state, the icon and status icon rectangles, the grey look, auto
// size, the click and double-click events, and the cross-fade on the virtual clock.
//
// The "buttons" window (make_control_skin.py), client = screen coordinates:
//   btn (10,10)-(90,40) text "OK"            btn_icon (100,10)-(160,50) icon 12x10 centred, badge 8x6 at the corner
//   btn_badge (170,10)-(210,40) badge only   btn_gray (220,10)-(280,50) icon at (4,4), badge, graydisable
//   btn_fade (10,60)-(90,90) fade            btn_auto (100,60) autosize, fixleft 6, fixright 4
#include <gtest/gtest.h>

#include <sstream>

#include "platform/user/input.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/controls/tests/control_test_util.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

using control_test::kBadge;
using control_test::kIcon;
using control_test::kWhite;
using control_test::look;
using control_test::rgb;
using guibase_test::Log;

namespace {

// The grey of a colour: (306 red + 601 green + 117 blue) >> 10.
uint32_t grey(uint32_t argb) {
  // The weights add up to 1024, so the shift by 10 is a division by their sum: white gives 255 *
  // 1024 >> 10 = 255 and black stays 0. The result is rounded down.
  const uint32_t g = (306 * (argb >> 16 & 0xFF) + 601 * (argb >> 8 & 0xFF) + 117 * (argb & 0xFF)) >> 10;
  return rgb(g, g, g);
}

class PushButton : public control_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    attach(u"buttons");
  }
  // Writes state, focus and disable on each call, so a case never inherits a flag from the one
  // before it.
  void show(duPlugin* plugin, int state, int disable = 0, int focus = 0) {
    plugin->SetState(state);
    plugin->SetFocus(focus);
    Plugin_SetDisable(plugin, disable);
    // Flag 1 also ends a running fade, so the probes that follow read the plain look and not a
    // blend.
    Plugin_Redraw(plugin, 1);
    settle();
  }
};

TEST_F(PushButton, LooksFollowTheEffectiveState) {
  duButton* btn = control<duButton>(u"btn");
  struct Case {
    const char* name;
    int state, disable, focus;
    // The look expected on screen, which need not be the state that was set: disable wins over a
    // hovered state, and focus turns normal into the focus look.
    UINT look;
  } cases[] = {
      {"normal", DU_STATE_NORMAL, 0, 0, DU_STATE_NORMAL}, {"over", DU_STATE_OVER, 0, 0, DU_STATE_OVER},
      {"press", DU_STATE_PRESS, 0, 0, DU_STATE_PRESS},    {"focus", DU_STATE_NORMAL, 0, 1, DU_STATE_FOCUS},
      {"disable", DU_STATE_OVER, 1, 0, DU_STATE_DISABLE},
  };
  for (const Case& c : cases) {
    show(btn, c.state, c.disable, c.focus);
    // (10,10) and (89,39) are the first and last pixels of the button, since right 90 and bottom
    // 40 are exclusive. x 9 and y 40 lie just outside and must stay white.
    expect_probes(std::string("button_") + c.name + ".png",
                  {{10, 10, look(c.look), c.name}, {89, 39, look(c.look), c.name}, {9, 12, kWhite, "left of it"},
                   {50, 40, kWhite, "below it"}});
  }
}

// The probes add the element's origin: the icon starts at 100 + 24 = 124, 10 + 15 = 25 and ends at
// 135, 34; the badge starts at 100 + 52 = 152, 10 + 34 = 44 and ends at 159, 49. Pixels one step
// outside pin the edges, so a rectangle off by one fails.
TEST_F(PushButton, IconsCentredAndStatusIconsAgainstTheEdges) {
  // btn_icon: icon (60 - 12) / 2 = 24, (40 - 10) / 2 = 15; badge at 60 - 8 = 52, 40 - 6 = 34.
  // btn_badge has no icon: its badge still shows, at 40 - 8 = 32 and y 2.
  expect_probes("button_icons.png", {
                                        {124, 25, kIcon, "icon top left"},
                                        {135, 34, kIcon, "icon bottom right"},
                                        {123, 25, look(DU_STATE_NORMAL), "left of the icon"},
                                        {136, 34, look(DU_STATE_NORMAL), "right of the icon"},
                                        {124, 24, look(DU_STATE_NORMAL), "above the icon"},
                                        {124, 35, look(DU_STATE_NORMAL), "below the icon"},
                                        {152, 44, kBadge, "badge top left"},
                                        {159, 49, kBadge, "badge at the corner"},
                                        {151, 44, look(DU_STATE_NORMAL), "left of the badge"},
                                        {202, 12, kBadge, "badge without icon"},
                                        {209, 17, kBadge, "badge without icon, corner"},
                                        {201, 12, look(DU_STATE_NORMAL), "left of it"},
                                        {209, 18, look(DU_STATE_NORMAL), "below it"},
                                    });
  duButton* btn = control<duButton>(u"btn_icon");
  // A null name clears the icon; the getter then returns an empty string, not null.
  btn->SetIcon(nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(btn->GetIcon()), "");
  Plugin_Redraw(btn, 1);
  settle();
  // (130,30) lay inside the old icon, columns 124..135 and rows 25..34, so the look showing there
  // proves that the icon went. The badge is placed without regard to the icon and does not move.
  expect_probes("button_icon_cleared.png",
                {{130, 30, look(DU_STATE_NORMAL), "no icon"}, {159, 49, kBadge, "the badge stays"}});
}

TEST_F(PushButton, GrayDisableGreysTheLookAndBothIcons) {
  duButton* btn = control<duButton>(u"btn_gray");
  // (222,12) is two pixels in from the corner, before the icon that starts at (224,14), so it
  // shows the bare look.
  expect_probes("button_gray_enabled.png", {{222, 12, look(DU_STATE_NORMAL), "look"},
                                            {224, 14, kIcon, "icon"},
                                            {279, 49, kBadge, "badge"}});
  Plugin_SetDisable(btn, 1);
  Plugin_Redraw(btn, 1);
  settle();
  // The grey is computed from the disable look, not from the normal one: the state picks the look
  // first and the greying follows.
  expect_probes("button_gray_disabled.png", {{222, 12, grey(look(DU_STATE_DISABLE)), "grey look"},
                                             {224, 14, grey(kIcon), "grey icon"},
                                             {279, 49, grey(kBadge), "grey badge"}});
  // The counterpart: btn_icon has no graydisable, so the same calls change its look to the
  // disabled one but leave the icon in colour.
  duButton* plain = control<duButton>(u"btn_icon");
  Plugin_SetDisable(plain, 1);
  Plugin_Redraw(plain, 1);
  settle();
  expect_probes("button_disabled_in_colour.png",
                {{102, 12, look(DU_STATE_DISABLE), "disable look"}, {130, 30, kIcon, "icon in colour"}});
}

TEST_F(PushButton, AutoSizeAddsTheFixedRoomToTheTextWidth) {
  // Four ideographs of the 12-pixel font are 48 pixels; fixleft 6 + fixright 4.
  duButton* btn = control<duButton>(u"btn_auto");
  RECT rect;
  Plugin_GetRect(btn, &rect);
  EXPECT_EQ(rect.right - rect.left, 58);
  // SetText resizes an autosize button at once, with no redraw: one ideograph is 12 pixels, plus 6
  // + 4 makes 22. The element's rectangle and GetWidth must agree on it.
  btn->SetText(u"宽");
  Plugin_GetRect(btn, &rect);
  EXPECT_EQ(rect.right - rect.left, 22);
  EXPECT_EQ(btn->GetWidth(), 22);
  // Seven ideographs would need 7 * 12 + 10 = 94 pixels, so an unchanged 22 shows that the text no
  // longer drives the width.
  btn->SetAutoSize(0);
  btn->SetText(u"很长很长的文字");
  Plugin_GetRect(btn, &rect);
  EXPECT_EQ(rect.right - rect.left, 22) << "without autosize the width stays";
}

TEST_F(PushButton, ClicksAndDoubleClicksAsTheHostSeesThem) {
  move(50, 25);
  press(50, 25);
  // x 95 falls in the gap between btn, which ends at 90, and btn_icon, which starts at 100. The
  // release therefore goes to the window itself, logged as "buttons", and the click code 13 must
  // not appear.
  move(95, 25);
  release(95, 25);
  EXPECT_EQ(events(), (Log{"btn 3 50 25", "btn 5 50 25", "btn 12 0 0", "btn 4 0 0", "buttons 3 95 25",
                           "buttons 6 95 25"}))
      << "press, leave, release: no click";
  // A second of virtual time keeps the next press from pairing with the previous one as a double
  // click. events() returns only what came since its last call, so each expectation covers one
  // gesture.
  clock_.advance(1000);
  move(50, 25);
  click(50, 25);
  EXPECT_EQ(events(), (Log{"buttons 4 0 0", "btn 3 50 25", "btn 5 50 25", "btn 13 0 0", "btn 6 50 25"}))
      << "the click reaches the host before the release";
  clock_.advance(1000);
  click(50, 25);
  // 100 ms is short enough for the two clicks to pair, unlike the 1000 ms used above.
  clock_.advance(100);
  click(50, 25);
  EXPECT_EQ(events(), (Log{"btn 5 50 25", "btn 13 0 0", "btn 6 50 25", "btn 14 0 0", "btn 10 50 25", "btn 6 50 25"}))
      << "a double click: one click, then the double click";
  key(VK_SPACE);
  key(VK_RETURN);
  EXPECT_EQ(events(), (Log{"btn 13 0 0"})) << "space clicks, other keys do not";
}

// The fade's pixel after each tick, composed by numpy as the platform composes: the outgoing
// look at its alpha over white, then the incoming look at its alpha, premultiplied source-over
// with rounding.
constexpr char kFadeComposer[] = R"(
import sys
import numpy as np
old, new = [np.array(list(map(int, c.split(','))), dtype=np.int64) for c in sys.argv[1:3]]
def over(dst, colour, alpha):
    src = (colour * alpha + 127) // 255
    return src + (dst * (255 - alpha) + 127) // 255
for pair in sys.argv[3:]:
    a_old, a_new = map(int, pair.split('/'))
    px = over(over(np.array([255, 255, 255]), old, a_old), new, a_new)
    print('%02X%02X%02X' % tuple(px))
)";

// Formats a colour as the decimal "r,g,b" that the script splits on commas, so 0xFF0A141E becomes
// "10,20,30". The alpha byte is dropped because the script takes its alphas from the pairs.
std::string colour_arg(uint32_t argb) {
  return std::to_string(argb >> 16 & 0xFF) + "," + std::to_string(argb >> 8 & 0xFF) + "," + std::to_string(argb & 0xFF);
}

// Ticks of a fade from `from` to `to`: the alphas and the probe pixel after each, checked against
// numpy's composition; returns the alpha pairs as "old/new".
std::vector<std::string> run_fade(duButton* btn, UINT from, UINT to,
                                  const std::function<uint32_t()>& probe, const std::function<void(uint64_t)>& advance) {
  std::vector<std::string> pairs;
  std::vector<uint32_t> pixels;
  // One turn is one 30 ms fade step. The cap of 12 lies above the nine steps a fade needs here, so
  // a fade that never ended would fail the caller's checks instead of hanging the test.
  for (int tick = 0; tick < 12 && btn->fade_state().fading != 0; ++tick) {
    advance(30);
    // Alphas and pixel are read after the same tick, so index i of both vectors describes one
    // painted frame. The tick that clears `fading` is still recorded, which is why the last pair
    // holds the final alphas.
    pairs.push_back(std::to_string(btn->fade_state().old_alpha) + "/" + std::to_string(btn->fade_state().new_alpha));
    pixels.push_back(probe());
  }
  // The order matters to the script: argv[1] and argv[2] are the old and new colours, and what
  // follows is one alpha pair per tick.
  std::vector<std::string> args{colour_arg(look(from)), colour_arg(look(to))};
  args.insert(args.end(), pairs.begin(), pairs.end());
  const vexo::testing::RunResult composed = vexo::testing::run_python(kFadeComposer, args);
  EXPECT_EQ(composed.exit_code, 0);
  std::istringstream lines(composed.out);
  for (size_t i = 0; i < pixels.size(); ++i) {
    std::string hex;
    lines >> hex;
    // The script prints one RRGGBB line per pair in the order given, so the lines match the ticks
    // by position. The opaque alpha byte is added to compare with a screen pixel.
    EXPECT_EQ(pixels[i], 0xFF000000u | std::stoul(hex, nullptr, 16)) << "tick " << i + 1 << " " << pairs[i];
  }
  return pairs;
}

TEST_F(PushButton, FadeStepsEvery30MsUntilBothAlphasReachTheirLimits) {
  duButton* btn = control<duButton>(u"btn_fade");
  EXPECT_EQ(btn->GetFadeInSpeed(), 40) << "a fade-in speed of 0 takes 40";
  EXPECT_EQ(btn->GetFadeOutSpeed(), 30);
  auto probe = [this] { return pixel(12, 62); };
  auto step = [this](uint64_t ms) { advance(ms); };
  move(50, 75);
  ASSERT_EQ(btn->fade_state().fading, 1);
  EXPECT_EQ(probe(), look(DU_STATE_NORMAL)) << "the pointer's arrival repaints nothing yet";
  const std::vector<std::string> in = run_fade(btn, DU_STATE_NORMAL, DU_STATE_OVER, probe, step);
  // The old look starts at 255 and loses 30 a tick, the new one starts at 0 and gains 40. On tick
  // 7 240 + 40 is held at 255, and on tick 9 15 - 30 is held at 0. The fade goes on until the
  // slower side is done.
  EXPECT_EQ(in, (std::vector<std::string>{"225/40", "195/80", "165/120", "135/160", "105/200", "75/240", "45/255",
                                          "15/255", "0/255"}));
  EXPECT_EQ(btn->fade_state().fading, 0) << "ended when both reached their limits";
  EXPECT_EQ(probe(), look(DU_STATE_OVER));
  save_png("button_fade_in_end.png");

  move(150, 75);
  ASSERT_EQ(btn->fade_state().fading, 1);
  const std::vector<std::string> out = run_fade(btn, DU_STATE_OVER, DU_STATE_NORMAL, probe, step);
  // Nine ticks again, since the slower rate sets the length: 255 / 30 rounded up is 9, while 40 a
  // tick needs only 7.
  EXPECT_EQ(out.size(), 9u);
  EXPECT_EQ(probe(), look(DU_STATE_NORMAL));
}

TEST_F(PushButton, ARedrawWithFlagOneEndsTheFade) {
  duButton* btn = control<duButton>(u"btn_fade");
  move(50, 75);
  // Three ticks give the alphas 165/120, a true blend, so the pixel cannot yet be the over look.
  advance(90);
  ASSERT_EQ(btn->fade_state().fading, 1);
  EXPECT_NE(pixel(12, 62), look(DU_STATE_OVER));
  Plugin_Redraw(btn, 0);
  EXPECT_EQ(btn->fade_state().fading, 1) << "flag 0 keeps it";
  Plugin_Redraw(btn, 1);
  settle();
  EXPECT_EQ(btn->fade_state().fading, 0);
  EXPECT_EQ(pixel(12, 62), look(DU_STATE_OVER)) << "the plain look at once";
  // A whole fade takes 9 * 30 = 270 ms, so after 300 ms any step still pending would have painted
  // over the plain look.
  advance(300);
  EXPECT_EQ(pixel(12, 62), look(DU_STATE_OVER));
}

TEST_F(PushButton, SettersStoreAndKeepAtMost127Characters) {
  duButton* btn = control<duButton>(u"btn");
  const std::u16string long_text(200, u'x');
  btn->SetToolTip(long_text.c_str());
  EXPECT_EQ(std::u16string(btn->GetToolTip()), long_text.substr(0, 127));
  btn->SetStatusIcon(u"badge");
  // x -1 puts the badge against the right edge: 80 - 8 = 72 within the button, columns 82..89 on
  // screen, which holds the probe at x 88.
  btn->SetStatusIconX(-1);
  btn->SetStatusIconWidth(8);
  btn->SetStatusIconHeight(6);
  EXPECT_EQ(pixel(88, 12), look(DU_STATE_NORMAL)) << "setters do not repaint";
  Plugin_Redraw(btn, 1);
  settle();
  EXPECT_EQ(pixel(88, 12), kBadge);
}

}  // namespace
