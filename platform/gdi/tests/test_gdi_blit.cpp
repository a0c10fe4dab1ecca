// Block transfers against numpy: AlphaBlend (per-pixel and constant alpha, stretched and not),
// the bitwise raster operations, GradientFill ramps; TransparentBlt's key, clipping to both
// bitmaps, sources of other depths, overlapping transfers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/tests/gdi_test_util.h"
#include "testing/support.h"

namespace {

using gdi_test::px;
using gdi_test::Surface;

// Deterministic pseudo-random pixels; premultiplied ones keep each colour at or below alpha.
void fill_random(Surface* s, uint32_t seed, bool premultiplied) {
  uint32_t x = seed;
  for (int i = 0; i < s->width() * s->height(); ++i) {
    x = x * 1664525u + 1013904223u;
    uint32_t v = x ^ (x >> 13);
    if (premultiplied) {
      const uint32_t a = (i % 5 == 0) ? 0 : (i % 5 == 1) ? 255 : (v >> 24);
      uint32_t out = a << 24;
      for (int c = 0; c < 3; ++c) out |= (((v >> (8 * c)) & 0xFF) * a / 255) << (8 * c);
      v = out;
    }
    s->bits()[i] = v;
  }
}

// Runs a numpy script over the files in `dir` and returns its standard output.
std::string numpy(const std::string& script, const vexo::testing::TempDir& dir) {
  const std::string prelude =
      "import sys, numpy as np\n"
      "d = sys.argv[1]\n"
      "def load(name, w, h):\n"
      "    return np.fromfile(d + '/' + name, dtype='<u4').reshape(h, w)\n"
      "def chans(a):\n"
      "    return np.stack([(a >> s) & 0xFF for s in (0, 8, 16, 24)], axis=-1).astype(np.int64)\n"
      "def pack(c):\n"
      "    c = np.clip(np.rint(c), 0, 255).astype(np.uint32)\n"
      "    return c[..., 0] | (c[..., 1] << 8) | (c[..., 2] << 16) | (c[..., 3] << 24)\n"
      "def near(n_dst, n_src):\n"
      "    i = np.arange(n_dst)\n"
      "    return (2 * i + 1) * n_src // (2 * n_dst)\n";
  vexo::testing::RunResult r = vexo::testing::run_python(prelude + script, {dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return r.out;
}

// The largest channel difference between the surface and the expected pixels in `file`.
int max_channel_diff(const Surface& s, const std::string& file) {
  const std::string expected = vexo::testing::read_file(file);
  EXPECT_EQ(expected.size(), 4u * s.width() * s.height());
  if (expected.size() != 4u * s.width() * s.height()) return 999;
  const std::string got = s.bytes();
  int worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    worst = std::max(worst, std::abs(static_cast<uint8_t>(got[i]) - static_cast<uint8_t>(expected[i])));
  }
  return worst;
}

TEST(GdiBlit, AlphaBlendEqualsNumpyPremultipliedOver) {
  vexo::testing::TempDir dir;
  Surface src(64, 64), dst(64, 64);
  fill_random(&src, 7, true);
  fill_random(&dst, 99, true);
  vexo::testing::write_file(dir.file("src"), src.bytes());
  vexo::testing::write_file(dir.file("dst"), dst.bytes());
  const struct {
    const char* name;
    int x, y, w, h, sx, sy, sw, sh;
    BYTE constant;
    BYTE format;
  } cases[] = {
      {"per_pixel", 0, 0, 64, 64, 0, 0, 64, 64, 255, AC_SRC_ALPHA},
      {"per_pixel_const", 3, 5, 50, 40, 10, 20, 50, 40, 128, AC_SRC_ALPHA},
      {"constant", 0, 0, 64, 64, 0, 0, 64, 64, 100, 0},
      {"grow", 0, 0, 64, 64, 8, 8, 32, 16, 255, AC_SRC_ALPHA},
      {"shrink", 4, 4, 40, 24, 0, 0, 64, 64, 200, AC_SRC_ALPHA},
  };
  std::string script =
      "src = chans(load('src', 64, 64)); base = chans(load('dst', 64, 64))\n"
      "def blend(name, x, y, w, h, sx, sy, sw, sh, k, per_pixel):\n"
      "    s = src[sy + near(h, sh)][:, sx + near(w, sw)].astype(np.float64)\n"
      "    out = base.astype(np.float64).copy()\n"
      "    d = out[y:y + h, x:x + w]\n"
      "    if per_pixel:\n"
      "        s = s * k / 255.0\n"
      "        d[:] = s + d * (255.0 - s[..., 3:4]) / 255.0\n"
      "    else:\n"
      "        d[:] = s * k / 255.0 + d * (255 - k) / 255.0\n"
      "    pack(out).astype('<u4').tofile(d_ + '/' + name)\n"
      "d_ = d\n";
  for (const auto& c : cases) {
    script += "blend('" + std::string(c.name) + "', " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
              std::to_string(c.w) + ", " + std::to_string(c.h) + ", " + std::to_string(c.sx) + ", " +
              std::to_string(c.sy) + ", " + std::to_string(c.sw) + ", " + std::to_string(c.sh) + ", " +
              std::to_string(c.constant) + ", " + (c.format ? "True" : "False") + ")\n";
  }
  numpy(script, dir);
  for (const auto& c : cases) {
    Surface out(64, 64);
    std::copy(dst.bits(), dst.bits() + 64 * 64, out.bits());
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constant, c.format};
    ASSERT_TRUE(AlphaBlend(out.dc(), c.x, c.y, c.w, c.h, src.dc(), c.sx, c.sy, c.sw, c.sh, blend)) << c.name;
    EXPECT_LE(max_channel_diff(out, dir.file(c.name)), 1) << c.name;
  }
}

TEST(GdiBlit, BitwiseRasterOperationsEqualNumpy) {
  vexo::testing::TempDir dir;
  Surface src(64, 64), dst(64, 64);
  fill_random(&src, 3, false);
  fill_random(&dst, 4, false);
  vexo::testing::write_file(dir.file("src"), src.bytes());
  vexo::testing::write_file(dir.file("dst"), dst.bytes());
  numpy(
      "s = load('src', 64, 64); t = load('dst', 64, 64)\n"
      "for name, v in (('paint', s | t), ('and', s & t), ('invert', s ^ t)):\n"
      "    out = t.copy(); out[2:62, 1:61] = v[2:62, 1:61]\n"
      "    out.astype('<u4').tofile(d + '/' + name)\n",
      dir);
  const struct {
    const char* name;
    DWORD rop;
  } cases[] = {{"paint", SRCPAINT}, {"and", SRCAND}, {"invert", SRCINVERT}};
  for (const auto& c : cases) {
    Surface out(64, 64);
    std::copy(dst.bits(), dst.bits() + 64 * 64, out.bits());
    ASSERT_TRUE(BitBlt(out.dc(), 1, 2, 60, 60, src.dc(), 1, 2, c.rop));
    EXPECT_EQ(max_channel_diff(out, dir.file(c.name)), 0) << c.name;
  }
}

TEST(GdiBlit, GradientFillRampsEqualNumpyInterpolation) {
  vexo::testing::TempDir dir;
  // Three steps from black to blue: 0x00, 0x7F, 0xFF.
  Surface three(3, 1);
  TRIVERTEX v3[2] = {{0, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0xFF00, 0xFF00}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(three.dc(), v3, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(three.at(0, 0), 0u);
  EXPECT_EQ(three.at(1, 0), 0x7F00007Fu);
  EXPECT_EQ(three.at(2, 0), 0xFF0000FFu);

  Surface h(40, 20), v(40, 20);
  TRIVERTEX verts[2] = {{5, 2, 0x1200, 0xF000, 0x3400, 0xFF00}, {35, 18, 0xFE00, 0x0800, 0x3400, 0x8000}};
  ASSERT_TRUE(GradientFill(h.dc(), verts, 2, &r, 1, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(GradientFill(v.dc(), verts, 2, &r, 1, GRADIENT_FILL_RECT_V));
  numpy(
      "a = np.array([0x1200, 0xF000, 0x3400, 0xFF00], dtype=np.int64)\n"
      "b = np.array([0xFE00, 0x0800, 0x3400, 0x8000], dtype=np.int64)\n"
      "def ramp(n):\n"
      "    i = np.arange(n, dtype=np.int64)[:, None]\n"
      "    c = a + np.fix((b - a) * i / (n - 1)).astype(np.int64)\n"
      "    c = c >> 8\n"
      "    return (c[:, 2] | (c[:, 1] << 8) | (c[:, 0] << 16) | (c[:, 3] << 24)).astype(np.uint32)\n"
      "h = np.zeros((20, 40), np.uint32); h[2:18, 5:35] = ramp(30)[None, :]\n"
      "v = np.zeros((20, 40), np.uint32); v[2:18, 5:35] = ramp(16)[:, None]\n"
      "h.astype('<u4').tofile(d + '/h'); v.astype('<u4').tofile(d + '/v')\n",
      dir);
  EXPECT_EQ(max_channel_diff(h, dir.file("h")), 0);
  EXPECT_EQ(max_channel_diff(v, dir.file("v")), 0);
  TRIVERTEX one[1] = {};
  GRADIENT_RECT bad{0, 1};
  EXPECT_FALSE(GradientFill(h.dc(), one, 1, &bad, 1, GRADIENT_FILL_RECT_H)) << "vertex index out of range";
}

TEST(GdiBlit, TransparentBltLeavesKeyPixelsUntouched) {
  Surface src(8, 8), dst(16, 16, 0x11223344u);
  const COLORREF key = RGB(255, 0, 255);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) src.set(x, y, (x + y) % 3 == 0 ? 0xFF000000u | px(key) : 0x80000000u | px(RGB(x * 30, y * 30, 7)));
  }
  ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 16, 16, src.dc(), 0, 0, 8, 8, key));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t s = src.at(x / 2, y / 2);
      EXPECT_EQ(dst.at(x, y), (s & 0xFFFFFF) == px(key) ? 0x11223344u : s) << x << "," << y;
    }
  }
}

TEST(GdiBlit, TransfersClipToBothBitmaps) {
  Surface src(10, 10, 0xAAAAAAAAu), dst(10, 10, 0x55555555u);
  // Source rectangle hanging off the source's right and bottom: only its inside part arrives.
  ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 10, 10, src.dc(), 6, 7, SRCCOPY));
  EXPECT_EQ(dst.count(0xAAAAAAAAu), 4 * 3);
  EXPECT_EQ(dst.at(3, 2), 0xAAAAAAAAu);
  EXPECT_EQ(dst.at(4, 2), 0x55555555u);
  // Destination partly off its bitmap.
  Surface d2(10, 10, 0x55555555u);
  ASSERT_TRUE(BitBlt(d2.dc(), -5, 8, 10, 10, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(d2.count(0xAAAAAAAAu), 5 * 2);

  // AlphaBlend refuses a source beyond its bitmap and draws nothing.
  Surface d3(10, 10, 0x55555555u);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(AlphaBlend(d3.dc(), 0, 0, 5, 5, src.dc(), 6, 6, 5, 5, blend));
  EXPECT_FALSE(AlphaBlend(d3.dc(), 0, 0, 5, 5, src.dc(), -1, 0, 5, 5, blend));
  EXPECT_FALSE(AlphaBlend(d3.dc(), 0, 0, -5, 5, src.dc(), 0, 0, 5, 5, blend));
  EXPECT_EQ(d3.count(0x55555555u), 100);
  EXPECT_TRUE(AlphaBlend(d3.dc(), 8, 8, 5, 5, src.dc(), 5, 5, 5, 5, blend)) << "a destination off the bitmap is cut";
}

TEST(GdiBlit, SourcesOfOtherDepthsAndOverlappingCopies) {
  // A bottom-up 24-bit DIB: the first stored row is the picture's bottom row.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  uint8_t* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  const uint8_t stored[8] = {1, 2, 3, 4, 5, 6, 0, 0};  // bottom row: (3,2,1) and (6,5,4), row padded to 8
  std::copy(stored, stored + 8, bits);
  HDC src = CreateCompatibleDC(nullptr);
  SelectObject(src, dib);
  Surface dst(2, 2, 0xFFFFFFFFu);
  BitBlt(dst.dc(), 0, 0, 2, 2, src, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(0, 1), 0x00030201u) << "24-bit pixels arrive with alpha 0";
  EXPECT_EQ(dst.at(1, 1), 0x00060504u);
  EXPECT_EQ(dst.at(0, 0), 0u);
  // Writing into the 24-bit bitmap.
  BitBlt(src, 0, 0, 1, 1, dst.dc(), 1, 1, SRCCOPY);
  EXPECT_EQ(bits[8], 4);
  EXPECT_EQ(bits[10], 6);
  DeleteDC(src);
  DeleteObject(dib);

  // A 1-bit source shows the destination's text colour for 0 and background colour for 1.
  const uint8_t mono_bits[4] = {0x40, 0, 0x80, 0};
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, mono_bits);
  HDC mdc = CreateCompatibleDC(nullptr);
  SelectObject(mdc, mono);
  Surface m(2, 2);
  SetTextColor(m.dc(), RGB(10, 20, 30));
  SetBkColor(m.dc(), RGB(40, 50, 60));
  BitBlt(m.dc(), 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(m.at(0, 0), px(RGB(10, 20, 30)));
  EXPECT_EQ(m.at(1, 0), px(RGB(40, 50, 60)));
  EXPECT_EQ(m.at(0, 1), px(RGB(40, 50, 60)));
  DeleteDC(mdc);
  DeleteObject(mono);

  // Scrolling inside one bitmap reads the pixels as they were before the copy.
  Surface s(6, 1);
  for (int x = 0; x < 6; ++x) s.set(x, 0, x);
  BitBlt(s.dc(), 1, 0, 5, 1, s.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(s.copy(), (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}));
}

}  // namespace
