// Layered windows and window regions: the UpdateLayeredWindow picture with its alpha, alone and
// composed over the window below, a round-rect window region, all against numpy; hit tests by
// the region; the region belongs to the window; UpdateLayeredWindow refusing bad sources.
#include <gtest/gtest.h>

#include "platform/testing/test_text.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/support.h"

namespace {

using user_test::Behaviours;
using user_test::make;
using user_test::opaque;
using vexo::testing::run_until_idle;

class Layered : public user_test::UserTest {};

// A 32-bit top-down DIB section on a memory DC (both deleted with it).
class Source {
 public:
  Source(int w, int h) {
    BITMAPINFO info{};
    // The negative height puts row 0 at the top, and 32-bit rows need no padding, so pixel (x, y)
    // is bits()[y * w + x].
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  // The bitmap has to leave the DC before it can be deleted, hence the old object goes back first.
  // The pixels belong to the DIB section, so a pointer from bits() dies here too.
  ~Source() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  uint32_t* bits() const { return bits_; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

using user_test::fill;

// Paints the left half of its client area `left`, the right half `right`.
user_test::Behaviour halves(COLORREF left, COLORREF right) {
  // The colours are captured by value because the handler outlives this call. Other messages
  // return nullopt, which marks them as not handled here.
  return [=](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    // The split is c.right / 2 rounded down, so an odd width gives the extra column to the right
    // half. For the 400-pixel window below it falls at x = 200, the column the numpy script uses.
    fill(dc, RECT{0, 0, c.right / 2, c.bottom}, left);
    fill(dc, RECT{c.right / 2, 0, c.right, c.bottom}, right);
    EndPaint(h, &ps);
    return 0;
  };
}

using vexo::testing::u16;

// AC_SRC_ALPHA takes the source as premultiplied, and the constant 200 then scales colour and
// alpha alike. A source alpha of 128 becomes (128 * 200 + 127) / 255 = 100.
constexpr BLENDFUNCTION kBlend{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};

TEST_F(Layered, PictureWithPerPixelAndConstantAlphaMatchesNumpyAloneAndOnTheScreen) {
  HWND below = make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
  Behaviours::get().set(below, halves(RGB(200, 30, 30), RGB(30, 30, 200)));
  // Starts at another place and size, so the window_rect check proves that UpdateLayeredWindow
  // both moved and resized it.
  HWND layered = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, WS_EX_LAYERED);
  settle();
  Source src(200, 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Alpha climbs from 0 in column 0 to 255 in column 199, covering fully clear and fully
      // opaque pixels in one picture.
      const uint32_t a = static_cast<uint32_t>(x * 255 / 199);
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      // Packs premultiplied ARGB, so no channel exceeds its alpha. At x = 100 alpha is 128, red is
      // 128 and blue is (64 * 128 + 127) / 255 = 32. The script repeats this integer rounding,
      // since the comparison allows no tolerance.
      src.bits()[y * 200 + x] = (a << 24) | (pm(255) << 16) | (pm(static_cast<uint32_t>(y * 255 / 99)) << 8) | pm(64);
    }
  }
  const POINT at{150, 50}, from{0, 0};
  const SIZE size{200, 100};
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, &at, &size, src.dc(), &from, 0, &kBlend, ULW_ALPHA));
  EXPECT_EQ(user_test::window_rect(layered), (std::vector<LONG>{150, 50, 350, 150}));
  vexo::testing::TempDir dir;
  ASSERT_TRUE(vexo::testing::save_window_png(layered, u16(dir.file("layered.png"))));
  ASSERT_TRUE(vexo::testing::save_screen_png(u16(dir.file("screen.png"))));
  // The window PNG holds straight alpha, so the script divides the colour back out, with 0 where
  // alpha is 0. At x = 100 the scaled red 100 under alpha 100 returns to 255. The screen is
  // checked with premultiplied colour plus the window below times 255 - A: that same red over 30
  // gives 100 + 18 = 118. A shape mismatch prints False, which also fails the "0 0" check.
  const std::string script = R"PY(
import sys
import numpy as np
from PIL import Image
W, H = 200, 100
y, x = np.mgrid[0:H, 0:W]
a = (x * 255) // 199
pm = lambda c: (c * a + 127) // 255
src = np.stack([pm(np.full_like(a, 255)), pm((y * 255) // 99), pm(np.full_like(a, 64)), a], -1)
s = (src * 200 + 127) // 255
A = s[..., 3:4]
colour = np.where(A > 0, np.minimum(255, (s[..., :3] * 255 + A // 2) // np.maximum(A, 1)), 0)
want_window = np.concatenate([colour, A], -1)
got_window = np.array(Image.open(sys.argv[1]).convert('RGBA')).astype(int)
below = np.where((np.arange(150, 350) < 200)[None, :, None], [200, 30, 30], [30, 30, 200])
want_screen = np.minimum(255, s[..., :3] + (below * (255 - A) + 127) // 255)
got_screen = np.array(Image.open(sys.argv[2]).convert('RGB')).astype(int)[50:150, 150:350]
print(got_window.shape == want_window.shape and int((got_window != want_window).any(-1).sum()),
      int((got_screen != want_screen).any(-1).sum()))
)PY";
  vexo::testing::RunResult r = vexo::testing::run_python(script, {dir.file("layered.png"), dir.file("screen.png")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "0 0\n") << "pixels differing from numpy: window, screen";
}

TEST_F(Layered, UpdateLayeredWindowRefusesBadSourcesAndReadsNothingBeyondThem) {
  HWND layered = make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, WS_EX_LAYERED);
  HWND plain = make(WS_POPUP | WS_VISIBLE, 300, 100, 50, 50);
  settle();
  Source src(50, 50);
  std::fill(src.bits(), src.bits() + 50 * 50, 0xFF102030u);
  // Null position, size and source point keep the window where it is, at its own 50 by 50, which
  // the source exactly covers.
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, src.dc(), nullptr, 0, &kBlend, ULW_ALPHA));
  const vexo::display::Picture before = vexo::testing::window_image(layered);

  HWND doomed = make(WS_POPUP | WS_VISIBLE, 500, 100, 50, 50);
  // The DC is fetched while its window lives, so after DestroyWindow it is a stale handle rather
  // than one that never existed.
  HDC dead_dc = GetDC(doomed);
  DestroyWindow(doomed);
  // The bitmap is 50 wide: big asks for ten columns too many, and shifted by 1 the last column
  // read would be 50, one past the end.
  const SIZE big{60, 50}, ok{50, 50};
  const POINT inside{0, 0}, shifted{1, 0}, negative{-1, 0};
  // Each case changes one thing in an otherwise acceptable call (layered, src.dc(), ok, inside,
  // ULW_ALPHA), so a wrong result points to that condition.
  struct Case {
    const char* what;
    HWND hwnd;
    HDC src;
    const SIZE* size;
    const POINT* from;
    DWORD flags;
  } cases[] = {
      {"source smaller than the size", layered, src.dc(), &big, &inside, ULW_ALPHA},
      {"source rectangle leaving the bitmap", layered, src.dc(), &ok, &shifted, ULW_ALPHA},
      {"negative source point", layered, src.dc(), &ok, &negative, ULW_ALPHA},
      {"DC of a destroyed window", layered, dead_dc, &ok, &inside, ULW_ALPHA},
      {"no DC", layered, nullptr, &ok, &inside, ULW_ALPHA},
      {"colour key", layered, src.dc(), &ok, &inside, ULW_COLORKEY},
      {"window not layered", plain, src.dc(), &ok, &inside, ULW_ALPHA},
      {"dead window", doomed, src.dc(), &ok, &inside, ULW_ALPHA},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(UpdateLayeredWindow(c.hwnd, nullptr, nullptr, c.size, c.src, c.from, 0, &kBlend, c.flags)) << c.what;
  }
  EXPECT_EQ(vexo::testing::window_image(layered).pixels, before.pixels) << "nothing changed";
  EXPECT_EQ(user_test::window_rect(layered), (std::vector<LONG>{100, 100, 150, 150}));
}

TEST_F(Layered, LayeredWindowShowsNothingBeforeItsFirstPictureAndKeepsItWhenHidden) {
  HWND layered = make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, WS_EX_LAYERED);
  settle();
  const uint32_t desktop = opaque(vexo::display::kDesktopColor);
  // The window is visible and covers (120, 120), yet the desktop shows there because no picture
  // has been supplied.
  EXPECT_EQ(vexo::testing::screen_image().at(120, 120), desktop);
  Source src(50, 50);
  std::fill(src.bits(), src.bits() + 50 * 50, 0xFF804020u);
  // With constant alpha 255 and opaque pixels blending changes nothing, so the screen can be
  // compared with the source value directly.
  const BLENDFUNCTION full{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, src.dc(), nullptr, 0, &full, ULW_ALPHA));
  EXPECT_EQ(vexo::testing::screen_image().at(120, 120), 0xFF804020u);
  ShowWindow(layered, SW_HIDE);
  EXPECT_EQ(vexo::testing::screen_image().at(120, 120), desktop);
  ShowWindow(layered, SW_SHOWNA);
  // Lets pending messages run after the window is shown again. No second UpdateLayeredWindow is
  // made, so the colour must come from the kept picture.
  run_until_idle();
  EXPECT_EQ(vexo::testing::screen_image().at(120, 120), 0xFF804020u) << "painting does not draw over the picture";
}

TEST_F(Layered, RoundRectRegionMasksPixelsAndHitTestsAndBelongsToTheWindow) {
  HWND below = make(WS_POPUP | WS_VISIBLE, 250, 150, 300, 200);
  HWND w = make(WS_POPUP | WS_VISIBLE, 300, 200, 120, 80);
  Behaviours::get().set(w, halves(RGB(10, 200, 10), RGB(10, 200, 10)));
  // The last two arguments are the full width and height of the corner ellipse, so the script uses
  // radii 12 and 8. The coordinates start at the window's top left corner, not the screen's.
  HRGN region = CreateRoundRectRgn(0, 0, 120, 80, 24, 16);
  ASSERT_EQ(SetWindowRgn(w, region, TRUE), 1);
  settle();
  EXPECT_FALSE(DeleteObject(region)) << "the window owns it: the caller's handle is dead";

  vexo::testing::TempDir dir;
  ASSERT_TRUE(vexo::testing::save_window_png(w, u16(dir.file("region.png"))));
  // A pixel belongs to the region if its centre does. In row 0 the centre of x = 7 gives 0.141 +
  // 0.879 = 1.02 and is cut, while x = 8 gives 0.964 and stays.
  const std::string script = R"PY(
import sys
import numpy as np
from PIL import Image
W, H = 120, 80
ys, xs = np.mgrid[0:H, 0:W]
px, py = xs + 0.5, ys + 0.5
def round_rect(l, t, r, b, rx, ry):
    cx = np.clip(px, l + rx, r - rx); cy = np.clip(py, t + ry, b - ry)
    dx = (px - cx) / rx; dy = (py - cy) / ry
    return (px >= l) & (px <= r) & (py >= t) & (py <= b) & (dx * dx + dy * dy <= 1.0)
mask = round_rect(0, 0, 120, 80, 12.0, 8.0)[..., None]
want = np.where(mask, [10, 200, 10, 255], [0, 0, 0, 0])
got = np.array(Image.open(sys.argv[1]).convert('RGBA')).astype(int)
print(int((got != want).any(-1).sum()), int(mask.sum()))
)PY";
  vexo::testing::RunResult r = vexo::testing::run_python(script, {dir.file("region.png")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Just the count of differing pixels is compared; the mask size after it is there for the
  // failure message.
  EXPECT_EQ(r.out.substr(0, r.out.find(' ')), "0") << r.out;

  EXPECT_EQ(WindowFromPoint(POINT{300, 200}), below) << "the cut corner lets the pointer through";
  EXPECT_EQ(WindowFromPoint(POINT{360, 240}), w);
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, user_test::xy(300, 200)), HTNOWHERE);
  const vexo::display::Picture screen = vexo::testing::screen_image();
  EXPECT_EQ(screen.at(300, 200), opaque(RGB(255, 255, 255))) << "the window below shows in the corner";
  EXPECT_EQ(screen.at(360, 240), opaque(RGB(10, 200, 10)));

  // GetWindowRgn fills a region that already exists and hands over a copy, so this handle stays
  // the test's to delete.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(w, copy), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(copy, 0, 0));
  EXPECT_TRUE(PtInRegion(copy, 60, 40));
  HRGN second = CreateRectRgn(0, 0, 60, 80);
  EXPECT_EQ(SetWindowRgn(w, second, TRUE), 1);
  EXPECT_FALSE(DeleteObject(second));
  EXPECT_EQ(GetWindowRgn(w, copy), SIMPLEREGION);
  // Screen x = 400 is column 100 of the window, outside the new region's 60 columns, so the
  // replacement governs hit tests at once.
  EXPECT_EQ(WindowFromPoint(POINT{400, 240}), below);
  // A null region restores the full rectangle: GetWindowRgn then reports ERROR, and the corner
  // that was cut hits the window again.
  EXPECT_EQ(SetWindowRgn(w, nullptr, TRUE), 1);
  EXPECT_EQ(GetWindowRgn(w, copy), ERROR);
  EXPECT_EQ(WindowFromPoint(POINT{300, 200}), w);
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(SetWindowRgn(w, reinterpret_cast<HRGN>(brush), TRUE), 0) << "not a region";
  EXPECT_TRUE(DeleteObject(brush)) << "and it stays the caller's";
  DeleteObject(copy);

  HRGN last = CreateEllipticRgn(0, 0, 50, 50);
  SetWindowRgn(w, last, FALSE);
  DestroyWindow(w);  // frees the region once
  EXPECT_FALSE(DeleteObject(last));
}

}  // namespace
