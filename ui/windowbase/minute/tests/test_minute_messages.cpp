// The minute chart's messages in scripted sessions: what each message returns, what the chart
// posts to itself and to its host, which tick subscriptions and minute requests it queues, the
// bar clamp, the keyboard in the three hosting modes and the hand-back of the shown instrument.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/minute_session.h"

namespace minute_test {
namespace {

using Messages = MinuteSession;

// Python: the x axis of two SH days (484 slots over the plot from x 60 to 740): the day
// separator at slot 242 and the last day's grid columns at 272 ... 453 in the grid colour (none
// between them), and
// label text (uwpEnv colour 0, 0xC8C8C8) in the axis strip at the two date labels (slots 0 and
// 242) and none halfway between labels. Prints one word per miss.
constexpr const char* kTwoDayProbe = R"(
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert('RGB')
left, right, n = 60, 740, 484
x_of = lambda s: left + (right - left) * s // n
misses = []
# A dotted column holds the grid colour on every other row; a crossing grid row gives a few pixels.
grid = lambda s: sum(img.getpixel((x_of(s), y)) == (0x41, 0x41, 0x41) for y in range(300, 380)) >= 30
for s in (242, 272, 302, 332, 363, 393, 423, 453):
    if not grid(s):
        misses.append('grid%d' % s)
for s in (200, 287, 440):
    if grid(s):
        misses.append('stray-grid%d' % s)
def text_near(x0, x1):
    return any(img.getpixel((x, y)) == (0xC8, 0xC8, 0xC8) for x in range(max(x0, 0), min(x1, 800)) for y in range(586, 600))
for s in (0, 242):
    if not text_near(x_of(s), x_of(s) + 40):
        misses.append('label%d' % s)
if text_near(x_of(150), x_of(150) + 20):
    misses.append('stray150')
print(' '.join(misses))
)";

TEST_F(Messages, ClampBarKeepsPositionsOnBars) {
  struct Case {
    int32_t market;
    int32_t days;
    int32_t bars;
    double in;
    double out;
  };
  const Case cases[] = {
      {0, 1, 200, 3.7, 11.0},     // the call auction of SH is skipped on one day
      {0, 1, 200, -2.0, 0.0},     // the negative rule comes second and overrides the auction
      {5, 1, 200, -2.0, 0.0},     // no auction in ZZ
      {0, 1, 200, 250.0, 199.0},  // past the bars: the last bar
      {0, 2, 200, 3.7, 3.7},      // two days: no auction slots, the position is kept as it is
      {0, 1, 200, 57.9, 57.9},
      {0, 1, 0, 3.7, 0.0},        // no bars: the first slot, not -1
      {5, 1, -1, 17.0, 0.0},
  };
  for (const Case& c : cases) {
    show(c.market == 0 ? stock(0, 0) : stock(5, 0), c.days);
    chart_->m_nDataCount = c.bars;
    double position = c.in;
    EXPECT_EQ(send(WM_VEXO_PANE_CLAMP_BAR, reinterpret_cast<WPARAM>(&position), 0), 1);
    EXPECT_DOUBLE_EQ(position, c.out) << c.market << " " << c.days << " " << c.bars << " " << c.in;
  }
}

TEST_F(Messages, CursorKeysStopAtTheEnds) {
  show(stock(0, 0));
  chart_->m_nDataCount = 253;
  struct Case {
    uint32_t key;
    int32_t before;
    int32_t after;
    int32_t crossShown;
  };
  const Case cases[] = {
      {0x25, 0, 0, 1},       // Left at the first slot
      {0x25, 7, 6, 1},
      {0x25, -1, -1, 0},     // no cursor: Left and Right do nothing
      {0x27, -1, -1, 0},
      {0x27, 252, 252, 1},   // Right at the last slot of the axis
      {0x27, 100, 101, 1},
      {0x24, 120, 0, 0},     // Home
      {0x23, 5, 252, 0},     // End: the last bar
  };
  for (const Case& c : cases) {
    chart_->m_nCursorIndex = c.before;
    chart_->m_bCrossVisible = 0;
    EXPECT_EQ(key(c.key), 1);
    EXPECT_EQ(chart_->m_nCursorIndex, c.after) << std::hex << c.key << std::dec << " from " << c.before;
    EXPECT_EQ(chart_->m_bCrossVisible, c.crossShown) << c.key;
  }
  EXPECT_EQ(key(0x2E), 0);  // Delete
  EXPECT_EQ(key(0x41), 1);
  EXPECT_EQ(send(WM_VEXO_FORWARD_KEYDOWN, 0x2E, 0), 0);
  EXPECT_EQ(take_log(), "");
}

TEST_F(Messages, SimpleMessagesAndTheirResults) {
  take(stock(0, 0));
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    const char* log;
  };
  const Case cases[] = {
      {WM_VEXO_RELOAD_INSTRUMENT, 0, 0, 0, "self show 0_600000 2\nsub 1 0_600000\n"},
      {WM_VEXO_CHART_CLEAR_DRAWINGS, 0, 0, 0, "self command 0xff0906\n"},
      {WM_VEXO_PANE_LINE_HOVER, 0, 4, 1, ""},
      {WM_VEXO_PANE_TOOL_SELECTED, 2, 0, 1, ""},
      {WM_VEXO_CHILD_RBUTTONDOWN, 0, 0, 1, ""},
      {WM_VEXO_CHILD_LBUTTONDOWN, 0, 0, 1, ""},
      {WM_VEXO_SOCKET_ANSWER, 0x12345, 0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(c.msg, c.wParam, c.lParam), c.result) << std::hex << c.msg;
    EXPECT_EQ(take_log(), c.log) << std::hex << c.msg;
  }
  EXPECT_EQ(chart_->m_nSelLine, 1);  // pane line 4 is the second overlay
  EXPECT_EQ(chart_->m_nSelDrawing, 2);
  EXPECT_EQ(chart_->m_bCrossVisible, 1);
  send(WM_VEXO_PANE_LINE_HOVER, 0, -1);
  EXPECT_EQ(chart_->m_nSelLine, -1);
  send(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
  EXPECT_EQ(chart_->m_nSelDrawing, -1);
}

TEST_F(Messages, ShowInstrumentByReason) {
  // A first instrument: only the new one is subscribed.
  tagStockBaseIndex a = stock(0, 0);
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&a), 1), 0);
  EXPECT_EQ(take_log(), "sub 1 0_600000\n");
  EXPECT_EQ(chart_->m_nFirstDate, kToday);
  EXPECT_EQ(chart_->m_nSlots, 253);

  // The first tick asks for today; the answer makes today ready.
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  EXPECT_EQ(take_log(), "req 0_600000 20240105 0\n");
  answer(cmd_minutedata, minute_answer(a, kToday, 0, 1, sh_day(kToday, 30)));
  ASSERT_EQ(chart_->m_mapDayData.count("0_600000"), 1u);

  // Reason 21 with the shown instrument only refreshes: the stores stay, nothing is queued.
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&a), 21), 0);
  EXPECT_EQ(take_log(), "");
  EXPECT_EQ(chart_->m_mapDayData.count("0_600000"), 1u);
  EXPECT_EQ(chart_->m_mapTodayReady["0_600000"], 1);

  // Switching with 21 drops the old instrument's bars and its subscription.
  tagStockBaseIndex b = stock(0, 1);
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&b), 21), 0);
  EXPECT_EQ(take_log(), "sub 0 0_600000\nsub 1 0_600001\n");
  EXPECT_EQ(chart_->m_mapDayData.count("0_600000"), 0u);
  EXPECT_EQ(vexoMinuteChart::KeyOf(*chart_->m_pStock), "0_600001");

  // A null record or a hidden chart takes nothing (after the reset of the day count).
  chart_->m_nDays = 3;
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, 0, 1), 0);
  EXPECT_EQ(chart_->m_nDays, 1);
  ShowWindow(chart_wnd_, SW_HIDE);
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&a), 1), 0);
  EXPECT_EQ(vexoMinuteChart::KeyOf(*chart_->m_pStock), "0_600001");
  EXPECT_EQ(take_log(), "");
}

TEST_F(Messages, LeavingAnOverlaidInstrumentKeepsItsBarsAndSubscription) {
  take(stock(0, 1));
  tagStockBaseIndex a = stock(0, 0);
  tagStockBaseIndex* list[] = {&a};
  EXPECT_EQ(send(WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(list), 1), 1);
  EXPECT_EQ(take_log(), "sub 1 0_600000\n");
  chart_->GetMinuteData(&a, kToday);
  answer(cmd_minutedata, minute_answer(a, kToday, 0, 1, sh_day(kToday, 30)));
  take_log();

  // Show the overlaid instrument, then leave it for a third one: it stays an overlay, so its
  // bars and its subscription stay; the settings file brings the overlay back on each show.
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&a), 21), 0);
  EXPECT_EQ(take_log(), "sub 0 0_600001\nsub 0 0_600000\nsub 1 0_600000\nsub 1 0_600000\n");
  tagStockBaseIndex c = stock(1, 0);
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&c), 21), 0);
  EXPECT_EQ(take_log(), "sub 0 0_600000\nsub 1 0_600000\nsub 1 1_000001\n");
  EXPECT_EQ(chart_->m_mapDayData.count("0_600000"), 1u);
  ASSERT_EQ(chart_->m_vecOverlay.size(), 1u);
  EXPECT_STREQ(chart_->m_vecOverlay[0].key, "0_600000");
}

TEST_F(Messages, OverlayAddSkipsTheShownAFullListAndDuplicates) {
  take(stock(0, 0));
  std::vector<tagStockBaseIndex> others = {stock(0, 0), stock(0, 1), stock(1, 0), stock(5, 0),
                                           stock(7, 0), stock(7, 1), stock(7, 2), stock(0, 1)};
  std::vector<tagStockBaseIndex*> list;
  for (tagStockBaseIndex& s : others) list.push_back(&s);
  EXPECT_EQ(send(WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(list.data()), static_cast<LPARAM>(list.size())), 1);
  // The shown one, the sixth and the duplicate are skipped.
  EXPECT_EQ(take_log(), "sub 1 0_600001\nsub 1 1_000001\nsub 1 5_SR405\nsub 1 7_A1\nsub 1 7_A2\n");
  ASSERT_EQ(chart_->m_vecOverlay.size(), 5u);

  tagStockBaseIndex* removal[] = {&others[2], &others[7]};
  chart_->m_nSelLine = 2;
  EXPECT_EQ(send(WM_VEXO_OVERLAY_REMOVE, reinterpret_cast<WPARAM>(removal), 2), 1);
  EXPECT_EQ(take_log(), "sub 0 1_000001\nsub 0 0_600001\n");
  EXPECT_EQ(chart_->m_vecOverlay.size(), 3u);
  EXPECT_EQ(chart_->m_nSelLine, -1);
  EXPECT_EQ(send(WM_VEXO_OVERLAY_ADD, 0, 3), 1);  // no list: nothing
  EXPECT_EQ(take_log(), "");
}

TEST_F(Messages, TickWhileHiddenDropsEverythingAndShowingReloadsOnce) {
  take(stock(0, 0));
  tagStockBaseIndex a = stock(0, 1);
  chart_->OverlayStock(a);
  chart_->QuerySubscribeHQTick(&a, 1);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kToday, 0, 1, sh_day(kToday, 30)));
  take_log();

  ShowWindow(chart_wnd_, SW_HIDE);
  EXPECT_EQ(send(WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, 7), 0);
  EXPECT_EQ(take_log(), "sub 0 0_600000\nsub 0 0_600001\n");
  EXPECT_EQ(chart_->m_bReshowOnShow, 1);
  EXPECT_TRUE(chart_->m_mapDayData.empty());
  EXPECT_TRUE(chart_->m_mapTodayReady.empty());
  EXPECT_EQ(send(WM_VEXO_SOCKET_ANSWER, cmd_publishmarket, 7), 0);  // further ticks: nothing
  EXPECT_EQ(take_log(), "");

  ShowWindow(chart_wnd_, SW_SHOW);
  EXPECT_EQ(take_log(), "self show 0_600000 2\nsub 0 0_600001\nsub 1 0_600001\nsub 1 0_600000\n");
  EXPECT_EQ(chart_->m_bReshowOnShow, 0);
}

TEST_F(Messages, MarketReadyLooksTheRecordsUpAgain) {
  EXPECT_EQ(send(WM_VEXO_MARKET_READY, 0, 0), 1);  // nothing shown
  take(stock(0, 1));
  tagStockBaseIndex overlay = stock(1, 0);
  chart_->OverlayStock(overlay);
  // The code lists are reloaded with new places.
  add_market(0, {instrument(0, "600002"), instrument(0, "600000"), instrument(0, "600001")});
  add_market(1, {instrument(1, "000002"), instrument(1, "000001")});
  EXPECT_EQ(send(WM_VEXO_MARKET_READY, 1, 0), 0);
  EXPECT_EQ(chart_->m_pStock->list_index, 2);
  EXPECT_EQ(chart_->m_vecOverlay[0].stock.list_index, 1);
  // The shown instrument is left (not an overlay), the overlays are read again, then it is taken.
  EXPECT_EQ(take_log(), "self show 0_600001 3\nsub 0 0_600001\nsub 0 1_000001\nsub 1 1_000001\nsub 1 0_600001\n");
}

TEST_F(Messages, HandBackKeysInTheThreeHostingModes) {
  struct Case {
    const char* mode;
    uint32_t key;
    int32_t crossVisible;
    const char* log;
    bool cleared;  // the chart forgot its instrument
  };
  const Case cases[] = {
      {"free", 0x08, 0, "host show 0_600000 0\nsub 0 0_600000\n", true},
      {"free", 0x0D, 0, "host show 0_600000 2\nsub 0 0_600000\n", false},
      {"free", 0x74, 0, "host show 0_600000 2\nsub 0 0_600000\n", false},
      {"free", 0x21, 0, "host show 0_600000 22\n", false},
      {"free", 0x22, 0, "host show 0_600000 23\n", false},
      {"free", 0x1B, 1, "", false},  // Esc first hides the cross-hair
      {"free", 0x1B, 0, "host show 0_600000 0\nsub 0 0_600000\n", true},
      {"day", 0x08, 0, "", false},
      {"day", 0x0D, 0, "", false},
      {"day", 0x1B, 0, "", false},
      {"day", 0x21, 0, "", false},
      {"quote", 0x08, 0, "", false},
      {"quote", 0x1B, 0, "", false},
      {"quote", 0x22, 0, "", false},
      {"quote", 0x0D, 0, "host show 0_600000 2\nsub 0 0_600000\n", false},
  };
  for (const Case& c : cases) {
    chart_->m_bInDayDialog = 0;
    chart_->m_bInQuoteView = 0;
    chart_->m_nChartType = 0;
    take(stock(0, 0));
    if (std::string(c.mode) == "day") chart_->m_bInDayDialog = 1;
    if (std::string(c.mode) == "quote") chart_->m_bInQuoteView = 1, chart_->m_nChartType = 2;
    chart_->m_bCrossVisible = c.crossVisible;
    EXPECT_EQ(key(c.key), 1);
    // The host reads the record after the chart went on: it still names the shown instrument.
    EXPECT_EQ(take_log(), c.log) << c.mode << " " << std::hex << c.key;
    EXPECT_EQ(chart_->m_pStock->code[0] == 0, c.cleared) << c.mode << " " << std::hex << c.key;
    EXPECT_EQ(chart_->m_bCrossVisible, 0);
  }
  // Backspace keeps the security type of the record it zeroes.
  chart_->m_bInQuoteView = 0;
  chart_->m_nChartType = 0;
  take(stock(5, 0));
  key(0x08);
  EXPECT_EQ(chart_->m_pStock->security_type(), 5);
  EXPECT_EQ(chart_->m_pStock->code[0], 0);
  take_log();
  // Showing the emptied record again subscribes nothing.
  EXPECT_EQ(send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(chart_->m_pStock), 2), 0);
  EXPECT_EQ(take_log(), "");
}

TEST_F(Messages, DaysGrowWithDownAndShrinkWithUp) {
  take(stock(0, 0));
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  take_log();

  // Up with one day does nothing.
  EXPECT_EQ(key(0x26), 1);
  EXPECT_EQ(chart_->m_nDays, 1);
  // Down asks for the whole previous trade day; its bars make two days.
  EXPECT_EQ(key(0x28), 1);
  EXPECT_EQ(take_log(), "req 0_600000 20240104 0\n");
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kYesterday, 0, 0, sh_day(kYesterday, 253)));
  EXPECT_EQ(chart_->m_nDays, 2);
  EXPECT_EQ(chart_->m_nSlots, 484);
  EXPECT_EQ(chart_->m_nFirstDate, kYesterday);
  EXPECT_EQ(chart_->m_pVolumePane->m_gridIndex[0], 242);
  vexo::testing::run_until_idle();
  const std::string png = wb_test::picture_dir() + "/minute_two_days.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  EXPECT_EQ(wb_test::python(kTwoDayProbe, {png}), "\n");

  // Up drops the earlier day again.
  EXPECT_EQ(key(0x26), 1);
  EXPECT_EQ(chart_->m_nDays, 1);
  EXPECT_EQ(chart_->m_nFirstDate, kToday);
  EXPECT_EQ(chart_->m_nSlots, 253);

  // Ten days: Down does nothing; neither key acts outside the free mode.
  chart_->m_nDays = 10;
  EXPECT_EQ(key(0x28), 1);
  EXPECT_EQ(take_log(), "");
  chart_->m_nDays = 2;
  chart_->m_bInDayDialog = 1;
  key(0x26);
  key(0x28);
  EXPECT_EQ(chart_->m_nDays, 2);
  EXPECT_EQ(take_log(), "");
}

TEST_F(Messages, DoubleClickHandsBackOrOpensTheSelectedLine) {
  take(stock(0, 0));
  const WPARAM price = reinterpret_cast<WPARAM>(chart_->m_pPricePane->m_hWnd);
  EXPECT_EQ(send(WM_VEXO_CHILD_DBLCLK, price, 0), 1);
  EXPECT_EQ(take_log(), "host show 0_600000 2\nsub 0 0_600000\n");

  take(stock(0, 0));
  tagDrawGDI line;
  line.dwType = DRAW_RAY;
  chart_->m_pPricePane->m_drawings->AddCopy(line);
  chart_->m_nSelDrawing = 0;
  EXPECT_EQ(send(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(chart_->m_pVolumePane->m_hWnd), 0), 1);
  EXPECT_EQ(take_log(), "host tool-dblclk type 4\n");
  // A selection outside the list opens nothing.
  chart_->m_nSelDrawing = 5;
  EXPECT_EQ(send(WM_VEXO_CHILD_DBLCLK, price, 0), 1);
  EXPECT_EQ(take_log(), "host show 0_600000 2\nsub 0 0_600000\n");
  // In the day dialog nothing; from another window the default.
  take(stock(0, 0));
  chart_->m_bInDayDialog = 1;
  EXPECT_EQ(send(WM_VEXO_CHILD_DBLCLK, price, 0), 1);
  EXPECT_EQ(send(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(recorder_), 0), 0);
  EXPECT_EQ(take_log(), "");
}

TEST_F(Messages, DayMinutesShowAPastDayAloneOrTheLiveDay) {
  const auto pool_copy = [](const tagStockBaseIndex& s) {
    auto* block = reinterpret_cast<tagStockBaseIndex*>(vexo_memory_malloc(sizeof s, nullptr));
    *block = s;
    return block;
  };
  chart_->m_bInDayDialog = 1;
  send(WM_VEXO_SHOW_DAY_MINUTES, reinterpret_cast<WPARAM>(pool_copy(stock(0, 0))), kYesterday);
  EXPECT_EQ(take_log(), "req 0_600000 20240104 0\n");  // no tick subscription
  EXPECT_EQ(chart_->m_nDayDate, kYesterday);
  EXPECT_EQ(chart_->m_nFirstDate, kYesterday);
  answer(cmd_minutedata, minute_answer(*chart_->m_pStock, kYesterday, 0, 0, sh_day(kYesterday, 253)));
  EXPECT_EQ(chart_->m_nDataCount, 253);
  EXPECT_EQ(chart_->m_nDays, 1);
  key(0x28);
  EXPECT_EQ(take_log(), "");

  // The last trade date: the chart posts its own copy to itself and shows the live day.
  const int64_t blocks = vexo_memory_blocks_in_use();
  EXPECT_EQ(send(WM_VEXO_SHOW_DAY_MINUTES, reinterpret_cast<WPARAM>(pool_copy(stock(0, 1))), kToday), 1);
  EXPECT_EQ(vexo_memory_blocks_in_use(), blocks);  // the copy went back to the pool at once
  EXPECT_EQ(take_log(), "self show 0_600001 1\nsub 0 0_600000\nsub 1 0_600001\n");
  EXPECT_EQ(vexoMinuteChart::KeyOf(*chart_->m_pStock), "0_600001");
}

TEST_F(Messages, MouseMoveFollowsThePaneAndLeavingHidesTheCrossHair) {
  take(stock(0, 0));
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  pump();
  vexoChartBase& price = *chart_->m_pPricePane;
  price.m_mousePoint = {price.m_marginLeft + 100, price.m_marginTop + 20};
  EXPECT_EQ(send(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(price.m_hWnd), 0), 1);
  EXPECT_EQ(chart_->m_ptPriceCursor.x, price.m_mousePoint.x);
  EXPECT_EQ(chart_->m_ptPriceCursor.y, price.m_mousePoint.y);
  EXPECT_EQ(chart_->m_ptVolumeCursor.x, price.m_mousePoint.x);  // the volume pane's cross-hair follows in x
  EXPECT_EQ(chart_->m_ptVolumeCursor.y, -1);
  EXPECT_GT(chart_->m_nCursorIndex, 0);

  vexoChartBase& volume = *chart_->m_pVolumePane;
  volume.m_mousePoint = {volume.m_marginLeft + 50, 10};
  send(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(volume.m_hWnd), 0);
  EXPECT_EQ(chart_->m_ptPriceCursor.x, volume.m_mousePoint.x);
  EXPECT_EQ(chart_->m_ptPriceCursor.y, -1);

  // Out of the plot with the cross-hair shown: it is hidden.
  chart_->m_bCrossVisible = 1;
  price.m_mousePoint = {2, 2};
  send(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(price.m_hWnd), 0);
  EXPECT_EQ(chart_->m_nCursorIndex, -1);
  EXPECT_EQ(chart_->m_bCrossVisible, 0);
}

// The subscription items and minute requests of a session as the link's queues hold them, read
// by Python's struct module from their bytes.
TEST_F(Messages, QueuedItemsAsPythonReadsThem) {
  tagStockBaseIndex a = stock(0, 0);
  send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&a), 1);
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  tagStockBaseIndex b = stock(5, 0);
  send(WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&b), 21);
  pump();
  std::string hex;
  const auto add = [&hex](const void* p, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<const uint8_t*>(p)[k]);
      hex += byte;
    }
  };
  tagSubscribeItem item{};
  std::string items;
  while (vexo_popSubscribeHQTickData(item)) add(&item, sizeof item);
  items.swap(hex);
  for (const tagReqMinuteData& r : drain_requests()) add(&r, sizeof r);
  const std::string window = std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(chart_wnd_)));
  EXPECT_EQ(wb_test::python(R"(
import struct, sys
items, reqs, window = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), int(sys.argv[3])
for off in range(0, len(items), 31):
    market, op, code, version, custom, whole, hwnd, slot = struct.unpack_from('<BB15siBBII', items, off)
    print('sub', market, op, code.rstrip(b'\0').decode(), version, custom, whole, hwnd == window, slot)
for off in range(0, len(reqs), 30):
    market, code, date, first, zero, tail = struct.unpack_from('<B15siii2s', reqs, off)
    print('req', market, code.rstrip(b'\0').decode(), date, first, zero, tail.hex())
)", {items, hex, window}),
            "sub 0 1 600000 0 0 1 True 0\n"
            "sub 0 0 600000 0 0 1 True 0\n"
            "sub 5 1 SR405 0 0 1 True 0\n"
            "req 0 600000 20240105 0 0 0100\n");  // byte 28: today's open bar is asked for
}

}  // namespace
}  // namespace minute_test
