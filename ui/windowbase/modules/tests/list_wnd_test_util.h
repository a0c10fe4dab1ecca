// Helpers of the grid list window and multi-grid host tests: a top-level window that is the
// list's parent and owner and records what the list sends and posts to it, and the message loop
// steps a session takes (keys as the framework's loop offers them, mouse messages, paints).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/wnd.h"
#include "platform/testing/testing.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace wb_test {

struct Note {
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Note&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << std::hex << "{0x" << n.msg << ", 0x" << n.w << ", 0x" << n.l << "}" << std::dec;
}

// The parent and owner: records the list notifications and the header click, and can draw a
// rectangle over the list at WM_VEXO_CHILD_PAINT_END.
class Recorder : public CWnd {
 public:
  bool Make(int w, int h) {
    return CreateEx(0, nullptr, u"recorder", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr) != FALSE;
  }
  std::vector<Note> notes;
  RECT overdraw = {};       // drawn in 0x00FF00FF at the end of each paint when not empty
  int paint_ends = 0;

  // The notes since the last call.
  std::vector<Note> take() {
    std::vector<Note> out;
    out.swap(notes);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_VEXO_CHILD_PAINT_END) {
      ++paint_ends;
      if (overdraw.right > overdraw.left) {
        HBRUSH b = CreateSolidBrush(0xFF00FF);
        FillRect(reinterpret_cast<HDC>(l), &overdraw, b);
        DeleteObject(b);
      }
      return 0;
    }
    if ((msg >= 0x9D01 && msg <= 0x9D19) || msg == WM_VEXO_LIST_HEADER_CLICK) {
      notes.push_back(Note{msg, w, l});
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

inline LPARAM xy(int x, int y) { return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

// A key as the framework's message loop offers it: PreTranslateMessage of the window, then the
// loop runs until idle. Whether the window took it.
inline bool press(CWnd& wnd, UINT vk) {
  MSG m{wnd.m_hWnd, WM_KEYDOWN, vk, 0, 0, {0, 0}};
  const bool taken = wnd.PreTranslateMessage(&m) != FALSE;
  vexo::testing::run_until_idle();
  return taken;
}

// A mouse message sent to the window, then the loop until idle.
inline void mouse(CWnd& wnd, UINT msg, int x, int y, WPARAM w = 0) {
  ::SendMessageW(wnd.m_hWnd, msg, w, xy(x, y));
  vexo::testing::run_until_idle();
}

inline void wheel(CWnd& wnd, int delta) {
  ::SendMessageW(wnd.m_hWnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint32_t>(delta & 0xFFFF) << 16), xy(10, 10));
  vexo::testing::run_until_idle();
}

// The 0x00RRGGBB pixel of a picture.
inline uint32_t px(const vexo::display::Picture& p, int x, int y) { return p.at(x, y) & 0xFFFFFF; }

}  // namespace wb_test
