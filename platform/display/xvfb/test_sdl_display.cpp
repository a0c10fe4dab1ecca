// The SDL2 display on a real X server: the monitors are the server's screen, and what the
// server shows of a window set (text, an AlphaBlend picture, a captioned window, a layered
// popup with per-pixel alpha over two of them, a window of another thread) equals the pictures
// the display keeps, read from an ImageMagick screenshot by Python.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <filesystem>
#include <sstream>

#include "platform/display/xvfb/xvfb_session.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/testing.h"
#include "testing/support.h"

namespace {

// A folder of the server's run folder ($VEXO_XVFB_DIR/<name>), made afresh.
struct Folder {
  explicit Folder(const std::string& name) : path(std::string(std::getenv("VEXO_XVFB_DIR")) + "/" + name) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

class SdlScreen : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vexo::xvfb::open_display()); }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    vexo::xvfb::settle();
  }
  HWND keep(HWND w) {
    windows_.push_back(w);
    return w;
  }

 private:
  std::vector<HWND> windows_;
};

// The root window's size by xwininfo.
SIZE server_screen() {
  const auto r = vexo::testing::run({"/usr/bin/xwininfo", "-root"});
  SIZE s{0, 0};
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("Width:") != std::string::npos) s.cx = std::stoi(line.substr(line.find(':') + 1));
    if (line.find("Height:") != std::string::npos) s.cy = std::stoi(line.substr(line.find(':') + 1));
  }
  return s;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(SdlScreen, MonitorsAreTheServersScreen) {
  const SIZE screen = server_screen();
  ASSERT_GT(screen.cx, 0);
  const std::vector<vexo::Monitor> monitors = vexo::monitors();
  ASSERT_EQ(monitors.size(), 1u);
  const RECT whole{0, 0, screen.cx, screen.cy};
  EXPECT_TRUE(same(monitors[0].rect, whole));
  // No panel reserves any of it.
  EXPECT_TRUE(same(monitors[0].work, monitors[0].rect));
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(same(work, monitors[0].rect));
}

void fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A window procedure whose WM_PAINT draws with `draw` on the client area.
template <void (*draw)(HDC, const RECT&)>
LRESULT CALLBACK painting_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  draw(dc, c);
  EndPaint(h, &ps);
  return 0;
}

void draw_text(HDC dc, const RECT& c) {
  fill(dc, c, RGB(255, 255, 255));
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微软雅黑");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(10, 20, 140));
  const std::u16string text = u"成交量 12345 上证指数";
  TextOutW(dc, 8, 10, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, old);
  DeleteObject(font);
}

// A 64 x 64 premultiplied picture whose alpha grows to the right, AlphaBlended stretched over
// a dark background.
void draw_picture(HDC dc, const RECT& c) {
  fill(dc, c, RGB(30, 60, 90));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t a = x * 4 + 3, pm = [](uint32_t v, uint32_t a) { return (v * a + 127) / 255; }(255, a);
      bits[y * 64 + x] = (a << 24) | (pm << 16) | (((y * 4 * a + 127) / 255) << 8);
    }
  }
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, 20, 12, 128, 96, src, 0, 0, 64, 64, blend);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(bitmap);
}

constexpr WNDPROC text_proc = painting_proc<draw_text>;
constexpr WNDPROC picture_proc = painting_proc<draw_picture>;

HWND make(const char16_t* cls, WNDPROC proc, const char16_t* title, DWORD style, DWORD ex, const RECT& r) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(ex, cls, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

// A round window of premultiplied alpha: a red disc at alpha 160 with a white centre.
bool set_layered_picture(HWND hwnd, int side) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  const int r = side / 2;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int d2 = (x - r) * (x - r) + (y - r) * (y - r);
      uint32_t p = 0;
      if (d2 < (r / 3) * (r / 3)) {
        p = 0xFFFFFFFFu;
      } else if (d2 < r * r) {
        p = (160u << 24) | (((200u * 160 + 127) / 255) << 16);
      }
      bits[y * side + x] = p;
    }
  }
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const SIZE size{side, side};
  const BOOL ok = UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, src, nullptr, 0, &blend, ULW_ALPHA);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(bitmap);
  return ok;
}

// Compares crops of the screenshot with PNGs: "name x y path [mask]" per line; a mask PNG
// (RGBA) limits the comparison to its pixels of alpha > 0. Prints "name differing-pixels".
constexpr const char* kCompare = R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert('RGB')
for line in sys.stdin.read().split('\n'):
    if not line.strip():
        continue
    parts = line.split()
    name, x, y, path = parts[0], int(parts[1]), int(parts[2]), parts[3]
    want = Image.open(path).convert('RGBA')
    mask = Image.open(parts[4]).convert('RGBA') if len(parts) > 4 else None
    got = shot.crop((x, y, x + want.width, y + want.height))
    differ = 0
    for yy in range(want.height):
        for xx in range(want.width):
            if mask is not None and mask.getpixel((xx, yy))[3] == 0:
                continue
            if got.getpixel((xx, yy)) != want.getpixel((xx, yy))[:3]:
                differ += 1
    print(name, differ)
)";

TEST_F(SdlScreen, ScreenshotOfTheServerEqualsTheDisplaysPictures) {
  HWND text = keep(make(u"VexoXvfbText", text_proc, u"text", WS_POPUP | WS_VISIBLE, 0, RECT{20, 20, 320, 60}));
  HWND picture = keep(make(u"VexoXvfbPicture", picture_proc, u"picture", WS_POPUP | WS_VISIBLE, 0, RECT{340, 20, 540, 140}));
  HWND dialog = keep(make(u"VexoXvfbText", text_proc, u"委托确认", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0,
                          RECT{20, 160, 320, 320}));
  vexo::xvfb::settle();
  // Kept in the build folder for a look after the run.
  const Folder dir("screenshot");
  const std::string shot = dir.file("shot.png");
  ASSERT_EQ(vexo::testing::run({"/usr/bin/import", "-window", "root", shot}).exit_code, 0);
  std::ostringstream lines;
  struct Case {
    const char* name;
    HWND hwnd;
  } cases[] = {{"text", text}, {"picture", picture}, {"dialog", dialog}};
  for (const Case& c : cases) {
    const std::string png = dir.file(std::string(c.name) + ".png");
    ASSERT_TRUE(vexo::testing::save_window_png(c.hwnd, std::u16string(png.begin(), png.end()))) << c.name;
    RECT r;
    GetWindowRect(c.hwnd, &r);
    lines << c.name << " " << r.left << " " << r.top << " " << png << "\n";
  }
  auto result = vexo::testing::run_python(kCompare, {shot}, lines.str());
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "text 0\npicture 0\ndialog 0\n") << "screenshot " << shot;

  // A layered popup over the text and the picture shows, where its alpha is above 0, itself
  // composed over them; elsewhere the windows below show through.
  HWND layered = keep(make(u"VexoXvfbText", text_proc, u"layered", WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST,
                           RECT{230, 30, 330, 130}));
  ASSERT_TRUE(set_layered_picture(layered, 120));
  vexo::xvfb::settle();
  const std::string shot2 = dir.file("shot2.png"), screen = dir.file("screen.png"), own = dir.file("layered.png");
  ASSERT_EQ(vexo::testing::run({"/usr/bin/import", "-window", "root", shot2}).exit_code, 0);
  ASSERT_TRUE(vexo::testing::save_screen_png(std::u16string(screen.begin(), screen.end())));
  ASSERT_TRUE(vexo::testing::save_window_png(layered, std::u16string(own.begin(), own.end())));
  result = vexo::testing::run_python(R"(
import sys
from PIL import Image
box = (230, 30, 350, 150)
shot = Image.open(sys.argv[1]).convert('RGB').crop(box)
screen = Image.open(sys.argv[2]).convert('RGB').crop(box)
mask = Image.open(sys.argv[3]).convert('RGBA')
shown = [(x, y) for y in range(120) for x in range(120) if mask.getpixel((x, y))[3] > 0]
print('shown', len(shown) > 0, sum(1 for p in shown if shot.getpixel(p) != screen.getpixel(p)))
# Outside the disc: the text window's white background at (232, 57), the picture's dark blue at
# (345, 130), and the server's black root at (235, 140), where no window of ours lies.
print('below', shot.getpixel((2, 27)), shot.getpixel((115, 100)), shot.getpixel((5, 110)))
)",
                                     {shot2, screen, own});
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "shown True 0\nbelow (255, 255, 255) (30, 60, 90) (0, 0, 0)\n") << "screenshot " << shot2;
}

// A window of another thread: it presents on its own thread, the UI thread shows it.
TEST_F(SdlScreen, WindowOfAnotherThreadShowsItsPixels) {
  std::promise<HWND> made;
  std::thread worker([&made] {
    HWND w = make(u"VexoXvfbPicture", picture_proc, u"worker", WS_POPUP | WS_VISIBLE, 0, RECT{600, 300, 800, 420});
    made.set_value(w);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    DestroyWindow(w);
  });
  const HWND w = made.get_future().get();
  const Folder dir("worker");
  const std::string shot = dir.file("shot.png"), own = dir.file("worker.png");
  // The UI thread shows what the worker presents once it has run its loop; the worker's first
  // paint may come later than one round, so the screenshot is taken until it matches.
  bool same = false;
  for (int round = 0; round < 20 && !same; ++round) {
    vexo::xvfb::settle();
    ASSERT_EQ(vexo::testing::run({"/usr/bin/import", "-window", "root", shot}).exit_code, 0);
    if (!vexo::testing::save_window_png(w, std::u16string(own.begin(), own.end()))) continue;  // not presented yet
    const auto r = vexo::testing::run_python(kCompare, {shot}, "worker 600 300 " + own + "\n");
    same = r.out == "worker 0\n";
  }
  EXPECT_TRUE(same) << "screenshot " << shot;
  PostThreadMessageW(GetWindowThreadProcessId(w, nullptr), WM_QUIT, 0, 0);
  worker.join();
}

}  // namespace
