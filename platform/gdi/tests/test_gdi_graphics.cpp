// The GDI+ stand-in: pixel tables of fills, outlines, dashed lines and pies, ARGB composed
// premultiplied with real alpha, the viewport and clip of the DC, the start-up token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/graphics.h"
#include "platform/gdi/region.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using gdi_test::Surface;
using gdi_test::PixelRows;

constexpr vexo::ARGB kRed = 0xFFFF0000u;
constexpr uint32_t kRedPx = 0xFFFF0000u;

TEST(GdiGraphics, FillsAndOutlinesCoverWholePixels) {
  Surface s(8, 6);
  vexo::Graphics g(s.dc());
  ASSERT_TRUE(g.fill_rectangle(kRed, 1, 1, 3, 2));
  EXPECT_EQ(s.picture(kRedPx), (PixelRows{"........", ".###....", ".###....", "........", "........", "........"}));
  Surface t(8, 6);
  vexo::Graphics o(t.dc());
  ASSERT_TRUE(o.draw_rectangle(kRed, 1, vexo::kDashSolid, 1, 1, 4, 3));
  EXPECT_EQ(t.picture(kRedPx), (PixelRows{"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"}));
  EXPECT_FALSE(g.fill_rectangle(kRed, 0, 0, 0, 3));
  EXPECT_FALSE(g.draw_line(kRed, 0, vexo::kDashSolid, 0, 0, 4, 0));
}

TEST(GdiGraphics, DashStylesScaleWithThePenWidth) {
  const struct {
    int style;
    std::string row;
  } cases[] = {
      {vexo::kDashSolid, "####################"},
      {vexo::kDashDash, "###.###.###.###.###."},
      {vexo::kDashDot, "#.#.#.#.#.#.#.#.#.#."},
      {vexo::kDashDashDot, "###.#.###.#.###.#.##"},
      {vexo::kDashDashDotDot, "###.#.#.###.#.#.###."},
  };
  for (const auto& c : cases) {
    Surface s(20, 1);
    vexo::Graphics g(s.dc());
    ASSERT_TRUE(g.draw_line(kRed, 1, c.style, 0, 0, 19, 0));
    EXPECT_EQ(s.picture(kRedPx)[0], c.row) << c.style;
  }
  Surface wide(24, 4);
  vexo::Graphics g(wide.dc());
  g.draw_line(kRed, 2, vexo::kDashDash, 0, 1.5f, 23, 1.5f);
  EXPECT_EQ(wide.picture(kRedPx), (PixelRows{"........................", "######..######..######..",
                                           "######..######..######..", "........................"}));
}

TEST(GdiGraphics, ColoursAreComposedPremultipliedWithRealAlpha) {
  Surface s(4, 1, 0xFF0000FFu);  // opaque blue
  vexo::Graphics g(s.dc());
  g.fill_rectangle(0x80FF0000u, 0, 0, 2, 1);  // half-transparent red
  const uint32_t v = s.at(0, 0);
  EXPECT_EQ(v >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((v >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>(v & 0xFF), 127, 1);
  EXPECT_EQ(s.at(2, 0), 0xFF0000FFu);
  Surface clear(2, 1);
  vexo::Graphics c(clear.dc());
  c.fill_rectangle(0x80FFFFFFu, 0, 0, 1, 1);
  EXPECT_EQ(clear.at(0, 0), 0x80808080u) << "onto transparent pixels: premultiplied white at half alpha";
}

TEST(GdiGraphics, PiesGoClockwiseFromTheirStartAngle) {
  Surface s(41, 41);
  vexo::Graphics g(s.dc());
  g.set_anti_alias(true);
  ASSERT_TRUE(g.fill_pie(kRed, 0, 0, 41, 41, 270, 90));  // from 12 o'clock to 3 o'clock
  EXPECT_EQ(s.at(30, 10), kRedPx);
  EXPECT_EQ(s.at(10, 10), 0u);
  EXPECT_EQ(s.at(30, 30), 0u);
  EXPECT_EQ(s.at(10, 30), 0u);
  const uint32_t edge = s.at(34, 5);  // on the arc: partly covered
  EXPECT_GT(edge >> 24, 0u);
  EXPECT_LT(edge >> 24, 255u);

  Surface full(21, 21);
  vexo::Graphics f(full.dc());
  f.fill_pie(kRed, 0, 0, 21, 21, 123, 360);
  EXPECT_EQ(full.at(10, 10), kRedPx);
  EXPECT_EQ(full.at(2, 10), kRedPx);
  EXPECT_EQ(full.at(18, 10), kRedPx);
  EXPECT_EQ(full.at(0, 0), 0u);
}

TEST(GdiGraphics, DrawsThroughTheViewportAndClip) {
  Surface s(10, 10);
  SetViewportOrgEx(s.dc(), 2, 3, nullptr);
  HRGN clip = CreateRectRgn(0, 0, 5, 10);
  SelectClipRgn(s.dc(), clip);
  DeleteObject(clip);
  vexo::Graphics g(s.dc());
  g.fill_rectangle(kRed, 0, 0, 6, 1);
  EXPECT_EQ(s.picture(kRedPx, 0, 3, 10, 1)[0], "..###.....");
}

TEST(GdiGraphics, StartupHandsOutTokens) {
  ULONG_PTR a = 0, b = 0;
  GdiplusStartupInput input;
  EXPECT_EQ(GdiplusStartup(&a, &input, nullptr), 0);
  EXPECT_EQ(GdiplusStartup(&b, &input, nullptr), 0);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  GdiplusShutdown(a);
  GdiplusShutdown(b);
  EXPECT_NE(GdiplusStartup(nullptr, &input, nullptr), 0);
}

}  // namespace
