// The module window procedure: builds the module object at WM_CREATE through the registered
// factory and maps the window's messages to its virtual operations.
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/region.h"
#include "platform/user/user.h"
#include "ui/windowbase/modules/internal/memory_dc.h"
#include "ui/windowbase/modules/internal/module_list.h"

namespace vexo::windowbase {
namespace {

// Finds the factory through the window's class name, builds the object and ties it to the window.
// The object is linked and has its handles before GWLP_USERDATA is set, and from that point the
// procedure routes messages to it. OnCreate and OnEnvReset come last, when the fields set here can
// be used.
LRESULT on_create(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WCHAR name[32] = {};
  GetClassNameW(hwnd, name, 32);
  const ModuleClassEntry* entry = find_module_class(name);
  vexoModuleWnd* module = entry && entry->factory ? entry->factory(name) : nullptr;
  // Without an object the window lives on as a plain window.
  if (!module) return DefWindowProcW(hwnd, WM_CREATE, wParam, lParam);
  // Set after the factory returns, so a value chosen in a constructor is overwritten; a module
  // that must outlive its window clears it later, for example in OnCreate.
  module->m_autoDelete = 1;
  link_module(module);
  module->m_hWnd = hwnd;
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  module->m_hParent = create ? create->hwndParent : nullptr;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(module));
  const LRESULT result = DefWindowProcW(hwnd, WM_CREATE, wParam, lParam);
  module->m_shownFlag = IsWindowVisible(hwnd) ? 1 : 0;
  SetTimer(hwnd, vexoModuleWnd::kCycleTimerId, vexoModuleWnd::kCycleMs, nullptr);
  module->OnCreate();
  module->OnEnvReset();
  // The first cycle runs at once.
  PostMessageW(hwnd, WM_TIMER, vexoModuleWnd::kCycleTimerId, 0);
  return result;
}

// The size fields are filled before OnSize so that an override can read them; paint_buffered also
// takes its bitmap size from them.
LRESULT on_size(vexoModuleWnd* module, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = DefWindowProcW(hwnd, WM_SIZE, wParam, lParam);
  GetClientRect(hwnd, &module->m_rcClient);
  module->m_width = module->m_rcClient.right - module->m_rcClient.left;
  module->m_height = module->m_rcClient.bottom - module->m_rcClient.top;
  module->OnSize(module->m_width, module->m_height);
  return result;
}

// Paint mode 1: OnPaint into a memory bitmap of the client size, then onto the window around
// its visible children.
void paint_buffered(vexoModuleWnd* module, HWND hwnd, HDC dc) {
  MemoryDC memory(dc, module->m_width, module->m_height);
  // Nothing is drawn without a bitmap, but on_paint still reaches EndPaint.
  if (!memory.ok()) return;
  SetBkMode(memory.dc(), TRANSPARENT);
  module->OnPaint(memory.dc());
  copy_excluding_children(hwnd, dc, memory.dc(), module->m_width, module->m_height);
}

LRESULT on_paint(vexoModuleWnd* module, HWND hwnd) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run for every paint mode, because they validate the window; without
  // them an undrawn mode would receive WM_PAINT again and again.
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return 1;
  if (module->m_paintMode == vexoModuleWnd::kPaintBuffered) {
    paint_buffered(module, hwnd, dc);
  } else if (module->m_paintMode == vexoModuleWnd::kPaintDirect) {
    module->OnPaint(dc);
  }
  EndPaint(hwnd, &ps);
  return 1;
}

// OnNcDestory runs while the module is still linked and attached. The module is then unlinked and
// the user data cleared before the delete, so neither the list nor a later message can reach a
// freed object. The final call uses the window handle alone.
LRESULT on_nc_destroy(vexoModuleWnd* module, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  module->OnNcDestory();
  unlink_module(module);
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  if (module->m_autoDelete) delete module;
  return DefWindowProcW(hwnd, WM_NCDESTROY, wParam, lParam);
}

// Client points are signed 16-bit values: under capture a point left of or above the window is
// negative.
POINT message_point(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

LRESULT module_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) return on_create(hwnd, wParam, lParam);
  auto* module = reinterpret_cast<vexoModuleWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Covers messages that arrive before WM_CREATE, such as WM_NCCREATE, windows whose factory gave
  // no object, and whatever follows WM_NCDESTROY.
  if (!module) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SIZE:
      return on_size(module, hwnd, wParam, lParam);
    case WM_PAINT:
      return on_paint(module, hwnd);
    case WM_ERASEBKGND:
      // A nonzero mode claims the erase, so the background is not painted separately before
      // OnPaint.
      if (module->m_paintMode != 0) return 1;
      return module->OnMessage(msg, wParam, lParam);
    case WM_SHOWWINDOW: {
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      module->OnShowWindow(static_cast<int>(wParam));
      return result;
    }
    case WM_NCDESTROY:
      return on_nc_destroy(module, hwnd, wParam, lParam);
    case WM_COMMAND:
      return module->OnCommand(wParam, lParam);
    case WM_TIMER:
      if (wParam == vexoModuleWnd::kCycleTimerId) {
        // Raised before OnTimeCycle, so a CanQuery call made there compares against the new tick.
        ++module->m_tickCount;
        module->OnTimeCycle();
      } else {
        module->OnTimer(wParam, lParam);
      }
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
      // The module gets this copy by reference; changing it does not alter the lParam that
      // DefWindowProcW receives.
      POINT pt = message_point(lParam);
      const LRESULT handled = msg == WM_MOUSEMOVE ? module->OnMouseMove(wParam, pt) : module->OnLButtonDown(wParam, pt);
      return handled ? 1 : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    default:
      return module->OnMessage(msg, wParam, lParam);
  }
}

// Copies the source in rectangles that leave out the visible children, so their pixels are not
// overwritten. A child at (10, 20) of size 100 by 50 in a 300 by 200 window leaves four: the strip
// above, the pieces left and right of it, and the strip below.
void copy_excluding_children(HWND hwnd, HDC destination, HDC source, int width, int height) {
  HRGN region = CreateRectRgn(0, 0, width, height);
  if (!region) return;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Tests the child's own style bit, which stays set while a parent is hidden, unlike
    // IsWindowVisible.
    if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(child, &r);
    POINT corner{r.left, r.top};
    // Window rectangles are in screen coordinates, whereas the region and both DCs use client
    // ones.
    ScreenToClient(hwnd, &corner);
    HRGN covered = CreateRectRgn(corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top));
    if (!covered) continue;
    CombineRgn(region, region, covered, RGN_DIFF);
    DeleteObject(covered);
  }
  // The first call asks for the size in bytes and the second fills the buffer. The size is checked
  // against the header before rdh is read, so a failed query copies nothing.
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (size >= sizeof(RGNDATAHEADER) && GetRegionData(region, size, data) == size) {
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
      const RECT& r = rects[i];
      BitBlt(destination, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
    }
  }
  DeleteObject(region);
}

}  // namespace vexo::windowbase
