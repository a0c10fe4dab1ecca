// The frame the window manager draws: a captioned window's picture against a numpy drawing of
// the frame table (outline, frame ring, caption band, caption boxes and their glyphs), active and
// inactive, and the title drawn inside the caption band only.
#include <gtest/gtest.h>

#include "platform/testing/test_text.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/support.h"

namespace {

using user_test::make;

class FrameImage : public user_test::UserTest {};

using vexo::testing::u16;

// Draws the frame of a WS_OVERLAPPEDWINDOW window W x H with a white client area and compares
// it with the PNG in argv[1]; prints the number of differing pixels.
const char* const kFrameScript = R"PY(
import sys
import numpy as np
from PIL import Image
W, H, F, C = int(sys.argv[2]), int(sys.argv[3]), 4, 22
active = sys.argv[4] == '1'
ring = (180, 180, 180) if active else (244, 247, 252)
band = (153, 180, 209) if active else (191, 205, 219)
ink = (0, 0, 0) if active else (67, 78, 84)
outline, face = (100, 100, 100), (240, 240, 240)
img = np.zeros((H, W, 3), int)
img[:, :] = (255, 255, 255)
def frame(l, t, r, b, colour):
    img[t, l:r] = colour; img[b - 1, l:r] = colour; img[t:b, l] = colour; img[t:b, r - 1] = colour
frame(0, 0, W, H, outline)
for i in range(1, F):
    frame(i, i, W - i, H - i, ring)
img[F:F + C, F:W - F] = band
glyphs = {
    'close': ["##....##", ".##..##.", "..####..", "...##...", "...##...", "..####..", ".##..##.", "##....##"],
    'max': ["#########", "#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"],
    'min': ["........", "........", "........", "........", "........", "........", "########", "########"],
}
right = W - F - 2
for name in ('close', 'max', 'min'):
    l, t = right - 20, F + 2
    img[t:t + 18, l:right] = face
    frame(l, t, right, t + 18, outline)
    g = glyphs[name]
    x0, y0 = l + (20 - len(g[0])) // 2, t + (18 - len(g)) // 2
    for y, row in enumerate(g):
        for x, c in enumerate(row):
            if c == '#':
                img[y0 + y, x0 + x] = ink
    right = l - 2
got = np.array(Image.open(sys.argv[1]).convert('RGBA')).astype(int)
alpha_ok = (got[..., 3] == 255).all()
print(int((got[..., :3] != img).any(-1).sum()) if alpha_ok else -1)
)PY";

int differing_pixels(HWND w, int width, int height, bool active) {
  vexo::testing::TempDir dir;
  const std::string png = dir.file("frame.png");
  if (!vexo::testing::save_window_png(w, u16(png))) return -2;
  vexo::testing::RunResult r = vexo::testing::run_python(
      kFrameScript, {png, std::to_string(width), std::to_string(height), active ? "1" : "0"});
  return r.exit_code == 0 ? std::stoi(r.out) : -3;
}

TEST_F(FrameImage, CaptionedWindowMatchesTheFrameTableActiveAndInactive) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 150);
  settle();
  ASSERT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(differing_pixels(w, 300, 150, true), 0);
  HWND other = make(WS_POPUP | WS_VISIBLE, 600, 600, 50, 50);
  settle();
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(differing_pixels(w, 300, 150, false), 0);
}

TEST_F(FrameImage, TitleIsDrawnInTheCaptionBandLeftOfTheBoxes) {
  HWND plain = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 150);
  HWND titled = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 300, 300, 150, nullptr, 0, false, u"报价 Quotes");
  make(WS_POPUP | WS_VISIBLE, 700, 700, 10, 10);  // both captions inactive
  settle();
  const vexo::display::Picture a = vexo::testing::window_image(plain), b = vexo::testing::window_image(titled);
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  int inside = 0, outside = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 300; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      const bool in_title = y >= 4 && y < 26 && x >= 8 && x < 226;  // band, left of the minimise box
      (in_title ? inside : outside)++;
    }
  }
  EXPECT_GT(inside, 40) << "the title's glyphs";
  EXPECT_EQ(outside, 0);
}

}  // namespace
