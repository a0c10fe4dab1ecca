// The strategy chart's messages in scripted sessions: the right menu (items, ids, checks) and
// each command, the keys (Page keys, Home/End with Ctrl, cursor steps, zoom limits), a drag on
// the virtual clock, a signal click and the overlay of a custom code's formula lines.
#include <gtest/gtest.h>

#include <memory>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/minute/tests/strategy_fixture.h"

namespace strategy_test {
namespace {

constexpr UINT kControl = 0x11;

class StrategySession : public StrategyTest {
 protected:
  // A fund line, "MA5" and "MA10" in pane 0, the candle group "K" in pane 1, `rows` daily rows
  // with a buy signal on every tenth row.
  void feed(int rows) {
    strategy_engine::Engine engine;
    strategy_engine::AddDemoStrategy(engine, 100000.0);
    embedder_->Prepare(engine, folder("run"), 0, 100000.0);
    embedder_->Feed(engine.Run(sim_bars("600000", weekdays(20100104, rows))));
    vexo::testing::run_until_idle();
  }
  LRESULT send(UINT msg, WPARAM w, LPARAM l) { return SendMessageW(embedder_->window(), msg, w, l); }
  LRESULT key(UINT vk, bool ctrl = false) {
    if (ctrl) {
      vexo::testing::inject_key_down(kControl);
      vexo::testing::run_until_idle();
    }
    const LRESULT r = send(WM_VEXO_CHILD_KEYDOWN, vk, 0);
    if (ctrl) {
      vexo::testing::inject_key_up(kControl);
      vexo::testing::run_until_idle();
    }
    return r;
  }
  HWND pane_window(int p) { return chart().m_panes[p].GetSafeHwnd(); }
  // The first message `msg` waiting for the host; false when none.
  bool host_got(UINT msg, MSG* out) { return PeekMessageW(out, host_, msg, msg, PM_REMOVE) != 0; }

  // The items of the menu's only submenu as "text id checked" lines.
  std::string menu_items() {
    int unused = 0;
    HMENU menu = chart().GetRightMenu(unused);
    EXPECT_NE(menu, nullptr);
    if (!menu) return {};
    std::string out;
    WCHAR caption[64] = {};
    GetMenuStringW(menu, 0, caption, 64, MF_BYPOSITION);
    out += wb_test::utf8(caption) + "\n";
    HMENU sub = GetSubMenu(menu, 0);
    for (int i = 0; sub && i < GetMenuItemCount(sub); ++i) {
      WCHAR text[64] = {};
      GetMenuStringW(sub, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      const bool checked = (GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
      out += wb_test::utf8(text) + " " + std::to_string(GetMenuItemID(sub, i)) + (checked ? " checked" : "") + "\n";
    }
    DestroyMenu(menu);
    return out;
  }
};

TEST_F(StrategySession, MenuListsTheLinesAndCommandsToggleThem) {
  feed(60);
  EXPECT_EQ(menu_items(),
            "显示-隐藏画线\n隐藏[资金线] 0 checked\n隐藏[MA5] 1 checked\n隐藏[MA10] 2 checked\n隐藏[K] 3 checked\n");
  struct Step {
    UINT id;
    LRESULT result;
    const char* menu;  // the submenu's items after the command
  };
  const Step steps[] = {
      {1, 1, "隐藏[资金线] 0 checked\n显示[MA5] 1\n隐藏[MA10] 2 checked\n隐藏[K] 3 checked\n"},
      {0, 1, "显示[资金线] 0\n显示[MA5] 1\n隐藏[MA10] 2 checked\n隐藏[K] 3 checked\n"},
      {3, 1, "显示[资金线] 0\n显示[MA5] 1\n隐藏[MA10] 2 checked\n显示[K] 3\n"},
      {1, 1, "显示[资金线] 0\n隐藏[MA5] 1 checked\n隐藏[MA10] 2 checked\n显示[K] 3\n"},
      {5, 1, "显示[资金线] 0\n隐藏[MA5] 1 checked\n隐藏[MA10] 2 checked\n显示[K] 3\n"},  // count + 1 .. 2 x count
      {6, 1, "显示[资金线] 0\n隐藏[MA5] 1 checked\n隐藏[MA10] 2 checked\n显示[K] 3\n"},
      {7, 0, "显示[资金线] 0\n隐藏[MA5] 1 checked\n隐藏[MA10] 2 checked\n显示[K] 3\n"},  // above 2 x count
  };
  for (const Step& s : steps) {
    EXPECT_EQ(chart().OnCommand(s.id, 0), s.result) << s.id;
    EXPECT_EQ(menu_items(), std::string("显示-隐藏画线\n") + s.menu) << s.id;
  }
}

TEST_F(StrategySession, MenuLeavesOutNamelessAndUndrawnValues) {
  tagStrategyValueProp props[3] = {};
  std::strcpy(props[0].name, "A");
  props[0].pane = 0;
  props[0].visible = 1;
  props[1].pane = 0;  // no name
  std::strcpy(props[2].name, "FAR");
  props[2].pane = 9;  // draws nowhere
  // No fund line: command 0 changes nothing.
  chart().SetStrategyValueProp(props, 3, -1, -1);
  vexo::testing::run_until_idle();
  EXPECT_EQ(menu_items(), "显示-隐藏画线\n隐藏[A] 1 checked\n");
  const int shown = chart().m_panes[0].m_lineSlots[0].shown;
  for (UINT id : {0u, 3u}) {
    EXPECT_EQ(chart().OnCommand(id, 0), 1) << id;
    EXPECT_EQ(chart().m_panes[0].m_lineSlots[0].shown, shown) << id;
  }
}

TEST_F(StrategySession, PaneCommandsActOnPaneZero) {
  feed(60);
  vexoChartBase& first = chart().m_panes[0];
  // The pick request goes to the host with the chart kind 5.
  chart().m_notifyHwnd = host_;
  EXPECT_EQ(chart().OnCommand(0xFF0902, 0), 1);
  chart().m_notifyHwnd = nullptr;  // nobody here frees the row copies a refresh posts
  MSG m{};
  ASSERT_TRUE(host_got(WM_VEXO_OVERLAY_PICK_REQUEST, &m));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(m.lParam, 0);

  // A hovered line beyond pane 0's lines names nothing; a line it has is hidden.
  struct Hover {
    int32_t line;
    int hidden;  // the slot hidden, -1 none
  };
  for (const Hover h : {Hover{9, -1}, Hover{15, -1}, Hover{0, -1}, Hover{2, 2}}) {
    for (int s = 0; s < 3; ++s) first.m_lineSlots[s].shown = 1;
    send(WM_VEXO_PANE_LINE_HOVER, reinterpret_cast<WPARAM>(first.GetSafeHwnd()), h.line);
    EXPECT_EQ(chart().OnCommand(0xFF0903, 0), 1);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(first.m_lineSlots[s].shown, s == h.hidden ? 0 : 1) << h.line << " " << s;
  }

  // The fund line flag hides and shows line 0 in turn.
  EXPECT_EQ(chart().OnCommand(0xFF0907, 0), 1);
  EXPECT_EQ(first.m_lineSlots[0].shown, 0);
  EXPECT_EQ(chart().OnCommand(0xFF0907, 0), 1);
  EXPECT_EQ(first.m_lineSlots[0].shown, 1);

  // Drawings: the selected one, a stale selection (nothing), then all of them.
  ASSERT_NE(first.m_drawings, nullptr);
  for (int i = 0; i < 3; ++i) {
    tagDrawGDI tool{};
    tool.dwType = DRAW_LINE;
    tool.xStart = i;
    first.m_drawings->AddCopy(tool);
  }
  send(WM_VEXO_PANE_TOOL_SELECTED, 1, 0);
  EXPECT_EQ(chart().OnCommand(0xFF0905, 0), 1);
  ASSERT_EQ(first.m_drawings->GetCount(), 2);
  EXPECT_EQ(first.m_drawings->GetAt(1)->xStart, 2.0);
  EXPECT_EQ(chart().m_selectedTool, -1);
  EXPECT_EQ(chart().OnCommand(0xFF0905, 0), 1);  // no selection left
  EXPECT_EQ(first.m_drawings->GetCount(), 2);
  EXPECT_EQ(chart().OnCommand(0xFF0906, 0), 1);
  EXPECT_EQ(first.m_drawings->GetCount(), 0);
}

TEST_F(StrategySession, KeysMoveTheWindowAndTheCrossHair) {
  feed(1000);
  vexoStrategyChart& c = chart();
  const int32_t v = c.m_visibleCount;
  ASSERT_GT(v, 20);
  ASSERT_LT(v, 480);
  const int32_t end = 1000 - v + 1;
  ASSERT_EQ(c.m_firstShown, end);
  struct Step {
    UINT key;
    bool ctrl;
    int32_t first;
    int32_t offset;
  };
  const Step steps[] = {
      {0x21, false, end - v, -1},           // Page Up
      {0x21, false, std::max(0, end - 2 * v), -1},
      {0x22, false, std::max(0, end - 2 * v) + v, -1},  // Page Down
      {0x24, true, 0, 0},                   // Ctrl+Home: the start, cross-hair on the first bar
      {0x27, false, 0, 1},                  // Right
      {0x27, true, 0, 11},                  // Ctrl+Right
      {0x25, true, 0, 1},                   // Ctrl+Left
      {0x25, false, 0, 0},                  // Left
      {0x25, false, 0, 0},                  // Left on the first bar of the run: nothing
      {0x23, false, 0, v - 1},              // End: the last bar of the window
      {0x27, false, 1, v - 1},              // Right at the window's end: the window moves
      {0x23, true, end, v - 2},             // Ctrl+End: the last bar of the run
      {0x27, false, end, v - 2},            // no next row
      {0x24, false, end, 0},                // Home without Ctrl keeps the window
  };
  for (const Step& s : steps) {
    EXPECT_EQ(key(s.key, s.ctrl), 1);
    EXPECT_EQ(c.m_firstShown, s.first) << std::hex << s.key << std::dec << " ctrl " << s.ctrl;
    EXPECT_EQ(c.m_crossOffset, s.offset) << std::hex << s.key << std::dec << " ctrl " << s.ctrl;
    EXPECT_EQ(c.m_panes[0].m_nShowXOffset, c.m_firstShown);
  }
  EXPECT_EQ(c.m_keyCursor, 1);
  // The cross-hair row of Ctrl+End is the run's last row.
  key(0x23, true);
  WCHAR text[32] = {};
  ASSERT_EQ(c.GetTimeFromIndex(text), 1);
  const tagStrategyInfo last = c.m_store->at(999);
  char want[32];
  std::snprintf(want, sizeof want, "%02d-%02d-%02d", last.date / 10000, last.date / 100 % 100, last.date % 100);
  EXPECT_EQ(wb_test::utf8(text), want);
}

TEST_F(StrategySession, ZoomStaysWithinItsLevelsAndTwoThousandBars) {
  feed(3000);
  vexoStrategyChart& c = chart();
  // The level whose next one would show more than 2000 bars, if the width has one.
  int32_t widest = 45;
  for (int32_t level = 5; level < 45; ++level) {
    if (c.m_panes[0].SetZoomLevel(c.m_width, level + 1) > 2000) {
      widest = level;
      break;
    }
  }
  c.m_panes[0].SetZoomLevel(c.m_width, c.m_zoomLevel);
  struct Step {
    int32_t from;
    UINT key;
    int32_t to;
  };
  const Step steps[] = {
      {5, 0x26, 5},             // Up at the closest level
      {6, 0x26, 5},
      {widest, 0x28, widest},   // Down at the widest level
      {10, 0x28, 11},
  };
  for (const Step& s : steps) {
    c.m_zoomLevel = s.from;
    c.m_crossOffset = 20;
    key(s.key);
    EXPECT_EQ(c.m_zoomLevel, s.to) << s.from << " " << s.key;
    EXPECT_GE(c.m_visibleCount, 1);
    EXPECT_LE(c.m_visibleCount, 2000);
  }
  // Zooming keeps the cross-hair row in place: the centre row is first + offset before and after.
  c.m_zoomLevel = 12;
  c.m_firstShown = 1000;
  c.m_crossOffset = 50;
  key(0x26);
  EXPECT_EQ(c.m_zoomLevel, 11);
  EXPECT_EQ(c.m_firstShown + c.m_crossOffset, 1050);
  EXPECT_EQ(c.m_firstShown, 1050 - c.m_visibleCount / 2);
  // Without a cross-hair the window keeps its middle row and no cross-hair appears.
  c.m_crossOffset = -1;
  c.m_firstShown = 1000;
  const int32_t middle = 1000 + c.m_visibleCount / 2;
  key(0x28);
  EXPECT_EQ(c.m_zoomLevel, 12);
  EXPECT_EQ(c.m_crossOffset, -1);
  EXPECT_EQ(c.m_firstShown, middle - c.m_visibleCount / 2);
  // In the live view the keys do not zoom.
  c.m_liveFlag = 1;
  key(0x26);
  EXPECT_EQ(c.m_zoomLevel, 12);
}

TEST_F(StrategySession, DragMovesTheWindowOnTheTimerAndEndsOnButtonUp) {
  feed(1000);
  vexoStrategyChart& c = chart();
  key(0x24, true);  // start of the run
  vexoChartBase& first = c.m_panes[0];
  const double step = first.m_barWidth + first.m_barSpacing;
  const HWND pane = pane_window(0);
  const auto at = [](int x, int y) { return static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))); };
  send(WM_VEXO_CHILD_LBUTTONDOWN, reinterpret_cast<WPARAM>(pane), at(600, 100));
  EXPECT_EQ(c.m_dragging, 1);
  EXPECT_EQ(GetCapture(), pane);
  // Dragging left by 30.5 bars shows 30 bars later; a position outside the plot (the signed
  // half -5) changes nothing.
  send(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(pane), at(static_cast<int>(600 - 30.5 * step), 100));
  EXPECT_EQ(c.m_firstShown, 30);
  send(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(pane), at(-5, 100));
  EXPECT_EQ(c.m_firstShown, 30);
  EXPECT_EQ(first.m_nShowXOffset, 0) << "drawn only by the timer";
  vexo::testing::advance_and_run(clock_, 100);
  EXPECT_EQ(first.m_nShowXOffset, 30);
  // Dragging right past the start stops at row 0.
  send(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(pane), at(1100, 100));
  EXPECT_EQ(c.m_firstShown, 0);
  send(WM_VEXO_CHILD_LBUTTONUP, reinterpret_cast<WPARAM>(pane), at(1100, 100));
  EXPECT_EQ(c.m_dragging, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(first.m_nShowXOffset, 0);
  // The timer is gone: a later change is not drawn by it.
  c.m_firstShown = 40;
  vexo::testing::advance_and_run(clock_, 500);
  EXPECT_EQ(first.m_nShowXOffset, 0);
}

TEST_F(StrategySession, SignalClickTellsTheHostWhichSignal) {
  feed(200);
  vexoStrategyChart& c = chart();
  ASSERT_GE(c.m_signalPane, 0);
  vexoChartBase& pane = c.m_panes[c.m_signalPane];
  key(0x24, true);
  // The second signal point shown in the window, and its index in the store.
  int index = -1, slot = -1;
  {
    vexo::CriticalSectionLock hold(pane.m_lock);
    int seen = 0;
    for (int i = 0; i < pane.m_signalPoints.Count() && index < 0; ++i) {
      const tagSignalPoint* p = pane.m_signalPoints.At(i);
      if (p->shown && ++seen == 2) {
        index = i;
        slot = p->shownPos;
      }
    }
  }
  ASSERT_GE(index, 1) << "the demo run signals within its first 200 rows";
  MSG m{};
  while (host_got(WM_VEXO_SIGNAL_CLICKED, &m)) {
  }
  struct Case {
    int32_t offset;
    bool clicked;
  };
  for (const Case k : {Case{slot, true}, Case{slot + 1, false}, Case{-1, false}}) {
    c.m_crossOffset = k.offset;
    c.m_notifyHwnd = host_;
    send(WM_VEXO_CHILD_LBUTTONDOWN, reinterpret_cast<WPARAM>(pane_window(0)), 0);
    c.m_notifyHwnd = nullptr;  // nobody here frees the row copies a refresh posts
    send(WM_VEXO_CHILD_LBUTTONUP, reinterpret_cast<WPARAM>(pane_window(0)), 0);
    const bool got = host_got(WM_VEXO_SIGNAL_CLICKED, &m);
    EXPECT_EQ(got, k.clicked) << k.offset;
    if (got) {
      EXPECT_EQ(m.wParam, static_cast<WPARAM>(index));
    }
  }
}

TEST_F(StrategySession, CustomOverlaySetsPanesFromItsFormulaLines) {
  feed(60);
  auto common = std::make_unique<vexoCommonData>();
  vexoCommonData* before = _commonData;
  _commonData = common.get();
  tagCustomCodeInfo info{};
  std::strcpy(info.code, "CUS01");
  const struct {
    const char* formula;
    int32_t pane, style;
    COLORREF colour;
  } lines[] = {{"A+B", 0, 0, 0x0000FF}, {"A-B", 2, 2, 0x00FF00}, {"", 5, 0, 0}, {"A*B", 9, 0, 0}, {"A/B", 2, 1, 0xFF0000}};
  for (size_t i = 0; i < std::size(lines); ++i) {
    std::strcpy(info.formula[i], lines[i].formula);
    info.line_pane[i] = lines[i].pane;
    info.line_style[i] = lines[i].style;
    info.line_color[i] = lines[i].colour;
  }
  common->m_customCodes["3_CUS01"] = info;
  tagStockBaseIndex known{};
  known.key = 0x1203;  // market 3 in the low byte
  std::strcpy(known.code, "CUS01");
  known.custom = 1;
  tagStockBaseIndex unknown = known;
  std::strcpy(unknown.code, "CUS02");

  EXPECT_EQ(chart().OnOverlayCustom(&unknown), 0);
  EXPECT_EQ(chart().m_paneCount, 2);
  EXPECT_EQ(chart().OnOverlayCustom(&known), 1);
  vexoStrategyChart& c = chart();
  // Pane 9 is left out with a log line; the line without a formula counts nowhere.
  EXPECT_EQ(c.m_paneCount, 3);
  const int32_t counts[7] = {1, 0, 2, 0, 0, 0, 0};
  for (int p = 0; p < 7; ++p) EXPECT_EQ(c.m_paneLineCount[p], counts[p]) << p;
  EXPECT_EQ(c.m_panes[2].m_drawTypes[0], 8);
  EXPECT_EQ(c.m_panes[2].m_drawTypes[1], 1);
  EXPECT_EQ(c.m_panes[2].GetLineColor(6), 0x00FF00u);
  EXPECT_EQ(c.m_panes[2].GetLineColor(7), 0xFF0000u);
  for (int p = 0; p < 7; ++p) EXPECT_EQ(IsWindowVisible(pane_window(p)) != 0, p < 3) << p;
  EXPECT_NE(logged().find("formula line 3 of 3_CUS01 names pane 9"), std::string::npos) << logged();
  // Through the overlay message: a custom instrument reaches OnOverlayCustom, another does not.
  c.m_paneCount = 1;
  tagStockBaseIndex plain = known;
  plain.custom = 0;
  tagStockBaseIndex* list[] = {&plain};
  EXPECT_EQ(send(WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(list), 1), 1);
  EXPECT_EQ(c.m_paneCount, 1);
  list[0] = &known;
  EXPECT_EQ(send(WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(list), 1), 1);
  EXPECT_EQ(c.m_paneCount, 3);
  _commonData = before;
}

}  // namespace
}  // namespace strategy_test
