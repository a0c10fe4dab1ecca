// Shared pieces of the window library's tests: text conversions, a Python peer, the pixels of a
// bitmap, a place to keep the pictures a developer looks at, and a fixture with a virtual clock
// and a 1920 x 1080 headless screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/image.h"
#include "platform/kernel/clock.h"
#include "platform/testing/testing.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "testing/support.h"

namespace wb_test {

inline std::u16string u16(const std::string& utf8) { return *vexo::utf8_to_u16(utf8); }
inline std::string utf8(const std::u16string& text) { return *vexo::u16_to_utf8(text); }

// Runs a Python script text with the arguments; its standard output (a failure fails the test).
inline std::string python(const std::string& script, const std::vector<std::string>& args = {}) {
  vexo::testing::RunResult r = vexo::testing::run_python(script, args);
  EXPECT_EQ(r.exit_code, 0) << script;
  return r.out;
}

// The pixels of a 32-bit bitmap as 0x00RRGGBB values (alpha dropped), rows top-down.
inline std::vector<uint32_t> pixels_of(HBITMAP bitmap, int* width = nullptr, int* height = nullptr) {
  DIBSECTION ds{};
  if (GetObjectW(bitmap, sizeof ds, &ds) != sizeof ds || ds.dsBm.bmBitsPixel != 32) return {};
  const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
  const bool bottom_up = ds.dsBmih.biHeight > 0;
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  const auto* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(bottom_up ? h - 1 - y : y) * ds.dsBm.bmWidthBytes);
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = row[x] & 0xFFFFFF;
  }
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

// 0x00RRGGBB of a COLORREF.
constexpr uint32_t rgb_of(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The folder where tests leave the pictures they compare ($VEXO_PICTURES when set, else
// <build>/windowbase_pictures), for a developer to look at.
inline std::string picture_dir() {
  const char* env = std::getenv("VEXO_PICTURES");
  std::string dir = env && *env ? env : vexo::testing::binary_dir() + "/windowbase_pictures";
  vexo::testing::run({"/bin/mkdir", "-p", dir});
  return dir;
}

// A memory DC with a new 32-bit bitmap of width x height filled with `fill`.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = 0) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  // Writes pixel (x, y) as `colour` (COLORREF).
  void set(int x, int y, COLORREF colour) {
    DIBSECTION ds{};
    GetObjectW(bitmap_, sizeof ds, &ds);
    static_cast<uint32_t*>(ds.dsBm.bmBits)[static_cast<size_t>(y) * width_ + x] = rgb_of(colour);
  }
  // The pixels (0x00RRGGBB); the bitmap stays selected.
  std::vector<uint32_t> pixels() const { return pixels_of(bitmap_); }
  uint32_t at(int x, int y) const { return pixels()[static_cast<size_t>(y) * width_ + x]; }
  bool save(const std::string& name) const {
    return vexo::save_bitmap(bitmap_, u16(picture_dir() + "/" + name));
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A virtual clock and a fresh 1920 x 1080 headless screen (work area 1920 x 1040) for each test;
// windows left over are destroyed afterwards.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::set_clock(&clock_);
    ASSERT_TRUE(vexo::testing::set_screen(1920, 1080));
    vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 1919, 1079);
    vexo::testing::run_until_idle();
  }
  void TearDown() override {
    std::vector<HWND> left;
    EnumWindows(
        [](HWND h, LPARAM l) {
          reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&left));
    for (HWND h : left) DestroyWindow(h);
    vexo::testing::run_until_idle();
    vexo::set_clock(nullptr);
  }

  vexo::VirtualClock clock_;
};

}  // namespace wb_test
