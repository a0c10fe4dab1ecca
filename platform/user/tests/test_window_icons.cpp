// A window's two icons: WM_SETICON keeps the big and the small icon apart and hands back the one
// it replaced, WM_GETICON reads them (ICON_SMALL2 falling back to the big one), and the caption
// shows the icon at its left, compared with the ICO file PIL wrote.
#include <gtest/gtest.h>

#include "platform/gdi/icon.h"
#include "platform/testing/test_text.h"
#include "platform/user/tests/user_test_util.h"
#include "platform/user/window_icons.h"
#include "testing/support.h"

namespace {

using user_test::make;

class WindowIcons : public user_test::UserTest {};

using vexo::testing::u16;

HICON set_icon(HWND w, WPARAM which, HICON icon) {
  return reinterpret_cast<HICON>(SendMessageW(w, WM_SETICON, which, reinterpret_cast<LPARAM>(icon)));
}

TEST_F(WindowIcons, SetIconKeepsBigAndSmallApartAndReturnsTheReplacedOne) {
  HWND w = make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
  ASSERT_NE(w, nullptr);
  // Three distinct handles; the window only holds them, so shared ones serve.
  HICON a = LoadIconW(nullptr, IDI_APPLICATION);
  HICON b = LoadCursorW(nullptr, IDC_ARROW);
  HICON c = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_TRUE(a && b && c && a != b && b != c);
  EXPECT_EQ(SendMessageW(w, WM_QUERYDRAGICON, 0, 0), 0);
  const struct {
    UINT msg;
    WPARAM which;
    HICON value;     // lParam of WM_SETICON
    HICON expected;  // the answer
  } steps[] = {
      {WM_GETICON, ICON_BIG, nullptr, nullptr},   {WM_GETICON, ICON_SMALL2, nullptr, nullptr},
      {WM_SETICON, ICON_BIG, a, nullptr},         {WM_GETICON, ICON_SMALL, nullptr, nullptr},
      {WM_GETICON, ICON_SMALL2, nullptr, a},      {WM_SETICON, ICON_BIG, b, a},
      {WM_SETICON, ICON_SMALL, c, nullptr},       {WM_GETICON, ICON_BIG, nullptr, b},
      {WM_GETICON, ICON_SMALL, nullptr, c},       {WM_GETICON, ICON_SMALL2, nullptr, c},
      {WM_SETICON, 7, a, nullptr},                {WM_GETICON, 7, nullptr, nullptr},
      {WM_GETICON, ICON_BIG, nullptr, b},         {WM_SETICON, ICON_SMALL, nullptr, c},
      {WM_GETICON, ICON_SMALL2, nullptr, b},      {WM_SETICON, ICON_BIG, nullptr, b},
      {WM_GETICON, ICON_SMALL2, nullptr, nullptr},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const auto& s = steps[i];
    const LRESULT got = SendMessageW(w, s.msg, s.which, reinterpret_cast<LPARAM>(s.value));
    EXPECT_EQ(reinterpret_cast<HICON>(got), s.expected) << "step " << i;
  }
}

// PIL writes a 16 x 16 icon (four coloured quarters); the caption of a window with the system menu
// shows it 16 x 16 at 4 pixels into the band and 3 below its top, the title 4 pixels after it; a
// window without the system menu, or without an icon, keeps the plain band there.
const char* const kIconScript = R"PY(
import sys
from PIL import Image
mode = sys.argv[1]
if mode == 'write':
    img = Image.new('RGBA', (16, 16))
    for y in range(16):
        for x in range(16):
            img.putpixel((x, y), [(200, 30, 30, 255), (30, 160, 40, 255), (30, 40, 200, 255), (230, 200, 20, 255)][(y // 8) * 2 + x // 8])
    img.save(sys.argv[2], format='ICO', sizes=[(16, 16)])
    sys.exit(0)
shot = Image.open(sys.argv[2]).convert('RGB')
icon = Image.open(sys.argv[3]).convert('RGB')
F, band = int(sys.argv[4]), (153, 180, 209)
misses = []
for y in range(16):
    for x in range(16):
        got = shot.getpixel((F + 4 + x, F + 3 + y))
        want = icon.getpixel((x, y)) if mode == 'icon' else band
        if got != want:
            misses.append('%d,%d %s want %s' % (x, y, got, want))
if mode == 'icon':
    # The title follows the icon after a gap of plain band.
    gap = [shot.getpixel((F + 20 + x, F + 3 + y)) for x in range(4) for y in range(16)]
    if any(p != band for p in gap):
        misses.append('no gap after the icon')
    if all(shot.getpixel((x, F + 11)) == band for x in range(F + 24, F + 60)):
        misses.append('no title after the icon')
print(' '.join(misses[:5]))
)PY";

TEST_F(WindowIcons, TheCaptionShowsTheIconOfAWindowWithTheSystemMenu) {
  vexo::testing::TempDir dir;
  const std::string ico = dir.file("quarters.ico");
  ASSERT_EQ(vexo::testing::run_python(kIconScript, {"write", ico}).exit_code, 0);
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, u16(ico).c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  const struct {
    DWORD style;
    bool with_icon;
    const char16_t* title;
    const char* expected;  // what stands at the icon's place
  } cases[] = {
      {WS_OVERLAPPEDWINDOW, true, u"升级", "icon"},
      {WS_OVERLAPPEDWINDOW, false, u"", "band"},
      {WS_CAPTION | WS_THICKFRAME, true, u"", "band"},
  };
  for (const auto& c : cases) {
    HWND w = make(c.style | WS_VISIBLE, 100, 100, 300, 150, nullptr, 0, false, c.title);
    ASSERT_NE(w, nullptr);
    if (c.with_icon) set_icon(w, ICON_BIG, icon);  // the big one stands in for a missing small one
    settle();
    ASSERT_EQ(GetActiveWindow(), w);
    const std::string png = dir.file("caption.png");
    ASSERT_TRUE(vexo::testing::save_window_png(w, u16(png)));
    EXPECT_EQ(vexo::testing::run_python(kIconScript, {c.expected, png, ico, "4"}).out, "\n")
        << c.expected << " style " << std::hex << c.style;
    DestroyWindow(w);
  }
  DestroyIcon(icon);
}

}  // namespace
