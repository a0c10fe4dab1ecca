// Support for the test programs on the shared Xvfb server.
#include "platform/display/xvfb/xvfb_session.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/support.h"

namespace vexo::xvfb {
namespace {

std::vector<Logged>& the_log() {
  static std::vector<Logged> log;
  return log;
}

bool logs(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP ||
         m == WM_LBUTTONDBLCLK || m == WM_MOUSEWHEEL || m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR ||
         m == WM_ACTIVATE || m == WM_SYSCOMMAND || m == WM_CLOSE || m >= WM_USER;
}

LRESULT CALLBACK logging_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (logs(m)) the_log().push_back(Logged{h, m, m == WM_SYSCOMMAND ? (w & 0xFFF0) : w, l});
  if (m == WM_CLOSE) return 0;
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    user_test::paint_in_user_colour(h);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

std::shared_ptr<display::Backend> open_display() {
  static const std::shared_ptr<display::Backend> opened = []() -> std::shared_ptr<display::Backend> {
    const char* dir = std::getenv("VEXO_XVFB_DIR");
    std::string name = dir ? testing::read_file(std::string(dir) + "/display") : "";
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    if (name.empty()) {
      std::cerr << "no Xvfb server: $VEXO_XVFB_DIR/display is missing (run through ctest -L xvfb)\n";
      return nullptr;
    }
    setenv("DISPLAY", name.c_str(), 1);
    auto backend = display::make_sdl();
    if (!backend) {
      std::cerr << "the SDL2 display cannot open " << name << "\n";
      return nullptr;
    }
    display::install(backend);
    return backend;
  }();
  return opened;
}

bool pump_until(const std::function<bool()>& done) {
  // A thread timer makes sure the loop looks at `done` now and then while nothing arrives.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  int ticks = 0;
  MSG msg;
  while (!done() && ticks < 750) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) break;
    if (msg.message == WM_TIMER && msg.hwnd == nullptr) ++ticks;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
  return done();
}

void settle() {
  // The server answers a round trip of xdotool's only after it has sent everything before it;
  // the display then has those events once it has looked.
  xdotool({"getmouselocation"});
  int idle_rounds = 0;
  pump_until([&] {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      idle_rounds = 0;
      return false;
    }
    return ++idle_rounds > 3;
  });
}

bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::run(argv).exit_code == 0;
}

std::ostream& operator<<(std::ostream& os, const Logged& m) {
  return os << "{hwnd " << m.hwnd << " msg 0x" << std::hex << m.msg << " w 0x" << m.w << " l 0x" << m.l << std::dec << "}";
}

HWND make_logging_window(const std::u16string& title, DWORD style, const RECT& r, COLORREF colour, DWORD ex_style, HWND owner) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = logging_proc;
    wc.lpszClassName = u"VexoXvfbLog";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  HWND hwnd = CreateWindowExW(ex_style, u"VexoXvfbLog", title.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              owner, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
  return hwnd;
}

std::vector<Logged> logged(const std::function<bool(UINT)>& keep) {
  std::vector<Logged> out;
  for (const Logged& m : the_log()) {
    if (keep(m.msg)) out.push_back(m);
  }
  return out;
}

void clear_log() { the_log().clear(); }

}  // namespace vexo::xvfb
