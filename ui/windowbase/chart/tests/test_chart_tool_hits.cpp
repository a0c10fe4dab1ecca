// Hit tests of the drawing tools after a paint: the bands, rings, boxes and squares each tool
// type leaves, and which anchor handle a point falls on; and the drawing-object list that owns
// the tools and their regions.
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/region.h"
#include "platform/user/frame.h"
#include "ui/windowbase/chart/tests/tool_test_util.h"

namespace {

using chart_test::add_tool;
using chart_test::make_tool;
using chart_test::px;
using chart_test::py;

// Checks hit testing against pixel positions worked out by hand. Each table row is painted on a
// fresh pane, since the paint leaves the regions that HitTestTool searches; the index it returns
// then goes to HitTestAnchor, which tells an anchor handle from the body. Probes come in pairs
// just inside and just outside a limit, so a changed band width or box edge fails a named row. The
// remaining tests cover indexes outside the list and the freeing of region handles when records
// are removed.
struct HitCase {
  const char* what;
  // Added to the pane in this order, so a position here is the index that the expected tool refers
  // to.
  std::vector<tagDrawGDI> tools;
  POINT probe;
  int tool;    // HitTestTool
  int anchor;  // HitTestAnchor of that tool (of tool 0 on a miss)
};

// Both anchors are the same point, bar 10 at price 200, which is pixel (166, 186). The copy writes
// no terminator, so the text ends properly only if the rest of the record's buffer is already
// zero, and it must be shorter than that buffer.
tagDrawGDI text_tool(const char16_t* text) {
  tagDrawGDI t = make_tool(DRAW_TEXT, 10, 200, 10, 200);
  std::u16string s(text);
  s.copy(t.text, s.size());
  return t;
}

// Measures with the pane's own font, so the text box rows follow whatever font is in use instead
// of fixed widths. The old font goes back before the canvas is destroyed.
SIZE text_extent(vexoChartBase& pane, const char16_t* text) {
  wb_test::Canvas canvas(10, 10);
  HGDIOBJ old = SelectObject(canvas.dc(), pane.m_font);
  SIZE size{};
  GetTextExtentPoint32W(canvas.dc(), text, static_cast<int>(std::u16string(text).size()), &size);
  SelectObject(canvas.dc(), old);
  return size;
}

// Distances follow from the line equations. The rising segment lies on x + y = 392; probe (155,
// 247) sums to 402, so it is 10 / sqrt(2), about 7 px, away and hits, while (160, 252) sums to
// 412, about 14 px, and misses. The arc probe (237, 115) is 71 px from the centre on both axes,
// about 100 in all, so it is on the curve; (226, 126) is only about 85 away.
TEST(ChartToolHits, EachToolTypeIsHitWhereItsRegionSays) {
  vexoChartBase probe_pane;
  const SIZE abc = text_extent(probe_pane, u"ABC");
  const int icon = GetSystemMetrics(SM_CXICON);
  const tagDrawGDI rising = make_tool(DRAW_SEGMENT, 4, 100, 14, 200);   // (106, 286) - (206, 186)
  const tagDrawGDI falling = make_tool(DRAW_SEGMENT, 4, 200, 14, 100);  // (106, 186) - (206, 286)
  const tagDrawGDI channel = make_tool(DRAW_CHANNEL, 4, 100, 14, 200, 14, 150);  // parallel x + y = 442
  const tagDrawGDI rect = make_tool(DRAW_RECTANGLE, 10, 100, 20, 200);  // (166, 186) - (266, 286)
  const tagDrawGDI arc = make_tool(DRAW_ARC, 10, 100, 20, 200);  // centre (166, 186), radius 100, right half
  const tagDrawGDI levels = make_tool(DRAW_PERCENT_LINES, 10, 100, 20, 200);  // base lines y 286 and 186
  const tagDrawGDI up = make_tool(DRAW_UP_MARK, 10, 200, 10, 200);
  const tagDrawGDI unused = make_tool(8, 4, 100, 14, 200);
  // In the overlap rows, (156, 236) lies on both segments and gives index 0, the first added. Type
  // 8 gets no region but still takes index 0, so the segment behind it is reported as 1.
  const HitCase cases[] = {
      {"rising segment, 7 px off", {rising}, {155, 247}, 0, -1},
      {"rising segment, 14 px off", {rising}, {160, 252}, -1, -1},
      {"rising segment, other side", {rising}, {145, 237}, 0, -1},
      {"rising segment, past its end", {rising}, {214, 178}, -1, -1},
      {"falling segment, 7 px off", {falling}, {160, 230}, 0, -1},
      {"falling segment, 14 px off", {falling}, {165, 225}, -1, -1},
      {"falling segment, other side", {falling}, {150, 240}, 0, -1},
      {"anchor 1 square", {rising}, {108, 282}, 0, 1},
      {"anchor 1 square's right edge is out", {rising}, {111, 286}, 0, -1},
      {"anchor 2 square", {rising}, {204, 188}, 0, 2},
      {"channel's parallel line", {channel}, {160, 282}, 0, -1},
      {"channel anchor 3", {channel}, {206, 236}, 0, 3},
      {"channel anchor 3, lower right", {channel}, {210, 240}, 0, 3},
      {"channel anchor 3 is one-sided", {channel}, {205, 236}, 0, -1},
      {"rectangle ring inside the edge", {rect}, {168, 230}, 0, -1},
      {"rectangle ring outside the edge", {rect}, {162, 230}, 0, -1},
      {"rectangle centre", {rect}, {216, 230}, -1, -1},
      {"rectangle 6 px out", {rect}, {160, 230}, -1, -1},
      {"arc on the curve", {arc}, {237, 115}, 0, -1},
      {"arc inside the ring", {arc}, {226, 126}, -1, -1},
      {"arc's other half", {arc}, {66, 186}, -1, -1},
      {"arc anchor 2", {arc}, {266, 186}, 0, 2},
      {"level base line 1", {levels}, {400, 290}, 0, -1},
      {"level base line 2", {levels}, {400, 182}, 0, -1},
      {"level line between them", {levels}, {400, 236}, -1, -1},
      {"level anchor in the middle", {levels}, {305, 286}, 0, 1},
      {"text box", {text_tool(u"ABC")}, {166 + abc.cx + 1, 187}, 0, -1},
      {"text box's right edge", {text_tool(u"ABC")}, {166 + abc.cx + 2, 187}, -1, -1},
      {"text box's bottom", {text_tool(u"ABC")}, {170, 186 + abc.cy + 1}, 0, -1},
      {"up mark, far corner of the icon", {up}, {166 + icon - 1, 186 + icon - 1}, 0, -1},
      {"up mark, right of the icon", {up}, {166 + icon, 190}, -1, -1},
      {"the older tool wins", {falling, rising}, {156, 236}, 0, -1},
      {"the newer tool where only it lies", {falling, rising}, {125, 277}, 1, -1},
      {"an unused type has no region", {unused, rising}, {125, 277}, 1, -1},
  };
  for (const HitCase& c : cases) {
    vexoChartBase pane;
    chart_test::tool_pane(pane);
    for (const tagDrawGDI& t : c.tools) pane.m_drawings->AddCopy(t);
    wb_test::Canvas canvas(600, 400);
    // Must come before the hit tests, which depend on the regions it leaves in the tools.
    pane.DrawDrawingTools(canvas.dc());
    const int hit = pane.HitTestTool(c.probe);
    EXPECT_EQ(hit, c.tool) << c.what;
    // A miss gives -1, which is no tool index, so tool 0 is asked instead and must report no
    // anchor either.
    EXPECT_EQ(pane.HitTestAnchor(c.probe, hit < 0 ? 0 : hit), c.anchor) << c.what;
    if (hit >= 0) {
      // A hit also leaves the probe in the tool as its grab point.
      EXPECT_EQ(pane.m_drawings->GetAt(hit)->ptGrab.x, c.probe.x) << c.what;
      EXPECT_EQ(pane.m_drawings->GetAt(hit)->ptGrab.y, c.probe.y) << c.what;
    }
  }
}

TEST(ChartToolHits, AnchorTestIgnoresIndexesPastTheList) {
  vexoChartBase pane;
  chart_test::tool_pane(pane);
  add_tool(pane, DRAW_SEGMENT, 4, 100, 14, 200);
  // No paint happens in this test; the anchor test already works after this call.
  pane.UpdateDrawGDIPoints();
  EXPECT_EQ(pane.HitTestAnchor({px(4), py(100)}, 0), 1);
  EXPECT_EQ(pane.HitTestAnchor({px(4), py(100)}, 1), -1);
  EXPECT_EQ(pane.HitTestAnchor({px(4), py(100)}, -1), -1);
  pane.MoveTool(5, {0, 0});  // ignored
}

// Asks only for the needed buffer size, which is 0 for a handle that is no longer a region. Check
// before creating another region, because a freed handle value may be used again.
bool live_region(HRGN region) { return GetRegionData(region, 0, nullptr) != 0; }

TEST(ChartDrawGDIList, OwnsItsRecordsAndTheirRegions) {
  DrawGDIList list;
  tagDrawGDI record;
  EXPECT_EQ(record.dwType, 0);
  EXPECT_EQ(record.hRgn, nullptr);
  EXPECT_EQ(record.text[0], 0);
  EXPECT_EQ(list.GetAt(0), nullptr);
  for (int i = 0; i < 3; ++i) {
    // Types 1 to 3 mark the records, so the later checks can tell which one moved to which index.
    record.dwType = i + 1;
    EXPECT_EQ(list.AddCopy(record), i);
  }
  // The copy is the list's own.
  record.dwType = 77;
  EXPECT_EQ(list.GetAt(2)->dwType, 3);
  list.GetAt(0)->hRgn = CreateRectRgn(0, 0, 5, 5);
  list.GetAt(0)->hRgn2 = CreateRectRgn(0, 0, 6, 6);
  // The handles are saved first because the record holding them is gone after RemoveAt.
  const HRGN first = list.GetAt(0)->hRgn, second = list.GetAt(0)->hRgn2;
  ASSERT_TRUE(live_region(first));
  list.RemoveAt(0);
  EXPECT_FALSE(live_region(first));
  EXPECT_FALSE(live_region(second));
  EXPECT_EQ(list.GetCount(), 2);
  // The later records move down by one: type 2 is now at index 0, and index 2 is past the end.
  EXPECT_EQ(list.GetAt(0)->dwType, 2);
  EXPECT_EQ(list.GetAt(2), nullptr);
  list.RemoveAt(2);   // ignored
  list.RemoveAt(-1);  // ignored
  EXPECT_EQ(list.GetCount(), 2);
  list.GetAt(1)->hRgn = CreateRectRgn(0, 0, 5, 5);
  const HRGN last = list.GetAt(1)->hRgn;
  list.RemoveAll();
  EXPECT_FALSE(live_region(last));
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
