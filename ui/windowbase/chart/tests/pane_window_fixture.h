// A fixture for the pane tests that need windows: a visible top-level owner window at (100, 100)
// that logs the pane notices it receives, panes created as its children, and a message loop that
// offers every message to the framework's PreTranslateMessage as the program's loop does.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/framework/wnd.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/tests/chart_test_util.h"

namespace chart_test {

struct Notice {
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Notice&) const = default;
};

// What the owner saw at each paint notice: the memory DC's bitmap size.
struct PaintSeen {
  UINT msg;
  HDC dc;
  int width, height;
};

class PaneWindowTest : public wb_test::ScreenTest {
 protected:
  static inline std::vector<Notice> log_;
  static inline std::vector<PaintSeen> paints_;
  static inline std::vector<UINT> taken_;  // messages a PreTranslateMessage took
  static inline int bar_count_ = 0;        // > 0: the owner clamps bar positions to 0 .. bar_count_ - 1

  static LRESULT CALLBACK owner_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if ((msg >= 0x9D00 && msg <= 0x9DFF) || msg == WM_VEXO_PANE_CLAMP_BAR) {
      log_.push_back({msg, w, l});
      if (msg == WM_VEXO_PANE_CLAMP_BAR && bar_count_ > 0) {
        double* position = reinterpret_cast<double*>(w);
        *position = std::clamp(*position, 0.0, bar_count_ - 1.0);
      }
      if (msg == WM_VEXO_CHILD_PAINT_BEGIN || msg == WM_VEXO_CHILD_PAINT_END) {
        BITMAP bm{};
        GetObjectW(GetCurrentObject(reinterpret_cast<HDC>(l), OBJ_BITMAP), sizeof bm, &bm);
        paints_.push_back({msg, reinterpret_cast<HDC>(l), bm.bmWidth, bm.bmHeight});
      }
      return 0;
    }
    return DefWindowProcW(h, msg, w, l);
  }

  void SetUp() override {
    wb_test::ScreenTest::SetUp();
    log_.clear();
    paints_.clear();
    taken_.clear();
    bar_count_ = 0;
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = owner_proc;
      wc.lpszClassName = u"ChartPaneTestOwner";
      return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    owner_ = CreateWindowExW(0, u"ChartPaneTestOwner", u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 800, 500, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
  }

  // Makes `pane` a child of the owner at (x, y) of width x height, reporting to the owner.
  void create(vexoChartBase& pane, int x, int y, int width, int height) {
    set_pens(pane);
    pane.m_ownerWnd = owner_;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, x, y, width, height, owner_,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(100 + x))));
  }

  // The program's loop until nothing is left: PreTranslateMessage first, then dispatch.
  void pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
      if (CWnd::WalkPreTranslateTree(nullptr, &msg)) {
        taken_.push_back(msg.message);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  // Pumps, then hands over the line-pick notices logged so far (value lines and overlays) and
  // forgets everything logged.
  std::vector<Notice> line_notices() {
    pump();
    std::vector<Notice> out;
    for (const Notice& n : log_) {
      if (n.msg == WM_VEXO_PANE_LINE_HOVER || n.msg == WM_VEXO_PANE_LINE2_HOVER) out.push_back(n);
    }
    log_.clear();
    return out;
  }

  // Pumps, then forgets what was logged so far.
  void settle() {
    pump();
    log_.clear();
    paints_.clear();
    taken_.clear();
  }

  HWND owner_ = nullptr;
};

// The pixel at p of the pane's last painted picture (its memory DC), as 0xRRGGBB.
inline uint32_t memory_pixel(const vexoChartBase& pane, POINT p) {
  int width = 0;
  const auto all = wb_test::pixels_of(static_cast<HBITMAP>(GetCurrentObject(pane.m_memDC, OBJ_BITMAP)), &width);
  return all.at(static_cast<size_t>(p.y) * width + p.x);
}

inline LPARAM packed(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace chart_test
