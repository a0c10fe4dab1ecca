// Lines and shapes as pixel tables: the end pixel of a line, pen styles and widths, rectangles,
// fill modes, arcs and pies turning counter-clockwise, mix modes that undo themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using gdi_test::px;
using gdi_test::Surface;
using gdi_test::PixelRows;

constexpr COLORREF kInk = RGB(200, 10, 20);
const uint32_t kInkPx = px(kInk);

class Pen {
 public:
  Pen(HDC dc, int style, int width, COLORREF color) : dc_(dc), pen_(CreatePen(style, width, color)) {
    old_ = SelectObject(dc_, pen_);
  }
  ~Pen() {
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

void line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

TEST(GdiLines, OnePixelLinesLeaveOutTheEndPixel) {
  const struct {
    POINT a, b;
    PixelRows expected;
  } cases[] = {
      {{1, 1}, {5, 1}, {"......", ".####.", "......", "......"}},
      {{4, 3}, {0, 3}, {"......", "......", "......", ".####."}},
      {{0, 0}, {3, 3}, {"#.....", ".#....", "..#...", "......"}},
      {{0, 3}, {5, 1}, {"......", "....#.", "..##..", "##...."}},
      {{2, 2}, {2, 2}, {"......", "......", "......", "......"}},
  };
  for (const auto& c : cases) {
    Surface s(6, 4);
    Pen pen(s.dc(), PS_SOLID, 1, kInk);
    line(s.dc(), c.a.x, c.a.y, c.b.x, c.b.y);
    EXPECT_EQ(s.picture(kInkPx), c.expected) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST(GdiLines, LineToMovesTheCurrentPositionSoAPolylineClosesWithoutGaps) {
  Surface s(5, 5);
  Pen pen(s.dc(), PS_SOLID, 1, kInk);
  MoveToEx(s.dc(), 0, 0, nullptr);
  LineTo(s.dc(), 4, 0);
  LineTo(s.dc(), 4, 4);
  POINT old;
  MoveToEx(s.dc(), 0, 0, &old);
  EXPECT_EQ(old.x, 4);
  EXPECT_EQ(old.y, 4);
  const POINT pts[] = {{0, 0}, {0, 4}, {4, 4}};
  Polyline(s.dc(), pts, 3);
  EXPECT_EQ(s.picture(kInkPx), (PixelRows{"#####", "#...#", "#...#", "#...#", "####."}));
}

TEST(GdiLines, DotPenRunsThreeOnThreeOffAndFillsGapsOnlyWhenOpaque) {
  const COLORREF gap = RGB(0, 0, 255);
  Surface s(20, 2);
  SetBkColor(s.dc(), gap);
  Pen pen(s.dc(), PS_DOT, 1, kInk);
  line(s.dc(), 0, 0, 20, 0);
  SetBkMode(s.dc(), TRANSPARENT);
  line(s.dc(), 0, 1, 20, 1);
  EXPECT_EQ(s.picture(kInkPx), (PixelRows{"###...###...###...##", "###...###...###...##"}));
  EXPECT_EQ(s.picture(px(gap)), (PixelRows{"...###...###...###..", "...................."}));
}

TEST(GdiLines, DashPatternRunsOnAlongAPolyline) {
  Surface s(12, 3);
  SetBkMode(s.dc(), TRANSPARENT);
  Pen pen(s.dc(), PS_DOT, 1, kInk);
  const POINT pts[] = {{0, 0}, {4, 0}, {4, 2}, {12, 2}};
  Polyline(s.dc(), pts, 4);
  // Pixels 0-3 on the first line, 4-5 going down, 6-13 along the last one: on 0-2, off 3-5, on 6-8 ...
  EXPECT_EQ(s.picture(kInkPx), (PixelRows{"###.........", "............", "....###...##"}));
}

TEST(GdiLines, WidePensDrawSolidWithRoundEndsAndAZeroLengthLineIsADot) {
  Surface s(14, 9);
  {
    Pen pen(s.dc(), PS_DOT, 5, kInk);
    line(s.dc(), 7, 4, 7, 4);
  }
  EXPECT_EQ(s.picture(kInkPx), (PixelRows{"..............", "..............", "......###.....",
                                        ".....#####....", ".....#####....", ".....#####....",
                                        "......###.....", "..............", ".............."}));
  Surface t(20, 7);
  {
    Pen pen(t.dc(), PS_DOT, 5, kInk);
    line(t.dc(), 3, 3, 16, 3);
  }
  EXPECT_EQ(t.picture(kInkPx), (PixelRows{"....................", "..################..",
                                        ".##################.", ".##################.",
                                        ".##################.", "..################..",
                                        "...................."}))
      << "a styled pen wider than 1 pixel draws solid";
}

TEST(GdiLines, NullPenDrawsNothing) {
  Surface s(6, 6);
  Pen pen(s.dc(), PS_NULL, 1, kInk);
  line(s.dc(), 0, 0, 5, 5);
  EXPECT_EQ(s.count(kInkPx), 0);
}

TEST(GdiShapes, RectanglesOutlineWithThePenAndFillInsideWithTheBrush) {
  const COLORREF fill = RGB(0, 90, 0);
  HBRUSH brush = CreateSolidBrush(fill);
  const struct {
    int pen_style;
    HGDIOBJ brush;
    PixelRows ink;
    PixelRows filled;
  } cases[] = {
      {PS_SOLID, GetStockObject(NULL_BRUSH), {"......", ".####.", ".#..#.", ".####.", "......"},
       {"......", "......", "......", "......", "......"}},
      {PS_SOLID, brush, {"......", ".####.", ".#..#.", ".####.", "......"},
       {"......", "......", "..##..", "......", "......"}},
      {PS_NULL, brush, {"......", "......", "......", "......", "......"},
       {"......", ".###..", ".###..", "......", "......"}},
  };
  for (const auto& c : cases) {
    Surface s(6, 5);
    Pen pen(s.dc(), c.pen_style, 1, kInk);
    HGDIOBJ old = SelectObject(s.dc(), c.brush);
    Rectangle(s.dc(), 1, 1, 5, 4);
    EXPECT_EQ(s.picture(kInkPx), c.ink) << c.pen_style;
    EXPECT_EQ(s.picture(px(fill)), c.filled) << c.pen_style;
    SelectObject(s.dc(), old);
  }
  DeleteObject(brush);
}

TEST(GdiShapes, StarFillsItsMiddleOnlyWithWinding) {
  const COLORREF fill = RGB(0, 90, 0);
  HBRUSH brush = CreateSolidBrush(fill);
  const POINT star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  const struct {
    int mode;
    bool middle_filled;
  } cases[] = {{ALTERNATE, false}, {WINDING, true}};
  for (const auto& c : cases) {
    Surface s(41, 40);
    Pen pen(s.dc(), PS_NULL, 1, kInk);
    SelectObject(s.dc(), brush);
    SetPolyFillMode(s.dc(), c.mode);
    Polygon(s.dc(), star, 5);
    EXPECT_EQ(s.at(20, 20) == px(fill), c.middle_filled) << c.mode;
    EXPECT_EQ(s.at(20, 5), px(fill)) << "the top point is filled either way";
    EXPECT_EQ(s.at(20, 36), 0u) << "between the lower points";
    SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
  }
  DeleteObject(brush);
}

TEST(GdiShapes, EllipseIsSymmetricAndTouchesItsBox) {
  Surface s(9, 7);
  Pen pen(s.dc(), PS_SOLID, 1, kInk);
  SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
  Ellipse(s.dc(), 0, 0, 9, 7);
  EXPECT_EQ(s.picture(kInkPx), (PixelRows{"..#####..", ".#.....#.", "#.......#", "#.......#", "#.......#",
                                        ".#.....#.", "..#####.."}));
}

TEST(GdiShapes, ArcsAndPiesTurnCounterClockwise) {
  const COLORREF fill = RGB(0, 90, 0);
  HBRUSH brush = CreateSolidBrush(fill);
  // From the right (3 o'clock) to the top (12 o'clock): the upper right quarter.
  Surface pie(21, 21);
  {
    Pen pen(pie.dc(), PS_NULL, 1, kInk);
    SelectObject(pie.dc(), brush);
    Pie(pie.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
    SelectObject(pie.dc(), GetStockObject(WHITE_BRUSH));
  }
  EXPECT_EQ(pie.at(15, 5), px(fill));
  EXPECT_EQ(pie.at(5, 5), 0u);
  EXPECT_EQ(pie.at(5, 15), 0u);
  EXPECT_EQ(pie.at(15, 15), 0u);
  // The same points the other way round: three quarters.
  Surface big(21, 21);
  {
    Pen pen(big.dc(), PS_NULL, 1, kInk);
    SelectObject(big.dc(), brush);
    Pie(big.dc(), 0, 0, 21, 21, 10, 0, 20, 10);
    SelectObject(big.dc(), GetStockObject(WHITE_BRUSH));
  }
  EXPECT_EQ(big.at(15, 5), 0u);
  EXPECT_EQ(big.at(5, 5), px(fill));
  EXPECT_EQ(big.at(5, 15), px(fill));
  EXPECT_EQ(big.at(15, 15), px(fill));

  Surface arc(21, 21);
  Pen pen(arc.dc(), PS_SOLID, 1, kInk);
  Arc(arc.dc(), 0, 0, 21, 21, 20, 10, 0, 10);  // right to left over the top
  int upper = 0, lower = 0;
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 21; ++x) {
      if (arc.at(x, y) != kInkPx) continue;
      (y <= 10 ? upper : lower)++;
    }
  }
  EXPECT_GT(upper, 25);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(arc.at(10, 0), kInkPx);
  DeleteObject(brush);
}

TEST(GdiShapes, NotXorPenAndPatInvertTwiceRestoreEveryPixel) {
  Surface s(32, 32);
  for (int i = 0; i < 32 * 32; ++i) s.bits()[i] = 0x01000000u * (i % 7) + 0x00010203u * (i % 83);
  const std::vector<uint32_t> before = s.copy();
  HBRUSH brush = CreateSolidBrush(RGB(77, 140, 201));
  SelectObject(s.dc(), brush);
  Pen pen(s.dc(), PS_SOLID, 1, RGB(0, 0, 0));
  SetROP2(s.dc(), R2_NOTXORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    line(s.dc(), 3, 1, 30, 29);
    line(s.dc(), 0, 16, 31, 16);
    Rectangle(s.dc(), 2, 2, 20, 12);
    if (pass == 0) {
      EXPECT_NE(s.copy(), before);
      EXPECT_EQ(s.at(10, 16), ~(0u ^ before[16 * 32 + 10])) << "not (pen xor pixel) over all 32 bits";
    }
  }
  EXPECT_EQ(s.copy(), before);
  PatBlt(s.dc(), 5, 5, 20, 20, PATINVERT);
  EXPECT_EQ(s.at(6, 6), before[6 * 32 + 6] ^ px(RGB(77, 140, 201)));
  PatBlt(s.dc(), 5, 5, 20, 20, PATINVERT);
  EXPECT_EQ(s.copy(), before);
  SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(GdiShapes, PatternBrushRepeatsFromTheDeviceOriginWithTextAndBackgroundColours) {
  const uint8_t bits[] = {0x80, 0, 0x40, 0};  // 2 x 2: (0,0) set, (1,1) set
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(mono);
  DeleteObject(mono);  // the brush keeps its own copy
  Surface s(4, 3);
  SetTextColor(s.dc(), RGB(255, 0, 0));
  SetBkColor(s.dc(), RGB(0, 0, 255));
  RECT r{0, 0, 4, 3};
  FillRect(s.dc(), &r, brush);
  EXPECT_EQ(s.picture(px(RGB(0, 0, 255))), (PixelRows{"#.#.", ".#.#", "#.#."})) << "1 bits: background colour";
  EXPECT_EQ(s.picture(px(RGB(255, 0, 0))), (PixelRows{".#.#", "#.#.", ".#.#"})) << "0 bits: text colour";
  SetViewportOrgEx(s.dc(), 1, 0, nullptr);
  RECT moved{0, 0, 1, 1};
  FillRect(s.dc(), &moved, brush);
  EXPECT_EQ(s.at(1, 0), px(RGB(255, 0, 0))) << "the pattern stays on the device grid";
  DeleteObject(brush);
}

}  // namespace
