// The menu's screen effects.
#include "ui/windowbase/modules/internal/menu_effects.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/gdi/draw.h"
#include "platform/kernel/kernel.h"
#include "ui/windowbase/modules/internal/memory_dc.h"

namespace vexo::windowbase {
namespace {

// Lowers the step count until `length` / (steps * divisor_steps) is at least 1 (divisor_steps:
// steps again for the band effects, else 1).
int fitted_steps(int steps, int length, bool squared) {
  while (steps > 0 && length / (squared ? steps * steps : steps) < 1) --steps;
  return steps;
}

// Runs `step(value)` for value = s, 2s, 3s … while value < limit, sleeping after each.
void grow(int s, int limit, DWORD pause, const std::function<void(int)>& step) {
  if (s <= 0) return;
  for (int v = s; v < limit; v += s) {
    step(v);
    Sleep(pause);
  }
}

void cross_fade(const RECT& r, HDC dst, HDC src, int steps, int duration) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  MemoryDC old_pixels(MemoryDC::Dib{}, w, h), new_pixels(MemoryDC::Dib{}, w, h), mix(MemoryDC::Dib{}, w, h);
  if (!old_pixels.ok() || !new_pixels.ok() || !mix.ok()) return;
  BitBlt(old_pixels.dc(), 0, 0, w, h, dst, r.left, r.top, SRCCOPY);
  BitBlt(new_pixels.dc(), 0, 0, w, h, src, 0, 0, SRCCOPY);
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  for (int i = 0; i < steps; ++i) {
    const int a = i * 255 / steps;
    for (size_t k = 0; k < bytes; ++k) {
      mix.bits()[k] = static_cast<uint8_t>((old_pixels.bits()[k] * (255 - a) + new_pixels.bits()[k] * a) / 256);
    }
    BitBlt(dst, r.left, r.top, w, h, mix.dc(), 0, 0, SRCCOPY);
    Sleep(static_cast<DWORD>(duration / steps / 3));
  }
}

void random_pixels(const RECT& r, HDC dst, HDC src) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const long count = static_cast<long>(w) * h / 2;
  for (long i = 0; i < count; ++i) {
    const int x = std::rand() % w, y = std::rand() % h;
    BitBlt(dst, r.left + x, r.top + y, 1, 1, src, x, y, SRCCOPY);
  }
}

// The steps of effects 1 … 12 (the final copy follows in menu_effect).
void run_steps(const RECT& r, HDC dst, HDC src, int effect, int n, int duration) {
  const int W = r.right - r.left, H = r.bottom - r.top, x = r.left, y = r.top;
  switch (effect) {
    case 1: case 3: case 9: n = fitted_steps(n, H, false); break;
    case 2: case 4: case 10: n = fitted_steps(n, W, false); break;
    case 5: n = fitted_steps(n, H, true); break;
    case 6: n = fitted_steps(n, W, true); break;
    case 8: n = std::min(fitted_steps(n, W, false), fitted_steps(n, H, false)); break;
    default: break;
  }
  if (n <= 0) return;
  const auto pause = static_cast<DWORD>(duration / n);
  switch (effect) {
    case 1:  // the bottom rows of the picture slide down from the top edge
      grow(H / n, H, pause, [&](int h) { BitBlt(dst, x, y, W, h, src, 0, H - h, SRCCOPY); });
      break;
    case 2:  // the right columns slide in from the left edge
      grow(W / n, W, pause, [&](int w) { BitBlt(dst, x, y, w, H, src, W - w, 0, SRCCOPY); });
      break;
    case 3:
      grow(H / n, H, pause, [&](int h) { BitBlt(dst, x, y + (H - h) / 2, W, h, src, 0, (H - h) / 2, SRCCOPY); });
      break;
    case 4:
      grow(W / n, W, pause, [&](int w) { BitBlt(dst, x + (W - w) / 2, y, w, H, src, (W - w) / 2, 0, SRCCOPY); });
      break;
    case 5: {
      const int band = H / n;
      grow(H / (n * n), band, pause, [&](int g) {
        for (int k = 0; k < n; ++k) BitBlt(dst, x, y + k * band, W, g, src, 0, k * band, SRCCOPY);
      });
      break;
    }
    case 6: {
      const int band = W / n;
      grow(W / (n * n), band, pause, [&](int g) {
        for (int k = 0; k < n; ++k) BitBlt(dst, x + k * band, y, g, H, src, k * band, 0, SRCCOPY);
      });
      break;
    }
    case 7:
      for (int i = 1; i <= n; ++i) {
        BitBlt(dst, x, y, i * W / n, i * H / n, src, 0, 0, SRCCOPY);
        Sleep(pause);
      }
      break;
    case 8:
      for (int w = W / n, h = H / n; h < H; w += W / n, h += H / n) {
        BitBlt(dst, x, y, w, h, src, 0, H - h, SRCCOPY);
        Sleep(pause);
      }
      break;
    case 9:
      grow(H / n, H, pause, [&](int h) { StretchBlt(dst, x, y, W, h, src, 0, 0, W, H, SRCCOPY); });
      break;
    case 10:
      grow(W / n, W, pause, [&](int w) { StretchBlt(dst, x, y, w, H, src, 0, 0, W, H, SRCCOPY); });
      break;
    case 11:
      random_pixels(r, dst, src);
      break;
    case 12:
      cross_fade(r, dst, src, n, duration);
      break;
    default:
      break;
  }
}

}  // namespace

void menu_effect(const RECT& rect, HDC destination, HDC source, int effect, int steps, int duration) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  duration = std::max(duration, 0);
  if (effect == 100) {
    static constexpr int kChoices[13] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 11, 12, 0};
    effect = kChoices[std::rand() % 13];
  }
  if (w > 0 && h > 0 && steps > 0 && effect >= 1 && effect <= 12) {
    run_steps(rect, destination, source, effect, steps, duration);
  }
  BitBlt(destination, rect.left, rect.top, w, h, source, 0, 0, SRCCOPY);
}

}  // namespace vexo::windowbase
