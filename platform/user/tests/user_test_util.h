// Shared pieces of the window manager's tests: a message recorder, windows whose procedure a
// test can give behaviour to, and a fixture with a virtual clock, a 1920 x 1080 headless screen
// and the pointer parked where no window is.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/clock.h"
#include "platform/testing/testing.h"
#include "platform/user/user.h"

namespace user_test {

struct Entry {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.hwnd << ", 0x" << std::hex << e.msg << ", 0x" << e.w << ", 0x" << e.l << std::dec << "}";
}

// Messages the procedures of the test classes received, in order (any thread).
class Recorder {
 public:
  static Recorder& get() {
    static Recorder r;
    return r;
  }
  void add(const Entry& e) {
    std::lock_guard<std::mutex> lock(mu_);
    entries_.push_back(e);
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    entries_.clear();
  }
  // What was received since the last clear, without the painting messages (WM_PAINT,
  // WM_NCPAINT, WM_ERASEBKGND) and the text queries, or only `keep` when given.
  std::vector<Entry> take(std::vector<UINT> keep = {}) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Entry> out;
    for (const Entry& e : entries_) {
      const bool noise = e.msg == WM_PAINT || e.msg == WM_NCPAINT || e.msg == WM_ERASEBKGND || e.msg == WM_GETTEXT ||
                         e.msg == WM_GETTEXTLENGTH;
      if (keep.empty() ? !noise : std::find(keep.begin(), keep.end(), e.msg) != keep.end()) out.push_back(e);
    }
    entries_.clear();
    return out;
  }
  // The message numbers only.
  std::vector<UINT> messages(std::vector<UINT> keep = {}) {
    std::vector<UINT> out;
    for (const Entry& e : take(std::move(keep))) out.push_back(e.msg);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<Entry> entries_;
};

// What a test window does beyond recording: an answer for a message, or nothing for the default.
using Behaviour = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class Behaviours {
 public:
  static Behaviours& get() {
    static Behaviours b;
    return b;
  }
  void set(HWND h, Behaviour b) {
    std::lock_guard<std::mutex> lock(mu_);
    map_[h] = std::move(b);
  }
  Behaviour of(HWND h) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = map_.find(h);
    return it == map_.end() ? Behaviour() : it->second;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    map_.clear();
  }

 private:
  std::mutex mu_;
  std::map<HWND, Behaviour> map_;
};

// Answers WM_PAINT by filling the client area with the colour kept in GWLP_USERDATA.
inline void paint_in_user_colour(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(h, GWLP_USERDATA)));
  FillRect(dc, &c, brush);
  DeleteObject(brush);
  EndPaint(h, &ps);
}

inline LRESULT CALLBACK test_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  Recorder::get().add({h, msg, w, l});
  if (Behaviour b = Behaviours::get().of(h)) {
    if (std::optional<LRESULT> answer = b(h, msg, w, l)) return *answer;
  }
  return DefWindowProcW(h, msg, w, l);
}

// "VexoUserTest" (white background, arrow cursor) and "VexoUserTestDbl" (the same with
// CS_DBLCLKS), registered once per process.
inline LPCWSTR test_class(bool double_clicks = false) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = test_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = u"VexoUserTest";
    bool ok = RegisterClassW(&wc) != 0;
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = u"VexoUserTestDbl";
    return ok && RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return double_clicks ? u"VexoUserTestDbl" : u"VexoUserTest";
}

inline HWND make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD ex_style = 0,
                 bool double_clicks = false, LPCWSTR title = u"") {
  return CreateWindowExW(ex_style, test_class(double_clicks), title, style, x, y, w, h, parent, nullptr, nullptr,
                         nullptr);
}

inline LPARAM xy(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

inline std::vector<LONG> rect_values(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

inline std::vector<LONG> window_rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return rect_values(r);
}

// Fills `r` of the device context with a solid colour.
inline void fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A 32-bit opaque screen pixel of a COLORREF.
inline uint32_t opaque(COLORREF c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The top-level windows of the process in z-order, top first.
inline std::vector<HWND> top_level_windows() {
  std::vector<HWND> out;
  EnumWindows([](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&out));
  return out;
}

// Destroys every top-level window of the process.
inline void destroy_all_windows() {
  for (HWND h : top_level_windows()) DestroyWindow(h);
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::set_clock(&clock_);
    ASSERT_TRUE(vexo::testing::set_screen(1920, 1080));
    vexo::testing::inject_mouse(vexo::testing::Mouse::kMove, 1919, 1079);
    vexo::testing::run_until_idle();
    Recorder::get().clear();
  }
  void TearDown() override {
    vexo::testing::release_pressed_input();
    vexo::testing::run_until_idle();
    destroy_all_windows();
    vexo::testing::run_until_idle();
    Behaviours::get().clear();
    Recorder::get().clear();
    vexo::set_clock(nullptr);
  }
  // Runs the calling thread's loop, then forgets what was recorded.
  void settle() {
    vexo::testing::run_until_idle();
    Recorder::get().clear();
  }

  vexo::VirtualClock clock_;
};

}  // namespace user_test
