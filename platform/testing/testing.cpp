// Test support: run-until-idle, stepped virtual time, queued and injected input, the screen.
#include "platform/testing/testing.h"

#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/image.h"
#include "platform/gdi/internal/gdi_objects.h"
#include "platform/user/display_port.h"
#include "platform/user/internal/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/window/internal/window_internal.h"

namespace vexo::testing {

int run_until_idle() {
  int n = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++n;
  }
  return n;
}

int advance_and_run(VirtualClock& clock, uint64_t ms) {
  auto q = current_queue();
  const MessageFilter any{nullptr, 0, 0};
  const uint64_t end = clock.tick_ms() + ms;
  int n = run_until_idle();
  while (clock.tick_ms() < end) {
    DWORD next;
    {
      std::lock_guard<std::mutex> lock(q->mu);
      next = ms_to_next_timer(*q, any);
    }
    uint64_t step = end - clock.tick_ms();
    if (next != INFINITE && next < step) step = next == 0 ? 0 : next;
    if (step > 0) clock.advance(step);
    n += run_until_idle();
  }
  return n;
}

BOOL queue_input(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  auto win = find_window(hwnd);
  if (!win) return FALSE;
  {
    std::lock_guard<std::mutex> lock(win->queue->mu);
    if (!win->queue->alive) return FALSE;
    win->queue->input.push_back(InputEvent{MSG{hwnd, msg, w, l, message_time(), {0, 0}}, std::nullopt});
  }
  win->queue->wake_up();
  return TRUE;
}

namespace {

// Saves a picture as a PNG through a bitmap of its pixels.
bool save_picture(const display::Picture& pic, std::u16string_view path, bool keep_alpha) {
  if (pic.width <= 0 || pic.height <= 0) return false;
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, pic.width, pic.height);
  auto b = gdi::lookup_as<gdi::Bitmap>(bitmap);
  if (!b) return false;
  for (int y = 0; y < pic.height; ++y) {
    std::memcpy(b->pixels().row(y), pic.pixels.data() + static_cast<size_t>(y) * pic.width, static_cast<size_t>(pic.width) * 4);
  }
  const bool saved = save_bitmap(bitmap, path, keep_alpha);
  DeleteObject(bitmap);
  return saved;
}

}  // namespace

bool set_screen(int width, int height, int taskbar) {
  if (width <= 0 || height <= 0 || taskbar < 0 || taskbar >= height) return false;
  if (!set_monitors({Monitor{RECT{0, 0, width, height}, RECT{0, 0, width, height - taskbar}}})) return false;
  display::install(display::make_headless());
  return true;
}

void inject_mouse(Mouse event, int x, int y, int wheel_delta) {
  POINT at;
  GetCursorPos(&at);
  if (at.x != x || at.y != y || event == Mouse::kMove) input_mouse_move(POINT{x, y});
  switch (event) {
    case Mouse::kMove: break;
    case Mouse::kLeftDown: input_button(0, true); break;
    case Mouse::kLeftUp: input_button(0, false); break;
    case Mouse::kRightDown: input_button(1, true); break;
    case Mouse::kRightUp: input_button(1, false); break;
    case Mouse::kMiddleDown: input_button(2, true); break;
    case Mouse::kMiddleUp: input_button(2, false); break;
    case Mouse::kWheel: input_wheel(wheel_delta); break;
  }
}

void inject_click(int x, int y) {
  inject_mouse(Mouse::kLeftDown, x, y);
  inject_mouse(Mouse::kLeftUp, x, y);
}

void inject_key_down(UINT vk, std::u16string_view text) { input_key(vk, true, text); }

void inject_key_up(UINT vk) { input_key(vk, false, {}); }

void inject_key(UINT vk, std::u16string_view text) {
  inject_key_down(vk, text);
  inject_key_up(vk);
}

void inject_text(std::u16string_view text) { input_text(text); }

void release_pressed_input() {
  POINT at;
  GetCursorPos(&at);
  const struct {
    UINT vk;
    Mouse up;
  } buttons[] = {{VK_LBUTTON, Mouse::kLeftUp}, {VK_RBUTTON, Mouse::kRightUp}, {VK_MBUTTON, Mouse::kMiddleUp}};
  for (const auto& b : buttons) {
    if (GetAsyncKeyState(static_cast<int>(b.vk)) < 0) inject_mouse(b.up, at.x, at.y);
  }
  for (UINT vk = VK_BACK; vk < 0x100; ++vk) {
    if (GetAsyncKeyState(static_cast<int>(vk)) < 0) inject_key_up(vk);
  }
}

void set_dialog_hook(std::function<void(HWND dialog)> hook) { user::set_dialog_hook(std::move(hook)); }

display::Picture window_image(HWND hwnd) {
  display::Picture pic;
  if (auto backend = display::current()) backend->window_image(hwnd, &pic);
  return pic;
}

display::Picture screen_image() {
  display::Picture pic;
  if (auto backend = display::current()) backend->screen_image(&pic);
  return pic;
}

bool save_window_png(HWND hwnd, std::u16string_view path) { return save_picture(window_image(hwnd), path, true); }

bool save_screen_png(std::u16string_view path) { return save_picture(screen_image(), path, false); }

SIZE shell_dlg_base_units() {
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE letters{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

}  // namespace vexo::testing
