// Device contexts: memory DCs, DCs on window surfaces, origin, clip and the drawing attributes.
#include "platform/gdi/dc.h"

#include <utility>

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/gdi/internal/surface_dc.h"
#include "platform/gdi/region.h"

namespace vexo::gdi {
namespace {

template <class T>
void select_default(DeviceContext::Selected<T>* slot, HGDIOBJ handle) {
  auto object = lookup_as<T>(handle);
  object->selected.fetch_add(1);
  *slot = {handle, std::move(object)};
}

std::shared_ptr<DeviceContext> new_dc(bool memory) {
  auto dc = std::make_shared<DeviceContext>();
  dc->memory = memory;
  if (memory) select_default(&dc->bitmap, default_bitmap_handle());
  select_default(&dc->pen, GetStockObject(BLACK_PEN));
  select_default(&dc->brush, GetStockObject(WHITE_BRUSH));
  select_default(&dc->font, GetStockObject(SYSTEM_FONT));
  return dc;
}

template <class T>
void release(DeviceContext::Selected<T>* slot) {
  if (slot->object) slot->object->selected.fetch_sub(1);
  *slot = {};
}

std::optional<RectList> region_copy(HRGN region) {
  if (!region) return std::nullopt;
  auto r = lookup_as<Region>(region);
  return r ? std::optional<RectList>(r->rects) : std::optional<RectList>(RectList());
}

}  // namespace

HDC create_surface_dc(HBITMAP surface, POINT origin, HRGN visible) {
  auto bitmap = lookup_as<Bitmap>(surface);
  if (!bitmap || bitmap->pixels().bpp != 32) return nullptr;
  auto dc = new_dc(false);
  dc->surface = std::move(bitmap);
  dc->surface_origin = origin;
  dc->visible = region_copy(visible);
  return static_cast<HDC>(insert(dc));
}

bool set_surface_dc_area(HDC hdc, POINT origin, HRGN visible) {
  return with_dc(hdc, false, [&](DeviceContext& dc) {
    if (dc.memory) return false;
    dc.surface_origin = origin;
    dc.visible = region_copy(visible);
    dc.invalidate_drawable();
    return true;
  });
}

}  // namespace vexo::gdi

using vexo::gdi::DeviceContext;
using vexo::gdi::with_dc;

extern "C" {

HDC CreateCompatibleDC(HDC) { return static_cast<HDC>(vexo::gdi::insert(vexo::gdi::new_dc(true))); }

BOOL DeleteDC(HDC hdc) {
  auto removed = vexo::gdi::remove(hdc, [](const vexo::gdi::GdiObject& o) {
    return o.object_type() == OBJ_DC || o.object_type() == OBJ_MEMDC;
  });
  auto dc = std::dynamic_pointer_cast<DeviceContext>(removed);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  vexo::gdi::release(&dc->bitmap);
  vexo::gdi::release(&dc->pen);
  vexo::gdi::release(&dc->brush);
  vexo::gdi::release(&dc->font);
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
  return with_dc(hdc, FALSE, [&](DeviceContext& dc) {
    if (old) *old = dc.viewport;
    dc.viewport = POINT{x, y};
    return TRUE;
  });
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
  return with_dc(hdc, FALSE, [&](DeviceContext& dc) {
    if (!origin) return FALSE;
    *origin = dc.viewport;
    return TRUE;
  });
}

int SelectClipRgn(HDC hdc, HRGN region) {
  return with_dc(hdc, ERROR, [&](DeviceContext& dc) {
    if (region && !vexo::gdi::lookup_as<vexo::gdi::Region>(region)) return ERROR;
    dc.clip = vexo::gdi::region_copy(region);
    dc.invalidate_drawable();
    return dc.drawable().kind();
  });
}

int GetClipBox(HDC hdc, RECT* box) {
  return with_dc(hdc, ERROR, [&](DeviceContext& dc) {
    if (!box) return ERROR;
    const vexo::gdi::RectList& area = dc.drawable();
    if (area.empty()) {
      *box = RECT{0, 0, 0, 0};
      return NULLREGION;
    }
    RECT b = area.bounds();
    const POINT o = dc.device_offset();
    const int dx = o.x + dc.viewport.x, dy = o.y + dc.viewport.y;
    *box = RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
    return area.kind();
  });
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return with_dc(hdc, CLR_INVALID, [&](DeviceContext& dc) { return std::exchange(dc.text_color, color); });
}

COLORREF GetTextColor(HDC hdc) {
  return with_dc(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.text_color; });
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return with_dc(hdc, CLR_INVALID, [&](DeviceContext& dc) { return std::exchange(dc.bk_color, color); });
}

COLORREF GetBkColor(HDC hdc) {
  return with_dc(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.bk_color; });
}

int SetBkMode(HDC hdc, int mode) {
  return with_dc(hdc, 0, [&](DeviceContext& dc) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(dc.bk_mode, mode);
  });
}

int GetBkMode(HDC hdc) {
  return with_dc(hdc, 0, [](DeviceContext& dc) { return dc.bk_mode; });
}

int SetROP2(HDC hdc, int mode) {
  return with_dc(hdc, 0, [&](DeviceContext& dc) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(dc.rop2, mode);
  });
}

int GetROP2(HDC hdc) {
  return with_dc(hdc, 0, [](DeviceContext& dc) { return dc.rop2; });
}

int SetPolyFillMode(HDC hdc, int mode) {
  return with_dc(hdc, 0, [&](DeviceContext& dc) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(dc.fill_mode, mode);
  });
}

int GetPolyFillMode(HDC hdc) {
  return with_dc(hdc, 0, [](DeviceContext& dc) { return dc.fill_mode; });
}

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_3DSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_3DHILIGHT: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return 0;
  }
}

}  // extern "C"
