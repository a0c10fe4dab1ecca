// Scripted mouse and key sessions with drawing tools in a headless pane, with the exact notices
// the owner receives: creating tools from the shared armed state, picking, carrying and dropping,
// anchor drags, delete mode, the Delete key, the text dialog and tools of another period.
#include <string>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/user/dialog.h"
#include "platform/window/window.h"
#include "ui/windowbase/chart/tests/pane_window_fixture.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

using chart_test::px;
using chart_test::py;
using vexo::testing::Mouse;

class ChartToolSessions : public chart_test::PaneWindowTest {
 protected:
  void SetUp() override {
    PaneWindowTest::SetUp();
    vexoui_InitInstance();
    _commonData = &common_;
    bar_count_ = 40;
    create(pane_, 0, 0, 600, 400);
    chart_test::tool_pane(pane_);
    pane_.m_toolsEnabled = 1;
    settle();
  }
  void TearDown() override {
    vexo::testing::set_dialog_hook({});
    _commonData = nullptr;
    vexoui_ExitInstance();
    PaneWindowTest::TearDown();
  }

  void arm(int type, COLORREF colour = RGB(0, 255, 0)) {
    common_.m_drawType = type;
    common_.m_drawColor = colour;
    common_.m_drawArmed = 1;
  }
  // Pane points; the owner, and so the pane, stands at (100, 100) on the screen.
  void move(POINT p) { vexo::testing::inject_mouse(Mouse::kMove, p.x + 100, p.y + 100); }
  void down(POINT p) { vexo::testing::inject_mouse(Mouse::kLeftDown, p.x + 100, p.y + 100); }
  void up(POINT p) { vexo::testing::inject_mouse(Mouse::kLeftUp, p.x + 100, p.y + 100); }
  // A click well after the last one: never a double click.
  void click(POINT p) {
    vexo::testing::advance_and_run(clock_, 1000);
    down(p);
    up(p);
  }

  // The notices since the last settle, one word each: "clamp", "selected <i>", "changed",
  // "move", "down", "up", "key <k>", "paint" (begin, end and painted count as one).
  std::string notices() {
    pump();
    std::string out;
    for (const chart_test::Notice& n : log_) {
      std::string word;
      switch (n.msg) {
        case WM_VEXO_PANE_CLAMP_BAR: word = "clamp"; break;
        case WM_VEXO_PANE_TOOL_SELECTED: word = "selected " + std::to_string(static_cast<int>(n.w)); break;
        case WM_VEXO_PANE_TOOLS_CHANGED: word = "changed"; break;
        case WM_VEXO_CHILD_MOUSEMOVE: word = "move"; break;
        case WM_VEXO_CHILD_LBUTTONDOWN: word = "down"; break;
        case WM_VEXO_CHILD_LBUTTONUP: word = "up"; break;
        case WM_VEXO_CHILD_KEYDOWN: word = "key " + std::to_string(n.w); break;
        case WM_VEXO_CHILD_PAINTED: word = "paint"; break;
        default: continue;
      }
      out += (out.empty() ? "" : ", ") + word;
    }
    log_.clear();
    paints_.clear();
    taken_.clear();
    return out;
  }

  tagDrawGDI& tool(int i) { return *pane_.m_drawings->GetAt(i); }
  // Pixel (x, y) of the pane's last picture as 0x00RRGGBB.
  uint32_t pixel(int x, int y) const {
    int width = 0;
    const std::vector<uint32_t> all =
        wb_test::pixels_of(static_cast<HBITMAP>(GetCurrentObject(pane_.m_memDC, OBJ_BITMAP)), &width);
    return all.at(static_cast<size_t>(y) * width + x);
  }

  vexoCommonData common_;
  vexoChartBase pane_;
};

TEST_F(ChartToolSessions, ChannelTakesThreeClicksAndReportsOnlyAtTheEnd) {
  arm(DRAW_CHANNEL);
  move({px(4), py(100)});
  notices();
  click({px(4), py(100)});
  EXPECT_EQ(notices(), "clamp, selected -1, up") << "the release of an armed pane does not repaint";
  ASSERT_EQ(pane_.m_drawings->GetCount(), 1);
  EXPECT_EQ(tool(0).xStart, 4);
  EXPECT_EQ(tool(0).xEnd, 4);
  EXPECT_EQ(tool(0).yStart, 100);
  EXPECT_EQ(tool(0).penColor, RGB(0, 255, 0));
  move({px(14), py(200)});
  EXPECT_EQ(notices(), "clamp, paint") << "anchor 2 follows, the move is not reported";
  EXPECT_EQ(tool(0).xEnd, 14);
  EXPECT_EQ(tool(0).yEnd, 200);
  click({px(14), py(200)});
  EXPECT_EQ(notices(), "up");
  EXPECT_EQ(common_.m_drawArmed, 1);
  EXPECT_EQ(pane_.m_thirdPointPending, 1);
  move({px(16), py(150)});
  EXPECT_EQ(notices(), "clamp, move, paint") << "anchor 3 follows and the move is reported";
  EXPECT_EQ(tool(0).xThrid, 16);
  click({px(16), py(150)});
  EXPECT_EQ(notices(), "clamp, selected -1, changed, up, paint");
  EXPECT_EQ(common_.m_drawArmed, 0);
  EXPECT_EQ(pane_.m_thirdPointPending, 0);
  EXPECT_EQ(tool(0).xThrid, 16);
  EXPECT_EQ(tool(0).yThrid, 150);
}

TEST_F(ChartToolSessions, HorizontalLineIsMadeInOneClickAcrossThePlot) {
  arm(DRAW_HORIZONTAL_LINE, RGB(255, 0, 255));
  move({px(8), py(120)});
  notices();
  click({px(8), py(120)});
  EXPECT_EQ(notices(), "clamp, selected -1, changed, up, paint");
  EXPECT_EQ(common_.m_drawArmed, 0);
  ASSERT_EQ(pane_.m_drawings->GetCount(), 1);
  EXPECT_EQ(tool(0).xStart, 8);
  EXPECT_EQ(tool(0).xEnd, 8);
  EXPECT_EQ(tool(0).yStart, 120);
  EXPECT_EQ(pixel(chart_test::kPlotLeft + 1, py(120)), wb_test::rgb_of(RGB(255, 0, 255)));
  EXPECT_EQ(pixel(chart_test::kPlotRight - 2, py(120)), wb_test::rgb_of(RGB(255, 0, 255)));
  // Once its bar scrolls out of the plot the line is not drawn.
  pane_.m_nShowXOffset = 60;
  pane_.m_hoverTool = -1;
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  pump();
  EXPECT_NE(pixel(chart_test::kPlotLeft + 1, py(120)), wb_test::rgb_of(RGB(255, 0, 255)));
}

TEST_F(ChartToolSessions, TextToolTakesItsTextFromTheDialog) {
  const std::u16string line1 = u"第一行文字abcdefghijklmno";  // 20 characters
  const std::u16string line2 = u"second line 12345678";        // 20 characters
  std::u16string caption;
  vexo::testing::set_dialog_hook([&](HWND dialog) {
    WCHAR text[32] = {};
    GetWindowTextW(dialog, text, 32);
    caption = text;
    vexo::testing::inject_text(line1);
    vexo::testing::inject_key(VK_RETURN, u"\r");
    vexo::testing::inject_text(line2);
    RECT ok{};
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    vexo::testing::inject_click((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
  });
  arm(DRAW_TEXT);
  move({px(8), py(120)});
  notices();
  // The dialog runs inside the press; the release follows once it is closed.
  down({px(8), py(120)});
  EXPECT_EQ(notices(), "clamp, selected -1, changed, paint") << "a placed text is not reported as a click";
  // The pointer comes back from the dialog's button onto the new text's anchor.
  up({px(8), py(120)});
  EXPECT_EQ(caption, u"添加文字");
  EXPECT_EQ(notices(), "move, up, paint");
  ASSERT_EQ(pane_.m_drawings->GetCount(), 1);
  const std::u16string expected = (line1 + u"\r\n" + line2).substr(0, 31);
  EXPECT_EQ(std::u16string(tool(0).text), expected);
  EXPECT_EQ(common_.m_drawArmed, 0);

  // Cancel: no tool, the armed state cleared, and the next click is an ordinary one.
  vexo::testing::set_dialog_hook([&](HWND) {
    vexo::testing::inject_text(u"discarded");
    vexo::testing::inject_key(VK_ESCAPE);
  });
  arm(DRAW_TEXT);
  move({px(20), py(200)});
  notices();
  down({px(20), py(200)});
  EXPECT_EQ(notices(), "clamp, selected -1, changed");
  up({px(20), py(200)});
  EXPECT_EQ(notices(), "up, paint");
  EXPECT_EQ(pane_.m_drawings->GetCount(), 1);
  EXPECT_EQ(common_.m_drawArmed, 0);
  EXPECT_EQ(pane_.m_drawingMode, 0);
  click({px(20), py(200)});
  EXPECT_EQ(notices(), "selected -1, down, up, paint");
}

TEST_F(ChartToolSessions, PickCarryAndDropSnapsToBars) {
  pane_.m_drawings->AddCopy(chart_test::make_tool(DRAW_SEGMENT, 4, 100, 14, 200));
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  move({155, 247});
  notices();
  click({155, 247});  // on the body
  EXPECT_EQ(notices(), "selected -1, selected 0, up, paint");
  EXPECT_EQ(pane_.m_movingTool, 0);
  EXPECT_EQ(pane_.m_selectedTool, 0);
  // Carried 23 pixels right and 10 up with the button released: anchors land on whole bars.
  move({178, 237});
  EXPECT_EQ(notices(), "clamp, clamp, paint");
  EXPECT_EQ(tool(0).xStart, 6);  // (106 + 23 - 66) / 10 = 6.3 -> 6
  EXPECT_EQ(tool(0).xEnd, 16);
  EXPECT_EQ(tool(0).yStart, 110);
  EXPECT_EQ(tool(0).yEnd, 210);
  EXPECT_EQ(tool(0).ptStart.x, px(6)) << "snapped by the paint";
  click({178, 237});  // drop
  EXPECT_EQ(notices(), "changed, up, paint");
  EXPECT_EQ(pane_.m_movingTool, -1);
  EXPECT_EQ(pane_.m_selectedTool, -1);

  // Picking anchor 2 and dragging it; carried past the last bar, the owner clamps it.
  const POINT a2{px(16) - 2, py(210) + 2};  // inside the square and the band
  move(a2);
  notices();
  click(a2);
  EXPECT_EQ(notices(), "selected -1, selected 0, up, paint");
  EXPECT_EQ(pane_.m_editAnchor, 2);
  move({px(45), py(250)});
  EXPECT_EQ(notices(), "clamp, paint");
  EXPECT_EQ(tool(0).xEnd, 39);
  EXPECT_EQ(tool(0).yEnd, 250);
  click({px(45), py(250)});
  EXPECT_EQ(notices(), "changed, up, paint");
  EXPECT_EQ(pane_.m_editAnchor, -1);
}

TEST_F(ChartToolSessions, DeleteKeyAndDeleteModeRemoveTools) {
  pane_.m_drawings->AddCopy(chart_test::make_tool(DRAW_SEGMENT, 4, 100, 14, 200));
  pane_.m_drawings->AddCopy(chart_test::make_tool(DRAW_HORIZONTAL_LINE, 4, 300, 4, 300));
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  move({155, 247});
  notices();
  click({155, 247});
  click({155, 247});  // picked and dropped: the drop clears the selection
  notices();
  EXPECT_EQ(pane_.m_selectedTool, -1);
  vexo::testing::inject_key(VK_DELETE);
  EXPECT_EQ(notices(), "key 46") << "no selected tool: the key goes to the owner";
  EXPECT_EQ(pane_.m_drawings->GetCount(), 2);
  // A pick leaves the tool selected for the key.
  click({155, 247});
  notices();
  vexo::testing::inject_key(VK_DELETE);
  EXPECT_EQ(notices(), "changed, paint");
  ASSERT_EQ(pane_.m_drawings->GetCount(), 1);
  EXPECT_EQ(tool(0).dwType, DRAW_HORIZONTAL_LINE);
  EXPECT_EQ(pane_.m_selectedTool, -1);
  EXPECT_EQ(pane_.m_movingTool, -1);

  // Delete mode: a miss disarms, a hit removes the tool.
  common_.m_drawArmed = 1;
  common_.m_drawDelete = 1;
  move({300, 150});
  notices();
  click({300, 150});
  EXPECT_EQ(notices(), "selected -1, up, paint");
  EXPECT_EQ(common_.m_drawArmed, 0);
  EXPECT_EQ(common_.m_drawDelete, 0);
  EXPECT_EQ(pane_.m_drawings->GetCount(), 1);
  common_.m_drawArmed = 1;
  common_.m_drawDelete = 1;
  move({300, py(300)});
  notices();
  click({300, py(300)});
  EXPECT_EQ(notices(), "selected -1, changed, up, paint");
  EXPECT_EQ(pane_.m_drawings->GetCount(), 0);
}

TEST_F(ChartToolSessions, ToolOfAnotherPeriodIsHiddenAndDefaultColourStored) {
  pane_.m_period = 1;
  tagDrawGDI line = chart_test::make_tool(DRAW_HORIZONTAL_LINE, 4, 300, 4, 300);
  line.period = 1;
  line.penColor = 0;
  pane_.m_drawings->AddCopy(line);
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  pump();
  EXPECT_EQ(tool(0).penColor, 0x00FFFFu) << "the default colour is written into the record";
  EXPECT_EQ(pixel(300, py(300)), wb_test::rgb_of(0x00FFFFu));
  pane_.m_period = 5;
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  pump();
  EXPECT_NE(pixel(300, py(300)), wb_test::rgb_of(0x00FFFFu));
  EXPECT_EQ(pane_.HitTestTool({300, py(300)}), -1) << "a hidden tool cannot be hit";
  pane_.m_paneKind = vexoChartBase::kTimePane;  // kind 204 shows every period
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  pump();
  EXPECT_EQ(pixel(300, py(300)), wb_test::rgb_of(0x00FFFFu));
  pane_.m_paneKind = vexoChartBase::kIndicatorPane;
  pane_.m_period = 1;
  InvalidateRect(pane_.m_hWnd, nullptr, FALSE);
  pump();
  EXPECT_EQ(pixel(300, py(300)), wb_test::rgb_of(0x00FFFFu));
  EXPECT_EQ(pane_.HitTestTool({300, py(300)}), 0);
}

}  // namespace
