// Monitors and work areas, the display port, and the system parameters read from them.
#include "platform/user/screen.h"

#include <climits>

#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"

namespace vexo {
namespace {

// Monitor handles are the list index + 1 (the list can only grow stale, never dangle).
HMONITOR monitor_handle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

long long distance2(const RECT& r, POINT p) {
  const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// The monitor with the largest share of r (the nearest when none overlaps), by flags.
HMONITOR monitor_for_rect(const RECT& r, DWORD flags) {
  const std::vector<Monitor> list = monitors();
  long long best_area = 0;
  size_t best = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    RECT overlap = user::rect_intersect(r, list[i].rect);
    long long area = static_cast<long long>(user::rect_width(overlap)) * user::rect_height(overlap);
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  if (best < list.size()) return monitor_handle(best);
  if (flags == MONITOR_DEFAULTTOPRIMARY) return monitor_handle(0);
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  long long nearest = LLONG_MAX;
  for (size_t i = 0; i < list.size(); ++i) {
    if (long long d = distance2(list[i].rect, centre); d < nearest) {
      nearest = d;
      best = i;
    }
  }
  return monitor_handle(best);
}

}  // namespace

void set_display_port(DisplayPort* port) {
  {
    user::Globals& g = user::globals();
    std::lock_guard<std::mutex> lock(g.mu);
    g.port = port;
  }
  user::publish_layout();
}

bool set_monitors(const std::vector<Monitor>& list) {
  if (list.empty()) return false;
  for (const Monitor& m : list) {
    if (user::rect_empty(m.rect) || user::rect_empty(m.work)) return false;
  }
  {
    user::Globals& g = user::globals();
    std::lock_guard<std::mutex> lock(g.mu);
    g.monitors = list;
  }
  set_desktop_rect(list.front().rect);
  return true;
}

std::vector<Monitor> monitors() {
  user::Globals& g = user::globals();
  std::lock_guard<std::mutex> lock(g.mu);
  return g.monitors;
}

}  // namespace vexo

extern "C" {

BOOL SystemParametersInfoW(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || param == nullptr) return FALSE;
  *static_cast<RECT*>(param) = vexo::monitors().front().work;
  return TRUE;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  return vexo::monitor_for_rect(RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (rect == nullptr) return nullptr;
  RECT r = *rect;
  if (vexo::user::rect_empty(r)) r = RECT{r.left, r.top, r.left + 1, r.top + 1};
  return vexo::monitor_for_rect(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : vexo::monitor_handle(0);
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  const std::vector<vexo::Monitor> list = vexo::monitors();
  const uintptr_t index = reinterpret_cast<uintptr_t>(monitor);
  if (info == nullptr || info->cbSize < sizeof(MONITORINFO) || index == 0 || index > list.size()) return FALSE;
  info->rcMonitor = list[index - 1].rect;
  info->rcWork = list[index - 1].work;
  info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

}  // extern "C"
