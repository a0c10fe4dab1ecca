// Regions: shapes and their combination against numpy masks, the RGNDATA form (sorted disjoint
// rectangles, a small buffer), ExtCreateRegion with a scale, and a mask stretched band by band
// through GetRegionData and ExtCreateRegion as a skin window's outline is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/region.h"
#include "testing/support.h"

namespace {

// Region membership of every pixel of a w x h grid, as '0'/'1' characters row by row.
std::string mask_of(HRGN rgn, int w, int h) {
  std::string m;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) m += PtInRegion(rgn, x, y) ? '1' : '0';
  }
  return m;
}

std::vector<RECT> rects_of(HRGN rgn) {
  const DWORD size = GetRegionData(rgn, 0, nullptr);
  std::vector<unsigned char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  EXPECT_EQ(GetRegionData(rgn, size, data), size);
  std::vector<RECT> rects(data->rdh.nCount);
  std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
  return rects;
}

TEST(GdiRegion, CombinedShapesMatchNumpyMasks) {
  HRGN rect = CreateRectRgn(5, 5, 60, 30);
  HRGN round = CreateRoundRectRgn(40, 10, 90, 55, 20, 14);
  HRGN ellipse = CreateEllipticRgn(10, 20, 70, 58);
  const POINT star[] = {{50, 0}, {62, 38}, {30, 14}, {70, 14}, {38, 38}};
  HRGN polygon = CreatePolygonRgn(star, 5, ALTERNATE);
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(result, rect, round, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(result, result, ellipse, RGN_XOR), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(result, result, polygon, RGN_DIFF), COMPLEXREGION);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(both, ellipse, polygon, RGN_AND);

  const std::string script = R"PY(
import numpy as np
W, H = 100, 60
ys, xs = np.mgrid[0:H, 0:W]
px, py = xs + 0.5, ys + 0.5
def rect(l, t, r, b):
    return (px >= l) & (px < r) & (py >= t) & (py < b)
def round_rect(l, t, r, b, rx, ry):
    cx = np.clip(px, l + rx, r - rx); cy = np.clip(py, t + ry, b - ry)
    dx = (px - cx) / rx; dy = (py - cy) / ry
    return (px >= l) & (px <= r) & (py >= t) & (py <= b) & (dx * dx + dy * dy <= 1.0)
def ellipse(l, t, r, b):
    return round_rect(l, t, r, b, (r - l) / 2.0, (b - t) / 2.0)
def polygon(pts):
    inside = np.zeros((H, W), bool)
    for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
        if ay == by:
            continue
        lo, hi = min(ay, by), max(ay, by)
        spans = (py >= lo) & (py < hi)
        x = ax + (py - ay) * (bx - ax) / (by - ay)
        inside ^= spans & (x > px)
    return inside
star = [(50, 0), (62, 38), (30, 14), (70, 14), (38, 38)]
result = ((rect(5, 5, 60, 30) | round_rect(40, 10, 90, 55, 10.0, 7.0)) ^ ellipse(10, 20, 70, 58)) & ~polygon(star)
both = ellipse(10, 20, 70, 58) & polygon(star)
for m in (result, both):
    print(int(m.sum()), ''.join('1' if v else '0' for v in m.ravel()))
)PY";
  vexo::testing::RunResult r = vexo::testing::run_python(script);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const size_t line = r.out.find('\n');
  const std::string first = r.out.substr(0, line), second = r.out.substr(line + 1);
  const std::string result_mask = mask_of(result, 100, 60), both_mask = mask_of(both, 100, 60);
  EXPECT_EQ(first.substr(first.find(' ') + 1), result_mask);
  EXPECT_EQ(std::to_string(std::count(result_mask.begin(), result_mask.end(), '1')), first.substr(0, first.find(' ')));
  EXPECT_EQ(second.substr(second.find(' ') + 1, 6000), both_mask);
  EXPECT_GT(std::count(both_mask.begin(), both_mask.end(), '1'), 100);
  for (HRGN h : {rect, round, ellipse, polygon, result, both}) DeleteObject(h);
}

TEST(GdiRegion, RegionDataRectanglesAreDisjointSortedAndCoverTheRegion) {
  HRGN a = CreateEllipticRgn(0, 0, 40, 30);
  HRGN b = CreateRectRgn(10, 10, 50, 20);
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(u, a, b, RGN_XOR);
  const std::vector<RECT> rects = rects_of(u);
  ASSERT_GT(rects.size(), 10u);
  std::vector<int> hits(60 * 40, 0);
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
    if (i > 0) {
      const RECT& p = rects[i - 1];
      EXPECT_TRUE(p.top < r.top || (p.top == r.top && p.bottom == r.bottom && p.right < r.left))
          << "sorted by band, then left, with a gap between neighbours";
    }
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) hits[y * 60 + x]++;
    }
  }
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) EXPECT_EQ(hits[y * 60 + x], PtInRegion(u, x, y) ? 1 : 0) << x << "," << y;
  }
  RECT box;
  EXPECT_EQ(GetRgnBox(u, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 50);
  for (HRGN h : {a, b, u}) DeleteObject(h);
}

TEST(GdiRegion, SmallBufferGetsNothingAndLearnsTheSize) {
  HRGN r = CreateRoundRectRgn(0, 0, 30, 30, 10, 10);
  const DWORD needed = GetRegionData(r, 0, nullptr);
  ASSERT_GT(needed, sizeof(RGNDATAHEADER) + sizeof(RECT));
  std::vector<unsigned char> buffer(needed, 0xEE);
  EXPECT_EQ(GetRegionData(r, needed - 1, reinterpret_cast<RGNDATA*>(buffer.data())), needed);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xEE), static_cast<long>(needed)) << "nothing written";
  EXPECT_EQ(GetRegionData(r, needed, reinterpret_cast<RGNDATA*>(buffer.data())), needed);
  const auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
  EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
  EXPECT_EQ(data->rdh.nRgnSize, data->rdh.nCount * sizeof(RECT));
  EXPECT_EQ(GetRegionData(reinterpret_cast<HRGN>(0x1234), 0, nullptr), 0u);
  DeleteObject(r);
}

TEST(GdiRegion, PointsOnTheRightAndBottomEdgesAreOutside) {
  HRGN r = CreateRectRgn(2, 3, 6, 8);
  EXPECT_TRUE(PtInRegion(r, 2, 3));
  EXPECT_TRUE(PtInRegion(r, 5, 7));
  EXPECT_FALSE(PtInRegion(r, 6, 7));
  EXPECT_FALSE(PtInRegion(r, 5, 8));
  HRGN reversed = CreateRectRgn(6, 8, 2, 3);
  EXPECT_TRUE(PtInRegion(reversed, 2, 3)) << "corners in either order";
  HRGN empty = CreateRectRgn(4, 4, 4, 9);
  RECT box;
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  EXPECT_EQ(OffsetRgn(r, 10, -3), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(r, 12, 0));
  for (HRGN h : {r, reversed, empty}) DeleteObject(h);
}

TEST(GdiRegion, HalfRoundRectangleKeepsItsLowerCornersSquare) {
  // roundrect (0, 0, w + 1, h + 1) joined with two squares over the lower corners, w = 100, h = 40.
  HRGN shape = CreateRoundRectRgn(0, 0, 101, 41, 8, 8);
  HRGN left = CreateRectRgn(0, 33, 8, 41);
  HRGN right = CreateRectRgn(93, 33, 101, 41);
  EXPECT_FALSE(PtInRegion(shape, 0, 40));
  EXPECT_EQ(CombineRgn(shape, shape, left, RGN_OR), COMPLEXREGION);
  CombineRgn(shape, shape, right, RGN_OR);
  EXPECT_TRUE(PtInRegion(shape, 0, 40));
  EXPECT_TRUE(PtInRegion(shape, 100, 40));
  EXPECT_FALSE(PtInRegion(shape, 0, 0)) << "upper corners stay arced";
  EXPECT_FALSE(PtInRegion(shape, 100, 0));
  EXPECT_TRUE(PtInRegion(shape, 50, 0));
  for (HRGN h : {shape, left, right}) DeleteObject(h);
}

TEST(GdiRegion, ExtCreateRegionScalesEveryRectangle) {
  HRGN src = CreateRectRgn(0, 0, 10, 4);
  HRGN hole = CreateRectRgn(2, 1, 5, 3);
  CombineRgn(src, src, hole, RGN_DIFF);
  const DWORD size = GetRegionData(src, 0, nullptr);
  std::vector<unsigned char> buffer(size);
  GetRegionData(src, size, reinterpret_cast<RGNDATA*>(buffer.data()));
  const XFORM scale{3.0f, 0, 0, 2.5f, 0, 0};
  HRGN big = ExtCreateRegion(&scale, size, reinterpret_cast<RGNDATA*>(buffer.data()));
  ASSERT_NE(big, nullptr);
  RECT box;
  GetRgnBox(big, &box);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 10);
  EXPECT_FALSE(PtInRegion(big, 6, 3)) << "the hole (2..5, 1..3) becomes (6..15, 3..8)";
  EXPECT_FALSE(PtInRegion(big, 14, 7));
  EXPECT_TRUE(PtInRegion(big, 15, 7));
  EXPECT_TRUE(PtInRegion(big, 5, 2));

  const XFORM shear{1, 0.5f, 0, 1, 0, 0};
  EXPECT_EQ(ExtCreateRegion(&shear, size, reinterpret_cast<RGNDATA*>(buffer.data())), nullptr);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh.nCount = 1000;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr) << "more rectangles than the buffer holds";
  EXPECT_EQ(ExtCreateRegion(nullptr, 8, data), nullptr);
  for (HRGN h : {src, hole, big}) DeleteObject(h);
}

// The opaque-pixel mask of a picture 20 wide and 50 high (row y opaque in columns 0 .. y % 17),
// stretched to 150 rows with fixed bands of 10 at the top and bottom: rows up to 10 stay,
// rows from 40 move down by 100, the rows between are scaled by 130 / 30.
TEST(GdiRegion, StretchedMaskKeepsItsBandsRowForRow) {
  const int w = 20, H = 50, h = 150, T = 10, B = 10;
  HRGN mask = CreateRectRgn(0, 0, w, H);
  for (int y = 0; y < H; ++y) {
    for (int x = y % 17 + 1; x < w; ++x) {
      HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
      CombineRgn(mask, mask, pixel, RGN_DIFF);
      DeleteObject(pixel);
    }
  }
  const double k = static_cast<double>(h - B - T) / (H - B - T);
  auto map = [&](LONG y) -> LONG {
    if (y <= T) return y;
    if (y >= H - B) return y + (h - H);
    return static_cast<LONG>(T + (y - T) * k);
  };
  const DWORD size = GetRegionData(mask, 0, nullptr);
  std::vector<unsigned char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  GetRegionData(mask, size, data);
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    rects[i].top = map(rects[i].top);
    rects[i].bottom = map(rects[i].bottom);
  }
  HRGN stretched = ExtCreateRegion(nullptr, size, data);
  ASSERT_NE(stretched, nullptr);
  for (int y = 0; y < H; ++y) {
    const int opaque = y % 17 + 1;
    for (LONG row = map(y); row < map(y + 1); ++row) {
      for (int x = 0; x < w; ++x) EXPECT_EQ(PtInRegion(stretched, x, row) != 0, x < opaque) << "row " << row;
    }
  }
  EXPECT_EQ(map(10), 10);
  EXPECT_EQ(map(40), 140);
  EXPECT_EQ(map(25), 75);
  DeleteObject(mask);
  DeleteObject(stretched);
}

TEST(GdiRegion, ShapesTooLargeToSampleAreRefused) {
  EXPECT_EQ(CreateEllipticRgn(0, 0, 2000000, 10), nullptr);
  EXPECT_EQ(CreateRoundRectRgn(0, 0, 10, 2000000, 4, 4), nullptr);
  HRGN huge_rect = CreateRectRgn(-2000000, -2000000, 2000000, 2000000);
  EXPECT_NE(huge_rect, nullptr) << "rectangles need no sampling";
  DeleteObject(huge_rect);
}

}  // namespace
