// The library's drawing routines: gradient tables, the rounded gradient bitmap, recolouring,
// nine-grids (against a numpy reference), icon silhouettes and fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/icon.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

using wb_test::Canvas;
using wb_test::rgb_of;

TEST(GradientTable, RampsPerChannelTruncatingTowardZero) {
  struct Case {
    int n;
    COLORREF first, last;
    std::vector<COLORREF> want;
  };
  const Case cases[] = {
      {3, 0x000000, 0x0000FF, {0x000000, 0x00007F, 0x0000FF}},
      {1, 0x123456, 0xFFFFFF, {0x123456}},
      {4, 0x445566, 0x445566, {0x445566, 0x445566, 0x445566, 0x445566}},
      {5, 0x102030, 0x908070, {0x102030, 0x303840, 0x505050, 0x706860, 0x908070}},
      {3, 0xFF00FF, 0x00FF00, {0xFF00FF, 0x7F7F7F, 0x00FF00}},
  };
  for (const Case& c : cases) {
    std::vector<COLORREF> out(c.want.size() + 1, 0xABCDEF);
    vexoGradientTable(c.n, out.data(), c.first, c.last);
    EXPECT_EQ(std::vector<COLORREF>(out.begin(), out.begin() + c.n), c.want) << c.n;
    EXPECT_EQ(out.back(), 0xABCDEFu) << "wrote past " << c.n;
  }
  COLORREF untouched = 0xABCDEF;
  vexoGradientTable(0, &untouched, 0, 0xFFFFFF);
  vexoGradientTable(-3, &untouched, 0, 0xFFFFFF);
  EXPECT_EQ(untouched, 0xABCDEFu);
}

constexpr COLORREF kOutside = 0x010101, kBorder = 0x020202;
constexpr COLORREF kC1 = 0x0000F0, kC2 = 0x00F000, kC3 = 0xF00000, kC4 = 0x00A0A0;

TEST(RoundedGradientBitmap, VerticalRowsBorderAndCorners) {
  HBITMAP bitmap = vexoMakeRoundedGradientBitmap(20, 10, kOutside, kBorder, 0, kC1, kC2, kC3, kC4, 0, 1);
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(vexo::save_bitmap(bitmap, wb_test::u16(wb_test::picture_dir() + "/rounded_20x10.png")));
  int w = 0, h = 0;
  const std::vector<uint32_t> px = wb_test::pixels_of(bitmap, &w, &h);
  ASSERT_EQ(w, 20);
  ASSERT_EQ(h, 10);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
  std::vector<COLORREF> ramp(8);
  vexoGradientTable(8, ramp.data(), kC4, kC3);
  // Interior row y holds entry y - 1 of c4 -> c3.
  for (int y = 1; y <= 8; ++y) {
    for (int x = 4; x <= 15; ++x) EXPECT_EQ(at(x, y), rgb_of(ramp[y - 1])) << x << "," << y;
  }
  EXPECT_EQ(at(10, 1), rgb_of(kC4));
  EXPECT_EQ(at(10, 8), rgb_of(kC3));
  // Frame and the four corners, counted inwards from each corner.
  const char* kCorner[4] = {"ooob", "oobb", "obb.", "bb.."};  // rows dy = 0 … 3, columns dx = 0 … 3
  for (int dy = 0; dy < 4; ++dy) {
    for (int dx = 0; dx < 4; ++dx) {
      const char c = kCorner[dy][dx];
      for (auto [x, y] : {std::pair{dx, dy}, std::pair{19 - dx, dy}, std::pair{dx, 9 - dy}, std::pair{19 - dx, 9 - dy}}) {
        if (c == '.') continue;
        EXPECT_EQ(at(x, y), rgb_of(c == 'o' ? kOutside : kBorder)) << x << "," << y;
      }
    }
  }
  for (int x = 4; x <= 15; ++x) {
    EXPECT_EQ(at(x, 0), rgb_of(kBorder));
    EXPECT_EQ(at(x, 9), rgb_of(kBorder));
  }
  DeleteObject(bitmap);
}

TEST(RoundedGradientBitmap, SplitHorizontalSquareAndLongSides) {
  struct Case {
    int width, height, split;
    std::vector<COLORREF> columns;  // interior columns 1 … width - 2
  };
  std::vector<COLORREF> split_ramp(10);
  vexoGradientTable(4, split_ramp.data(), kC1, kC2);
  vexoGradientTable(6, split_ramp.data() + 4, kC3, kC4);
  std::vector<COLORREF> reversed(10);
  vexoGradientTable(10, reversed.data(), kC2, kC1);
  for (const Case& c : {Case{12, 6, 4, split_ramp}, Case{12, 6, 11, reversed}}) {
    HBITMAP bitmap = vexoMakeRoundedGradientBitmap(c.width, c.height, kOutside, kBorder, c.split, kC1, kC2, kC3, kC4, 1, 0);
    ASSERT_TRUE(bitmap);
    ASSERT_TRUE(vexo::save_bitmap(bitmap, wb_test::u16(wb_test::picture_dir() + "/square_split_" + std::to_string(c.split) + ".png")));
    const std::vector<uint32_t> px = wb_test::pixels_of(bitmap);
    for (int x = 1; x <= 10; ++x) EXPECT_EQ(px[2 * 12 + x], rgb_of(c.columns[x - 1])) << c.split << " " << x;
    // Square: the corners keep the frame.
    EXPECT_EQ(px[0], rgb_of(kBorder));
    EXPECT_EQ(px[5 * 12 + 11], rgb_of(kBorder));
    DeleteObject(bitmap);
  }
  // A side far beyond 2048 pixels gets a ramp of its own length.
  HBITMAP wide = vexoMakeRoundedGradientBitmap(5000, 3, kOutside, kBorder, 0, kC1, kC2, 0x000000, 0xFFFFFF, 1, 0);
  ASSERT_TRUE(wide);
  const std::vector<uint32_t> px = wb_test::pixels_of(wide);
  EXPECT_EQ(px[5000 + 1], rgb_of(0xFFFFFF));
  EXPECT_EQ(px[5000 + 4998], 0u);
  EXPECT_EQ(px[5000 + 2500], rgb_of(0x7F7F7F));
  DeleteObject(wide);
  EXPECT_EQ(vexoMakeRoundedGradientBitmap(0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 1), nullptr);
}

// A 32-bit bitmap of width x height with the given pixels (COLORREF values, row by row).
HBITMAP bitmap_of(int width, int height, const std::vector<COLORREF>& colours) {
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
  DIBSECTION ds{};
  GetObjectW(bitmap, sizeof ds, &ds);
  auto* bits = static_cast<uint32_t*>(ds.dsBm.bmBits);
  for (size_t i = 0; i < colours.size(); ++i) bits[i] = rgb_of(colours[i]);
  return bitmap;
}

TEST(RecolorBitmap, PairsApplyInOrderAndLeaveTheCallersArrays) {
  HBITMAP source = bitmap_of(4, 1, {0x0000FA, 0xF0F0F0, 0x123456, 0x00FA00});
  const COLORREF from[2] = {0x0000FA, 0xF0F0F0};
  const COLORREF normal[2] = {0x181818, 0xF0F0F0};
  const COLORREF hot[2] = {0x404040, 0x9FB5DD};
  HBITMAP first = vexoRecolorBitmap(source, 2, from, normal);
  // The same from-array serves a second recolouring.
  HBITMAP second = vexoRecolorBitmap(source, 2, from, hot);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(from[0], 0x0000FAu);
  EXPECT_EQ(from[1], 0xF0F0F0u);
  EXPECT_EQ(hot[1], 0x9FB5DDu);
  EXPECT_EQ(wb_test::pixels_of(first), (std::vector<uint32_t>{rgb_of(0x181818), rgb_of(0xF0F0F0), rgb_of(0x123456),
                                                               rgb_of(0x00FA00)}));
  EXPECT_EQ(wb_test::pixels_of(second), (std::vector<uint32_t>{rgb_of(0x404040), rgb_of(0x9FB5DD), rgb_of(0x123456),
                                                                rgb_of(0x00FA00)}));
  // A later pair sees what an earlier one wrote: A -> B, then B -> C.
  const COLORREF chain_from[2] = {0x0000FA, 0x00FA00};
  const COLORREF chain_to[2] = {0x00FA00, 0x777777};
  HBITMAP chained = vexoRecolorBitmap(source, 2, chain_from, chain_to);
  EXPECT_EQ(wb_test::pixels_of(chained), (std::vector<uint32_t>{rgb_of(0x777777), rgb_of(0xF0F0F0), rgb_of(0x123456),
                                                                 rgb_of(0x777777)}));
  // The source stays as it was.
  EXPECT_EQ(wb_test::pixels_of(source)[0], rgb_of(0x0000FA));
  EXPECT_EQ(vexoRecolorBitmap(nullptr, 2, from, hot), nullptr);
  EXPECT_EQ(vexoRecolorBitmap(source, 2, nullptr, hot), nullptr);
  for (HBITMAP b : {source, first, second, chained}) DeleteObject(b);
}

// The nine-grid drawn by the routine, and the same composed by numpy with nearest-pixel
// stretching, must agree pixel for pixel.
TEST(NineGrid, MatchesANumpyNearestNeighbourReference) {
  const int fw = 16, fh = 23;
  std::vector<COLORREF> strip(3 * fw * fh);
  for (int y = 0; y < fh; ++y) {
    for (int x = 0; x < 3 * fw; ++x) {
      // White here and there in every piece, for the transparent form.
      const bool white = (x * 7 + y * 3) % 11 == 0;
      strip[static_cast<size_t>(y) * 3 * fw + x] = white ? 0xFFFFFF : RGB((x * 37) % 251, (y * 53) % 241, (x * y) % 239);
    }
  }
  HBITMAP source = bitmap_of(3 * fw, fh, strip);
  const std::string dir = wb_test::picture_dir();
  ASSERT_TRUE(vexo::save_bitmap(source, wb_test::u16(dir + "/ninegrid_source.png")));
  struct Case {
    const char* name;
    int x, y, w, h, left, top, right, bottom, frame;
    bool transparent, fill;
  };
  const Case cases[] = {
      {"opaque", 3, 4, 50, 40, 4, 5, 3, 6, 1, false, true},
      {"no_centre", 0, 0, 37, 61, 4, 4, 4, 4, 2, false, false},
      {"shrunk", 5, 2, 11, 9, 4, 5, 3, 6, 0, false, true},
      {"transparent", 3, 4, 50, 40, 4, 5, 3, 6, 1, true, true},
      {"transparent_no_centre", 1, 1, 30, 30, 6, 2, 5, 7, 2, true, false},
  };
  for (const Case& c : cases) {
    Canvas canvas(60, 70, 0x336699);
    if (c.transparent) {
      vexoDrawNineGridTransparent(canvas.dc(), c.x, c.y, c.w, c.h, c.left, c.top, c.right, c.bottom, source, c.frame,
                                  fw, fh, 0xFFFFFF, c.fill);
    } else {
      vexoDrawNineGrid(canvas.dc(), c.x, c.y, c.w, c.h, c.left, c.top, c.right, c.bottom, source, c.frame, fw, fh, c.fill);
    }
    ASSERT_TRUE(canvas.save(std::string("ninegrid_") + c.name + ".png"));
    const std::string script = R"(
import sys
import numpy as np
from PIL import Image
src = np.array(Image.open(sys.argv[1]).convert('RGB')).astype(int)
got = np.array(Image.open(sys.argv[2]).convert('RGB')).astype(int)
x, y, w, h, l, t, r, b, frame, transparent, fill = map(int, sys.argv[3:14])
fw, fh = 16, 23
want = np.zeros((70, 60, 3), int)
want[:, :] = (0x99, 0x66, 0x33)
x0 = frame * fw
cols = [(x, l, x0, l), (x + l, w - l - r, x0 + l, fw - l - r), (x + w - r, r, x0 + fw - r, r)]
rows = [(y, t, 0, t), (y + t, h - t - b, t, fh - t - b), (y + h - b, b, fh - b, b)]
for ri, (dy, dh, sy, sh) in enumerate(rows):
    for ci, (dx, dw, sx, sw) in enumerate(cols):
        centre = ri == 1 and ci == 1
        if dw <= 0 or dh <= 0 or sw <= 0 or sh <= 0 or (centre and not fill):
            continue
        for j in range(dh):
            for i in range(dw):
                px = src[sy + (2 * j + 1) * sh // (2 * dh), sx + (2 * i + 1) * sw // (2 * dw)]
                if transparent and not centre and tuple(px) == (255, 255, 255):
                    continue
                if 0 <= dy + j < 70 and 0 <= dx + i < 60:
                    want[dy + j, dx + i] = px
diff = np.argwhere((want != got).any(axis=2))
print('ok' if len(diff) == 0 else 'differ at %s: want %s got %s' % (diff[0], want[tuple(diff[0])], got[tuple(diff[0])]))
)";
    const std::string out = wb_test::python(
        script, {dir + "/ninegrid_source.png", dir + "/ninegrid_" + c.name + ".png", std::to_string(c.x),
                 std::to_string(c.y), std::to_string(c.w), std::to_string(c.h), std::to_string(c.left),
                 std::to_string(c.top), std::to_string(c.right), std::to_string(c.bottom), std::to_string(c.frame),
                 std::to_string(c.transparent ? 1 : 0), std::to_string(c.fill ? 1 : 0)});
    EXPECT_EQ(out, "ok\n") << c.name;
  }
  DeleteObject(source);
}

TEST(IconSilhouette, OpaquePixelsTakeTheColourOthersStay) {
  HICON icon = static_cast<HICON>(
      LoadImageW(vexoWindowBaseInstance(), MAKEINTRESOURCEW(6177), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_TRUE(icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(info.hbmColor, sizeof ds, &ds), static_cast<int>(sizeof ds));
  ASSERT_EQ(ds.dsBm.bmWidth, 23);
  const auto* colour = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  Canvas canvas(30, 30, 0x00FF00);
  vexoDrawIconSilhouette(canvas.dc(), 4, 3, icon, 23, 23, 0x6D6D6D);
  ASSERT_TRUE(canvas.save("silhouette.png"));
  int opaque = 0;
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 23; ++x) {
      const bool shape = colour[static_cast<size_t>(y) * ds.dsBm.bmWidthBytes + 4 * x + 3] != 0;
      opaque += shape;
      EXPECT_EQ(canvas.at(4 + x, 3 + y), shape ? rgb_of(0x6D6D6D) : rgb_of(0x00FF00)) << x << "," << y;
    }
  }
  EXPECT_GT(opaque, 200);
  EXPECT_EQ(canvas.at(0, 0), rgb_of(0x00FF00));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

TEST(FillAndCopy, FillsAndCopiesTheirRectangles) {
  Canvas canvas(20, 10, 0xFFFFFF);
  const RECT solid{1, 1, 5, 4};
  vexoFillSolidRect(canvas.dc(), &solid, 0x0000FF);
  EXPECT_EQ(GetBkColor(canvas.dc()), 0x0000FFu);
  vexoFillRect(canvas.dc(), 0x00FF00, 6, 1, 9, 9);
  HBITMAP small = bitmap_of(3, 2, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666});
  vexoDrawBitmap(canvas.dc(), small, 12, 5, 2, 2);
  struct Case {
    int x, y;
    COLORREF want;
  };
  for (const Case& c : {Case{1, 1, 0x0000FF}, Case{4, 3, 0x0000FF}, Case{5, 3, 0xFFFFFF}, Case{6, 8, 0x00FF00},
                        Case{9, 1, 0xFFFFFF}, Case{12, 5, 0x111111}, Case{13, 6, 0x555555}, Case{14, 5, 0xFFFFFF}}) {
    EXPECT_EQ(canvas.at(c.x, c.y), rgb_of(c.want)) << c.x << "," << c.y;
  }
  DeleteObject(small);
}

}  // namespace
