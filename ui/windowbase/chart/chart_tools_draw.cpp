// vexoChartBase::DrawDrawingTools: each drawing tool's picture and hit regions, rebuilt on every
// paint from the tool's pixel anchors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/region.h"
#include "platform/user/frame.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"

using vexo::chart::PaneGeometry;
using vexo::chart::PenScope;
using vexo::chart::to_pixel;

namespace {

// Turns the stored bar and price anchors into pixels, then draws the tools one by one and leaves
// behind the regions that HitTestTool reads, so a mouse test reflects the last paint.
// DrawDrawingTools refreshes the anchors through UpdateDrawGDIPoints, rebuilds the pane's pens in
// the tool's colour, decides on skipping or clipping and calls draw_tool. That builds a
// ToolPainter, which holds pen and font in the DC while one of its methods draws. Pens must exist
// before the painter is built.
constexpr double kPercentLevels[] = {0, 0.25, 0.333, 0.5, 1.0};
constexpr double kOctaveLevels[] = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
// Levels are fractions of the distance between the anchors, counted from the first one; values
// above 1.0 lie past the second. The level tables must stay in ascending order because levels()
// stops at the first row outside the plot.
constexpr double kGoldenLevels[] = {0, 0.236, 0.382, 0.5, 0.618, 0.8, 1.0, 1.236, 1.382, 1.5, 1.618, 1.8, 2.0};

// The first label belongs to the fan line that ends on the top or bottom edge, the second to the
// one that ends on the right edge.
struct GannRatio {
  double ratio;
  const char16_t* first;
  const char16_t* second;
};
// The order matters: fan() picks entries by index, 0 to 4 for the Gann fan and 0, 2 and 5 for the
// speed lines, and gives entry 0 the solid tool pen.
constexpr GannRatio kGann[6] = {{1.0, u"1:1", u"1:1"},       {0.5, u"1:2", u"2:1"},   {1.0 / 3, u"1:3", u"3:1"},
                                {0.25, u"1:4", u"4:1"},      {0.125, u"1:8", u"8:1"}, {2.0 / 3, u"2:3", u"3:2"}};
constexpr int kFibonacci[12] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};

bool same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Takes ownership of the new region and frees the one held before. Passing null just empties the
// slot; passing the handle already held would store a deleted region.
void replace_region(HRGN& region, HRGN made) {
  if (region) DeleteObject(region);
  region = made;
}

// Unites the band of a-b into `region` (made empty first when absent).
void add_band(HRGN& region, POINT a, POINT b) {
  // CombineRgn needs an existing destination, so an empty region stands in for the first band.
  if (!region) region = CreateRectRgn(0, 0, 0, 0);
  HRGN band = vexoChartBase::MakeHitBand(a, b);
  if (region && band) CombineRgn(region, region, band, RGN_OR);
  if (band) DeleteObject(band);
}

void forget_regions(tagDrawGDI& tool) {
  replace_region(tool.hRgn, nullptr);
  replace_region(tool.hRgn2, nullptr);
}

void draw_line(HDC dc, POINT a, POINT b) { vexo::chart::line(dc, a.x, a.y, b.x, b.y); }

// The line starts and ends on the same point, so the size of the mark comes from the width of the
// pen.
void dot(HDC dc, HPEN pen, POINT p) {
  PenScope scope(dc, pen);
  vexo::chart::line(dc, p.x, p.y, p.x, p.y);
}

void text_at(HDC dc, int x, int y, const std::u16string& text) {
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

std::u16string ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Keeps painting inside the plot rectangle while alive.
class PlotClip {
 public:
  PlotClip(HDC dc, const PaneGeometry& g) : dc_(dc) {
    HRGN plot = CreateRectRgn(g.left, g.top, g.right, g.bottom);
    SelectClipRgn(dc, plot);
    // SelectClipRgn works on a copy of the region, so the handle can go at once.
    if (plot) DeleteObject(plot);
  }
  // A null region removes clipping altogether instead of bringing back an earlier one, so two of
  // these must not be nested on one DC.
  ~PlotClip() { SelectClipRgn(dc_, nullptr); }
  PlotClip(const PlotClip&) = delete;
  PlotClip& operator=(const PlotClip&) = delete;

 private:
  HDC dc_;
};

}  // namespace

// Bar position and price are the lasting form of an anchor. The pixels are derived again at the
// start of each DrawDrawingTools call, so they follow scrolling and scaling.
void vexoChartBase::UpdateDrawGDIPoints() {
  if (!m_drawings) return;
  for (int i = 0; i < m_drawings->GetCount(); ++i) {
    tagDrawGDI* tool = m_drawings->GetAt(i);
    if (!tool) continue;
    tool->ptStart = POINT{getx_from_data(tool->xStart), ValueToPixel(tool->yStart, 0, 0)};
    tool->ptEnd = POINT{getx_from_data(tool->xEnd), ValueToPixel(tool->yEnd, 0, 0)};
    if (tool->dwType == DRAW_CHANNEL) tool->ptThird = POINT{getx_from_data(tool->xThrid), ValueToPixel(tool->yThrid, 0, 0)};
  }
}

void vexoChartBase::DrawDrawingTools(HDC dc) {
  UpdateDrawGDIPoints();
  if (!m_drawings) return;
  const PaneGeometry g(*this);
  for (int i = 0; i < m_drawings->GetCount(); ++i) {
    tagDrawGDI* tool = m_drawings->GetAt(i);
    if (!tool) continue;
    if (tool->period != m_period && m_paneKind != kTimePane) {
      // A tool that is not drawn must not be hit through the regions of an earlier paint.
      forget_regions(*tool);
      continue;
    }
    // Colour 0 counts as unset and is replaced in the tool itself by yellow, since a COLORREF
    // keeps red in its low byte.
    if (tool->penColor == 0) tool->penColor = 0x00FFFF;
    m_toolColor = tool->penColor;
    // The pens belong to the pane and are replaced for each drawn tool; those of the last one stay
    // until the next paint.
    if (m_toolPen) DeleteObject(m_toolPen);
    if (m_toolPenDash) DeleteObject(m_toolPenDash);
    if (m_toolPenWideSel) DeleteObject(m_toolPenWideSel);
    m_toolPen = CreatePen(tool->lineType, tool->lineWidth, tool->penColor);
    m_toolPenDash = CreatePen(PS_DASH, 1, tool->penColor);
    m_toolPenWideSel = CreatePen(PS_SOLID, 5, tool->penColor);
    // A tool under the mouse shows its handles just like the selected one.
    const bool selected = i == m_selectedTool || i == m_hoverTool;
    switch (tool->dwType) {
      case DRAW_SEGMENT:
      case DRAW_LINE:
      case DRAW_END_DOT_SEGMENT:
      case DRAW_RAY:
      case DRAW_CHANNEL:
      case DRAW_HORIZONTAL_LINE:
      case DRAW_VERTICAL_LINE: {
        // Only the columns count here: one anchor between the left and right edges is enough,
        // whatever its price. The vertical cut is left to the painter's methods.
        const bool visible = (tool->ptStart.x >= g.left && tool->ptStart.x <= g.right) ||
                             (tool->ptEnd.x >= g.left && tool->ptEnd.x <= g.right);
        if (visible) {
          draw_tool(dc, i, *tool, selected);
        } else {
          forget_regions(*tool);
        }
        break;
      }
      case DRAW_ARC:
      case DRAW_RECTANGLE:
      case DRAW_GANN_FAN:
      case DRAW_SPEED_LINES:
      case DRAW_CYCLE_LINES:
      case DRAW_FIBONACCI_TIME:
      case DRAW_OCTAVE_LINES:
      case DRAW_TEXT: {
        // Several of these tools draw past the plot, such as verticals running from 0 to m_height.
        // The clip lasts until the end of this block, after draw_tool has returned.
        PlotClip clip(dc, g);
        draw_tool(dc, i, *tool, selected);
        break;
      }
      case DRAW_GOLDEN_LEVELS:
      case DRAW_UP_MARK:
      case DRAW_DOWN_MARK:
      case DRAW_PERCENT_LINES:
        draw_tool(dc, i, *tool, selected);
        break;
      default:
        break;
    }
  }
}

namespace {

// The drawing of one tool, with the pane's pens and the plot geometry at hand.
class ToolPainter {
 public:
  ToolPainter(vexoChartBase& pane, HDC dc, tagDrawGDI& tool, bool selected)
      : pane_(pane), dc_(dc), tool_(tool), selected_(selected), g_(pane), pen_(dc, pane.m_toolPen) {
    // Without a pane font the DC keeps its own, and the null oldFont_ tells the destructor that
    // there is nothing to restore.
    oldFont_ = pane.m_font ? SelectObject(dc, pane.m_font) : nullptr;
    SetTextColor(dc, pane.m_toolColor);
    SetBkMode(dc, TRANSPARENT);
  }
  ~ToolPainter() {
    if (oldFont_) SelectObject(dc_, oldFont_);
  }
  ToolPainter(const ToolPainter&) = delete;
  ToolPainter& operator=(const ToolPainter&) = delete;

  void segment(bool endDot);
  void line();
  void ray();
  void channel();
  void horizontal();
  void vertical();
  void levels(const double* table, int count);
  void mark(bool up);
  void text();
  void arc();
  void rectangle();
  void fan(bool gann);
  void cycles();
  void fibonacci();

 private:
  POINT p1() const { return tool_.ptStart; }
  POINT p2() const { return tool_.ptEnd; }
  void handle(POINT p) const {
    // Handles use a pen that DrawDrawingTools does not rebuild, so they do not take on the tool's
    // colour.
    if (selected_) dot(dc_, pane_.m_toolPenWide, p);
  }
  // Handles at both anchors where clipping left them where they are.
  void clipped_handles(POINT a, POINT b) const {
    POINT ca = a;
    POINT cb = b;
    pane_.ClipToPlot(&ca, &cb);
    if (same(ca, a)) handle(a);
    if (same(cb, b)) handle(b);
  }
  void vertical_line(int x, int top, int bottom, HRGN& region) const {
    draw_line(dc_, POINT{x, top}, POINT{x, bottom});
    add_band(region, POINT{x, top}, POINT{x, bottom});
  }

  vexoChartBase& pane_;
  HDC dc_;
  tagDrawGDI& tool_;
  bool selected_;
  PaneGeometry g_;
  PenScope pen_;
  HGDIOBJ oldFont_;
};

void ToolPainter::segment(bool endDot) {
  POINT a = p1();
  POINT b = p2();
  pane_.ClipToPlot(&a, &b);
  draw_line(dc_, a, b);
  // ClipToPlot moves an end that lies past the border, so an end equal to its stored anchor was
  // left in place. Only such ends get a dot or a handle.
  if (endDot && same(b, p2())) dot(dc_, pane_.m_toolPenWideSel, p2());
  if (same(a, p1())) handle(p1());
  if (same(b, p2())) handle(p2());
  replace_region(tool_.hRgn, vexoChartBase::MakeHitBand(a, b));
}

void ToolPainter::line() {
  const POINT f = pane_.ExtendForward(p1(), p2(), true);
  const POINT k = pane_.ExtendBackward(p1(), p2(), true);
  draw_line(dc_, k, f);
  clipped_handles(p1(), p2());
  replace_region(tool_.hRgn, vexoChartBase::MakeHitBand(k, f));
}

void ToolPainter::ray() {
  POINT a = p1();
  POINT b = p2();
  pane_.ClipToPlot(&a, &b);
  // The extension starts from the stored anchors because the clipped ones are rounded to pixels,
  // or may have moved to the border, and would change the slope.
  const POINT f = pane_.ExtendForward(p1(), p2(), true);
  draw_line(dc_, a, f);
  clipped_handles(p1(), p2());
  replace_region(tool_.hRgn, vexoChartBase::MakeHitBand(a, f));
}

void ToolPainter::channel() {
  line();
  // Moving both anchors by third minus second puts q2 exactly on the third anchor. With anchors
  // (100,200), (150,180) and (150,220), d is (0,40), q1 is (100,240) and q2 is (150,220).
  const POINT d{tool_.ptThird.x - p2().x, tool_.ptThird.y - p2().y};
  const POINT q1{p1().x + d.x, p1().y + d.y};
  const POINT q2{p2().x + d.x, p2().y + d.y};
  const POINT f = pane_.ExtendForward(q1, q2, true);
  const POINT k = pane_.ExtendBackward(q1, q2, true);
  draw_line(dc_, f, k);
  POINT a = q1;
  POINT third = tool_.ptThird;
  // Clipped just to learn whether the third anchor stays in place and gets a handle; the line
  // drawn is k to f.
  pane_.ClipToPlot(&a, &third);
  if (same(third, tool_.ptThird)) handle(tool_.ptThird);
  // The parallel has its own region, so the space between the two lines is not a hit.
  replace_region(tool_.hRgn2, vexoChartBase::MakeHitBand(f, k));
}

void ToolPainter::horizontal() {
  // The anchors give the rows alone; the line spans the plot whatever bar was clicked.
  POINT a{g_.left, p1().y};
  POINT b{g_.right, p2().y};
  pane_.ClipToPlot(&a, &b);
  draw_line(dc_, a, b);
  handle(a);
  handle(POINT{b.x, a.y});
  replace_region(tool_.hRgn, vexoChartBase::MakeHitBand(a, b));
}

void ToolPainter::vertical() {
  POINT a{p1().x, g_.top};
  POINT b{p1().x, g_.bottom};
  pane_.ClipToPlot(&a, &b);
  draw_line(dc_, a, b);
  handle(a);
  handle(b);
  replace_region(tool_.hRgn, vexoChartBase::MakeHitBand(a, b));
}

void ToolPainter::levels(const double* table, int count) {
  const POINT base1a{g_.left, p1().y}, base1b{g_.right, p1().y};
  const POINT base2a{g_.left, p2().y}, base2b{g_.right, p2().y};
  draw_line(dc_, base1a, base1b);
  // Only the two anchor rows can be hit. The level lines drawn below get no region.
  replace_region(tool_.hRgn, vexoChartBase::MakeHitBand(base1a, base1b));
  draw_line(dc_, base2a, base2b);
  replace_region(tool_.hRgn2, vexoChartBase::MakeHitBand(base2a, base2b));
  const int h = std::abs(p1().y - p2().y);
  const bool downwards = p1().y < p2().y;
  for (int k = 0; k < count; ++k) {
    // With anchors at y 300 and 200, h is 100: level 0.5 gives row 250 and level 1.5 gives row
    // 150, past the second anchor.
    const int off = to_pixel(h * table[k]);
    const int y = downwards ? p1().y + off : p1().y - off;
    // Going up, the loop stops when fewer than 10 pixels remain above the row, which leaves room
    // for the label; going down, it stops once the row is below the plot.
    if (downwards ? y > g_.bottom : y - 10 < g_.top) break;
    {
      PenScope dash(dc_, pane_.m_toolPenDash);
      draw_line(dc_, POINT{g_.left, y}, POINT{g_.right, y});
    }
    char label[32] = "Base";
    if (k > 0) std::snprintf(label, sizeof label, "%.2f%%", table[k] * 100);
    const std::u16string text = ascii(label);
    RECT box{g_.left + 1, y - 12, g_.right, y + 12};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The handles sit in the middle of the plot, and HitTestAnchor finds them there through the
  // changed pixels. The stored bar positions stay as they were, so the next UpdateDrawGDIPoints
  // overwrites these x values.
  const int middle = to_pixel((g_.right - g_.left) / 2.0 + g_.left);
  tool_.ptStart.x = middle;
  tool_.ptEnd.x = middle;
  handle(p1());
  handle(p2());
}

void ToolPainter::mark(bool up) {
  const int size = GetSystemMetrics(SM_CXICON);
  // Slots 0 and 1 hold the up mark, plain and selected; slots 2 and 3 hold the down mark in the
  // same order.
  const int icon = (up ? 0 : 2) + (selected_ ? 1 : 0);
  if (pane_.m_toolIcons[icon]) DrawIconEx(dc_, p1().x, p1().y, pane_.m_toolIcons[icon], size, size, 0, nullptr, DI_NORMAL);
  // The hit square is the drawn icon's.
  replace_region(tool_.hRgn, CreateRectRgn(p1().x, p1().y, p1().x + size, p1().y + size));
}

void ToolPainter::text() {
  int length = 0;
  while (length < tagDrawGDI::kTextChars && tool_.text[length]) ++length;
  if (length == 0) return;
  // Measured with the font the constructor selected, so the hit rectangle fits the text as drawn.
  SIZE extent{};
  GetTextExtentPoint32W(dc_, tool_.text, length, &extent);
  RECT box{p1().x, p1().y, p1().x + extent.cx + 2, p1().y + extent.cy + 2};
  RECT drawn = box;
  DrawTextW(dc_, tool_.text, length, &drawn, DT_CENTER | DT_TOP | DT_NOPREFIX);
  replace_region(tool_.hRgn, CreateRectRgn(box.left, box.top, box.right, box.bottom));
  if (selected_) vexo::chart::outline(dc_, box.left, box.top, box.right, box.bottom);
}

void ToolPainter::arc() {
  const POINT a = p1();
  const POINT b = p2();
  if (a.y == b.y || (a.x == b.x && b.y < a.y)) return;
  const int rx = std::abs(b.x - a.x);
  const int ry = std::abs(b.y - a.y);
  POINT c;
  RECT half;
  if (a.x < b.x && a.y > b.y) {  // up-right: the right half
    c = POINT{a.x, b.y};
    half = RECT{c.x, c.y - ry, c.x + rx, c.y + ry};
  } else if (a.x >= b.x && a.y <= b.y) {  // down-left: the left half
    c = POINT{a.x, b.y};
    half = RECT{c.x - rx, c.y - ry, c.x, c.y + ry};
  } else if (a.x < b.x && a.y < b.y) {  // down-right: the lower half
    c = POINT{b.x, a.y};
    half = RECT{c.x - rx, c.y, c.x + rx, c.y + ry};
  } else {  // up-left: the upper half
    c = POINT{b.x, a.y};
    half = RECT{c.x - rx, c.y - ry, c.x + rx, c.y};
  }
  const RECT box{c.x - rx, c.y - ry, c.x + rx, c.y + ry};
  // Arc runs anticlockwise from the first anchor to its mirror image through c, which is half the
  // ellipse and passes through the second anchor. For a (100,200) and b (140,150), c is (100,150)
  // and the mirror point (100,100), so the curve goes from the bottom through b to the top.
  const POINT opposite{2 * c.x - a.x, 2 * c.y - a.y};
  Arc(dc_, box.left, box.top, box.right, box.bottom, a.x, a.y, opposite.x, opposite.y);
  HRGN outer = CreateEllipticRgn(box.left - 5, box.top - 5, box.right + 5, box.bottom + 5);
  HRGN inner = CreateEllipticRgn(box.left + 5, box.top + 5, box.right - 5, box.bottom - 5);
  HRGN bound = CreateRectRgn(half.left - 5, half.top - 5, half.right + 5, half.bottom + 5);
  if (outer && inner && bound) {
    // The XOR leaves a ring reaching 5 pixels to either side of the curve; the AND then keeps the
    // half that was drawn.
    CombineRgn(outer, outer, inner, RGN_XOR);
    CombineRgn(outer, outer, bound, RGN_AND);
    replace_region(tool_.hRgn, outer);
    // The tool owns the ring now, so the null keeps the cleanup loop from deleting it.
    outer = nullptr;
  }
  for (HRGN r : {outer, inner, bound}) {
    if (r) DeleteObject(r);
  }
}

void ToolPainter::rectangle() {
  const POINT a = p1();
  const POINT b = p2();
  // Polyline does not close a figure, so the first corner is repeated.
  const POINT outline[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
  Polyline(dc_, outline, 5);
  if (a.x == b.x || a.y == b.y) return;
  const int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
  // The hit region is a frame around the outline: with edges at 100 and 200 it covers 95 to 105
  // and 195 to 205, and a click well inside the rectangle misses.
  HRGN outer = CreateRectRgn(l - 5, t - 5, r + 5, btm + 5);
  HRGN inner = CreateRectRgn(l + 5, t + 5, r - 5, btm - 5);
  if (outer && inner) {
    CombineRgn(outer, outer, inner, RGN_XOR);
    replace_region(tool_.hRgn, outer);
    outer = nullptr;
  }
  if (outer) DeleteObject(outer);
  if (inner) DeleteObject(inner);
}

void ToolPainter::fan(bool gann) {
  // Starting from an empty region makes a fan that returns early impossible to hit.
  replace_region(tool_.hRgn, CreateRectRgn(0, 0, 0, 0));
  const POINT a = p1();
  const POINT b = p2();
  // Fans open to the right only, and a zero height would be a divisor below.
  if (b.x <= a.x || b.y == a.y) return;
  const bool up = b.y < a.y;
  const int height = pane_.m_height;
  const int width = pane_.m_width;
  if (gann) {
    draw_line(dc_, a, POINT{a.x, up ? 0 : height});
    draw_line(dc_, a, POINT{width, a.y});
  }
  const double W = b.x - a.x;
  const double H = std::abs(b.y - a.y);
  // lenX is how far the line through b travels sideways to the top or bottom edge, lenY how far it
  // travels vertically to the right edge. With a (100,300), b (150,200) and width 500, lenX is 150
  // and lenY is 800. Ratio 0.5 then ends at (175,0) or at (500,-100), where the caller's clip cuts
  // it.
  const int lenX = to_pixel(W * (up ? a.y : height - a.y) / H);
  const int lenY = to_pixel(H * (width - a.x) / W);
  auto ratio_line = [&](int i, bool first) {
    const double r = kGann[i].ratio;
    PenScope pen(dc_, i == 0 ? pane_.m_toolPen : pane_.m_toolPenDash);
    POINT end;
    if (first) {
      if (lenX <= 0) return;
      end = POINT{to_pixel(a.x + lenX * r), up ? 0 : height};
    } else {
      if (lenY <= 0) return;
      end = POINT{width, to_pixel(up ? a.y - lenY * r : a.y + lenY * r)};
    }
    draw_line(dc_, a, end);
    add_band(tool_.hRgn, a, end);
  };
  if (gann) {
    for (int i = 0; i <= 4; ++i) {
      const double r = kGann[i].ratio;
      ratio_line(i, true);
      // For ratio 1 both forms are the same line through b, so the second is left out.
      if (i > 0) ratio_line(i, false);
      text_at(dc_, to_pixel(a.x + W * r), b.y - 20, kGann[i].first);
      if (i > 0) text_at(dc_, b.x, to_pixel(a.y + (b.y - a.y) * r) - 20, kGann[i].second);
    }
  } else {
    // The full line, then the lines passing at one third and two thirds of the height at b's
    // column.
    ratio_line(0, true);
    ratio_line(2, false);
    ratio_line(5, false);
  }
}

void ToolPainter::cycles() {
  replace_region(tool_.hRgn, nullptr);
  const double d = std::abs(p1().x - p2().x);
  const double s = pane_.m_barWidth + pane_.m_barSpacing;
  // Needs anchors at least half a bar apart and bars at least one pixel wide. The negated form
  // also turns away NaN.
  if (!(s / 2 <= d && s >= 1.0)) return;
  const int n = std::max(1, to_pixel(d / s));
  // Drawn separately because the loop below only runs rightwards from the first anchor and cannot
  // reach a second anchor to its left.
  vertical_line(p2().x, 0, pane_.m_height, tool_.hRgn);
  char label[32];
  std::snprintf(label, sizeof label, "%d", n);
  text_at(dc_, p1().x, g_.top + 2, u"间距:" + ascii(label));
  // A step of at least 1 keeps the division below valid and lets the loop end.
  const int64_t step = std::max<int64_t>(1, to_pixel(n * s));
  // Lines left of the plot are never seen: start at the first one at or right of its left edge.
  int64_t x = p1().x;
  // Rounds the gap up to whole steps. With x = -95, left edge 50 and step 40, (145 + 39) / 40 is
  // 4, so x becomes 65.
  if (x < g_.left) x += (g_.left - x + step - 1) / step * step;
  for (; x < pane_.m_width; x += step) vertical_line(static_cast<int>(x), 0, pane_.m_height, tool_.hRgn);
  handle(p1());
  handle(p2());
}

void ToolPainter::fibonacci() {
  replace_region(tool_.hRgn, nullptr);
  const double s = pane_.m_barWidth + pane_.m_barSpacing;
  if (s < 1.0) return;
  int64_t x = p1().x;
  for (int k = 0; k < 12 && x < pane_.m_width; ++k) {
    vertical_line(static_cast<int>(x), 0, pane_.m_height, tool_.hRgn);
    char label[16];
    std::snprintf(label, sizeof label, "%d", kFibonacci[k]);
    text_at(dc_, static_cast<int>(x) + 2, g_.top + 2, ascii(label));
    // The label shows the gap in bars to the next line. With 10 pixels a bar and a start at 100,
    // the lines fall at 100, 110, 130, 160 and 210.
    x += to_pixel(kFibonacci[k] * s);
  }
  handle(p1());
}

}  // namespace

void vexoChartBase::draw_tool(HDC dc, int, tagDrawGDI& tool, bool selected) {
  // The painter puts the old font back when this function returns, before the caller moves on to
  // the next tool.
  ToolPainter painter(*this, dc, tool, selected);
  switch (tool.dwType) {
    case DRAW_SEGMENT: painter.segment(false); break;
    case DRAW_END_DOT_SEGMENT: painter.segment(true); break;
    case DRAW_LINE: painter.line(); break;
    case DRAW_RAY: painter.ray(); break;
    case DRAW_CHANNEL: painter.channel(); break;
    case DRAW_HORIZONTAL_LINE: painter.horizontal(); break;
    case DRAW_VERTICAL_LINE: painter.vertical(); break;
    // The counts passed here must match the table sizes, since levels() receives a bare pointer.
    case DRAW_GOLDEN_LEVELS: painter.levels(kGoldenLevels, 13); break;
    case DRAW_OCTAVE_LINES: painter.levels(kOctaveLevels, 9); break;
    case DRAW_PERCENT_LINES: painter.levels(kPercentLevels, 5); break;
    case DRAW_UP_MARK: painter.mark(true); break;
    case DRAW_DOWN_MARK: painter.mark(false); break;
    case DRAW_TEXT: painter.text(); break;
    case DRAW_ARC: painter.arc(); break;
    case DRAW_RECTANGLE: painter.rectangle(); break;
    case DRAW_GANN_FAN: painter.fan(true); break;
    case DRAW_SPEED_LINES: painter.fan(false); break;
    case DRAW_CYCLE_LINES: painter.cycles(); break;
    case DRAW_FIBONACCI_TIME: painter.fibonacci(); break;
    default: break;
  }
}
