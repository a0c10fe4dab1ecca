// The tooltip control on the virtual clock: a relayed mouse move shows the tip after the initial
// delay and hides it after the auto-pop delay; a tracking tool stands at its track position; a
// maximum width wraps; the colours reach the picture; delays read back; tool records of an
// unknown size are refused.
#include <gtest/gtest.h>

#include "platform/user/tests/dialog_test_util.h"

namespace {

using dialog_test::DialogTest;
using user_test::make;

// Each test gets a fresh pane and a tooltip, registers tools on the pane and drives the tip by
// messages. Pointer moves go through move_to, which injects the move and then relays it to the
// tip, and time passes only through wait, which advances the virtual clock. That makes delays
// exact to the millisecond: a test can look at the tip one step before a deadline and again on it.
class TooltipTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    pane_ = make(WS_POPUP | WS_VISIBLE, 100, 100, 600, 400);
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                           0, 0, pane_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip_, nullptr);
    settle();
  }
  // The record borrows the text pointer, so the string has to outlive the calls that use the
  // record. The default area is in client coordinates of the pane and covers x 10 to 109 and y 10
  // to 59.
  TOOLINFOW tool(UINT_PTR id, const char16_t* text, UINT flags = 0, RECT area = {10, 10, 110, 60}) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(TOOLINFOW);
    ti.uFlags = flags;
    ti.hwnd = pane_;
    ti.uId = id;
    ti.rect = area;
    ti.lpszText = const_cast<LPWSTR>(text);
    return ti;
  }
  bool add(TOOLINFOW ti) { return SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0; }
  // The pointer moves to a point of the pane, and the pane relays the move as a pane would.
  void move_to(int x, int y) {
    // The pane is a popup without a frame at (100, 100), so client point (50, 30) is screen point
    // (150, 130). The relayed message needs both forms: client coordinates in lParam and screen
    // coordinates in pt.
    vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 100 + x, 100 + y);
    vexo::testing::run_until_idle();
    MSG m{pane_, WM_MOUSEMOVE, 0, user_test::xy(x, y), 0, {100 + x, 100 + y}};
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  void wait(int ms) { vexo::testing::advance_and_run(clock_, static_cast<uint64_t>(ms)); }
  bool shown() { return IsWindowVisible(tip_) != FALSE; }
  SIZE tip_size() {
    RECT r{};
    GetWindowRect(tip_, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

  HWND pane_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(TooltipTest, ARelayedMoveShowsTheTipAfterTheInitialDelayAndTheAutoPopHidesIt) {
  ASSERT_TRUE(add(tool(1, u"最新价 10.25")));
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
  SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
  move_to(200, 200);  // outside the tool
  wait(100);
  EXPECT_FALSE(shown());
  move_to(50, 30);
  // 9 ms and then 1 ms more pin the delay to exactly 10 ms, so a timer that fires early or late
  // fails one of the two checks.
  wait(9);
  EXPECT_FALSE(shown()) << "before the initial delay";
  wait(1);
  ASSERT_TRUE(shown()) << "at the initial delay";
  RECT r{};
  GetWindowRect(tip_, &r);
  // The pointer rests at screen (150, 130), so the tip opens with the same left edge and 20 pixels
  // lower.
  EXPECT_EQ(std::make_pair(r.left, r.top), std::make_pair(LONG{150}, LONG{150})) << "below the pointer";
  EXPECT_TRUE(GetWindowLongW(tip_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(GetForegroundWindow(), tip_) << "a tip never takes the activation";
  move_to(52, 31);
  // The auto-pop time runs from the moment the tip appeared: 1999 + 1 gives the 2000 ms set above,
  // although the pointer moved inside the tool in between.
  wait(1999);
  EXPECT_TRUE(shown()) << "moving inside the tool keeps the tip";
  wait(1);
  EXPECT_FALSE(shown()) << "gone after the auto-pop delay";
  move_to(53, 31);
  wait(100);
  EXPECT_FALSE(shown()) << "not again until the pointer leaves the tool";

  struct Case {
    const char* what;
    std::function<void()> act;
  } hiders[] = {
      {"leaving the tool", [&] { move_to(300, 300); }},
      {"TTM_POP", [&] { SendMessageW(tip_, TTM_POP, 0, 0); }},
      {"deactivating", [&] { SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0); }},
      {"deleting the tool", [&] {
         TOOLINFOW ti = tool(1, nullptr);
         SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
       }},
  };
  for (const Case& c : hiders) {
    SCOPED_TRACE(c.what);
    // Undoes the deactivating case, which would otherwise keep the tip hidden in the case after
    // it.
    SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);
    if (SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0) == 0) add(tool(1, u"最新价 10.25"));
    // Leaving first makes the next move a fresh entry into the tool. Without it the tip would stay
    // suppressed, as it is after an auto-pop.
    move_to(300, 300);
    move_to(40, 40);
    wait(10);
    ASSERT_TRUE(shown());
    c.act();
    // A whole initial delay passes again, so a tip that was hidden but rearmed itself would be
    // caught here.
    wait(10);
    EXPECT_FALSE(shown());
  }
  move_to(300, 300);
  move_to(40, 40);
  wait(100);
  EXPECT_FALSE(shown()) << "a deleted tool shows nothing";
}

TEST_F(TooltipTest, ATrackingToolStandsAtItsPositionUntilDeactivated) {
  TOOLINFOW ti = tool(1234, u"2026-12-17 开 10.01 高 10.40", TTF_TRACK | TTF_ABSOLUTE);
  ASSERT_TRUE(add(ti));
  // The position is sent before the tracking starts, so the tip opens at (700, 500) rather than
  // moving there afterwards.
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(700, 500));
  SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  vexo::testing::run_until_idle();
  ASSERT_TRUE(shown()) << "at once, without a delay";
  EXPECT_EQ(user_test::window_rect(tip_)[0], 700);
  EXPECT_EQ(user_test::window_rect(tip_)[1], 500);
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 240));
  vexo::testing::run_until_idle();
  EXPECT_EQ(user_test::window_rect(tip_)[0], 320) << "a new position moves the shown tip";
  EXPECT_EQ(user_test::window_rect(tip_)[1], 240);
  // Twelve times the default auto-pop delay of 5000 ms.
  wait(60000);
  EXPECT_TRUE(shown()) << "no auto-pop for a tracking tip";
  move_to(50, 30);
  EXPECT_TRUE(shown()) << "relayed moves leave it alone";
  SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(shown());
}

TEST_F(TooltipTest, AMaximumWidthWrapsALongTextAndTheColoursArePainted) {
  std::u16string text;
  // Long enough to exceed 600 pixels on one line, which the wrapping below depends on. The string
  // stays alive for the whole test because the tool record points into it.
  for (int i = 0; i < 8; ++i) text += u"成交量 123456 手 成交额 7890 万元 ";
  TOOLINFOW ti = tool(1234, text.c_str(), TTF_TRACK | TTF_ABSOLUTE);
  ASSERT_TRUE(add(ti));
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(20, 20));
  SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  const SIZE one_line = tip_size();
  EXPECT_GT(one_line.cx, 600) << "without a maximum width the tip is one line";

  EXPECT_EQ(SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 600), -1) << "the previous maximum";
  EXPECT_EQ(SendMessageW(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 600);
  const COLORREF back = RGB(255, 255, 200);
  const COLORREF ink = RGB(160, 0, 0);
  SendMessageW(tip_, TTM_SETTIPBKCOLOR, back, 0);
  SendMessageW(tip_, TTM_SETTIPTEXTCOLOR, ink, 0);
  // Width and colours are set first and the text is sent again after them, so the size and picture
  // read below reflect all three.
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  vexo::testing::run_until_idle();
  const SIZE wrapped = tip_size();
  // 610 at most: 600 for the text, a margin of 4 on either side and one pixel of outline on either
  // side.
  EXPECT_LE(wrapped.cx, 600 + 2 * 4 + 2) << "the text wraps at 600 pixels plus the margins";
  // Doubling the one-line height counts the upper and lower margins twice, so 8 pixels are taken
  // off.
  EXPECT_GE(wrapped.cy, 2 * one_line.cy - 8) << "on more lines";

  const std::string png = dialog_test::save_png(tip_, "tooltip_wrapped");
  const vexo::display::Picture pic = vexo::testing::window_image(tip_);
  ASSERT_EQ(pic.width, wrapped.cx);
  EXPECT_EQ(pic.at(1, 1), user_test::opaque(back)) << png;
  EXPECT_EQ(pic.at(0, 0), user_test::opaque(ink)) << "the outline in the text colour";
  int inked = 0;
  for (int y = 2; y < pic.height - 2; ++y) {
    // Starts two pixels in from each side, so the outline, which has the same colour as the text,
    // adds nothing to the count.
    for (int x = 2; x < pic.width - 2; ++x) inked += pic.at(x, y) == user_test::opaque(ink);
  }
  EXPECT_GT(inked, 100) << "text in the text colour";
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tip_, TTM_GETTIPBKCOLOR, 0, 0)), back);
}

TEST_F(TooltipTest, DelaysReadBackAndOnlyTheLowWordCounts) {
  auto get = [&](WPARAM kind) { return SendMessageW(tip_, TTM_GETDELAYTIME, kind, 0); };
  EXPECT_EQ(std::vector<LRESULT>({get(TTDT_RESHOW), get(TTDT_AUTOPOP), get(TTDT_INITIAL)}),
            std::vector<LRESULT>({100, 5000, 500}));
  struct Case {
    WPARAM kind;
    LPARAM ms;
    std::vector<LRESULT> after;  // reshow, auto-pop, initial
  } cases[] = {
      {TTDT_INITIAL, 10, {100, 5000, 10}},
      {TTDT_AUTOPOP, 0x10000 + 300, {100, 300, 10}},  // the high word is not part of the delay
      {TTDT_RESHOW, 40, {40, 300, 10}},
      {TTDT_AUTOMATIC, 200, {40, 2000, 200}},
      {TTDT_INITIAL, -1, {40, 2000, 500}},  // -1 gives the default back
      {7, 999, {40, 2000, 500}},            // an unknown kind changes nothing
  };
  // The rows build on each other, so each expectation includes what earlier rows set. 0x10000 +
  // 300 keeps its low word, 300. The automatic kind derives all three from 200: initial 200,
  // auto-pop ten times that, 2000, and reshow a fifth, 40. The -1 row resets the initial delay to
  // 500 and leaves the other two alone.
  for (const Case& c : cases) {
    SendMessageW(tip_, TTM_SETDELAYTIME, c.kind, c.ms);
    EXPECT_EQ(std::vector<LRESULT>({get(TTDT_RESHOW), get(TTDT_AUTOPOP), get(TTDT_INITIAL)}), c.after)
        << c.kind << " " << c.ms;
  }
}

TEST_F(TooltipTest, ToolRecordsOfAnUnknownSizeAreRefused) {
  struct Case {
    UINT size;
    bool taken;
  } cases[] = {
      {sizeof(TOOLINFOW), true},
      {TTTOOLINFOW_V1_SIZE, true},
      {44, false},  // the short size of a 32-bit record
      {0, false},
      {sizeof(TOOLINFOW) + 8, false},
      {TTTOOLINFOW_V1_SIZE - 1, false},
  };
  LRESULT count = 0;
  for (const Case& c : cases) {
    TOOLINFOW ti = tool(1234, u"tip");
    ti.cbSize = c.size;
    EXPECT_EQ(add(ti), c.taken) << c.size;
    count += c.taken;
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), count) << c.size;
    // Deletion checks the record size as well, so a refused size fails here too. An accepted tool
    // is removed, which lets the next row start from an empty list.
    EXPECT_EQ(SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0, c.taken) << c.size;
    EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 0) << c.size;
    count = 0;
  }
  EXPECT_FALSE(SendMessageW(tip_, TTM_ADDTOOLW, 0, 0)) << "no record";
}

}  // namespace
