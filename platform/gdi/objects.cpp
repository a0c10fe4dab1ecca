// The GDI handle table, stock objects, and the functions common to every GDI object: type,
// deletion, selection into a DC, description.
#include <cstdlib>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/internal/gdi_objects.h"
#include "platform/kernel/internal/generation_table.h"

namespace vexo::gdi {
namespace {

GenerationTable<GdiObject>& table() {
  // Threads may still delete objects while the process exits, so the table is never destroyed.
  static auto* t = new GenerationTable<GdiObject>({kGdiHandleTag, 0xF0000000u, 16, 0xFFFu});
  return *t;
}

HGDIOBJ insert_stock(std::shared_ptr<GdiObject> object) {
  object->stock = true;
  return insert(std::move(object));
}

HGDIOBJ stock_brush(UINT style, COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->style = style;
  b->color = color;
  return insert_stock(b);
}

HGDIOBJ stock_pen(int style, COLORREF color) {
  auto p = std::make_shared<Pen>();
  p->style = style;
  p->color = color;
  return insert_stock(p);
}

HGDIOBJ stock_font(LONG height, const char16_t* face) {
  auto f = std::make_shared<Font>();
  f->logfont.lfHeight = height;
  f->logfont.lfWeight = FW_NORMAL;
  f->logfont.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view name(face);
  std::memcpy(f->logfont.lfFaceName, name.data(), name.size() * sizeof(char16_t));
  return insert_stock(f);
}

struct StockObjects {
  HGDIOBJ by_index[DEFAULT_GUI_FONT + 1] = {};
  HGDIOBJ default_bitmap = nullptr;
};

StockObjects* make_stock() {
  auto* s = new StockObjects;
  s->by_index[WHITE_BRUSH] = stock_brush(BS_SOLID, RGB(255, 255, 255));
  s->by_index[LTGRAY_BRUSH] = stock_brush(BS_SOLID, RGB(192, 192, 192));
  s->by_index[GRAY_BRUSH] = stock_brush(BS_SOLID, RGB(128, 128, 128));
  s->by_index[DKGRAY_BRUSH] = stock_brush(BS_SOLID, RGB(64, 64, 64));
  s->by_index[BLACK_BRUSH] = stock_brush(BS_SOLID, RGB(0, 0, 0));
  s->by_index[NULL_BRUSH] = stock_brush(BS_NULL, 0);
  s->by_index[WHITE_PEN] = stock_pen(PS_SOLID, RGB(255, 255, 255));
  s->by_index[BLACK_PEN] = stock_pen(PS_SOLID, RGB(0, 0, 0));
  s->by_index[NULL_PEN] = stock_pen(PS_NULL, 0);
  s->by_index[SYSTEM_FONT] = stock_font(16, u"System");
  s->by_index[DEFAULT_GUI_FONT] = stock_font(-12, u"MS Shell Dlg");
  s->default_bitmap = insert_stock(Bitmap::create(1, 1, 1, false));
  return s;
}

const StockObjects& stock() {
  // Stock objects live until the process ends (never destroyed at exit).
  static const StockObjects* s = make_stock();
  return *s;
}

size_t row_bytes(int width, int bpp) {
  if (bpp == 1) return ((static_cast<size_t>(width) + 15) / 16) * 2;
  return (static_cast<size_t>(width) * bpp / 8 + 3) & ~size_t{3};
}

// Swaps the selected object of one kind; the counts follow.
template <class T>
HGDIOBJ swap_selected(DeviceContext::Selected<T>* slot, HGDIOBJ handle, std::shared_ptr<T> object) {
  object->selected.fetch_add(1);
  HGDIOBJ old = slot->handle;
  if (slot->object) slot->object->selected.fetch_sub(1);
  slot->handle = handle;
  slot->object = std::move(object);
  return old;
}

HGDIOBJ select_bitmap(DeviceContext& dc, HGDIOBJ handle, std::shared_ptr<Bitmap> bitmap) {
  if (!dc.memory) return nullptr;
  if (dc.bitmap.object == bitmap) return handle;
  if (bitmap->stock) {
    bitmap->selected.fetch_add(1);
  } else {
    int free_count = 0;
    if (!bitmap->selected.compare_exchange_strong(free_count, 1)) return nullptr;  // in another DC
  }
  HGDIOBJ old = dc.bitmap.handle;
  if (dc.bitmap.object) dc.bitmap.object->selected.fetch_sub(1);
  dc.bitmap = {handle, std::move(bitmap)};
  dc.invalidate_drawable();
  return old;
}

void fill_bitmap_record(const Bitmap& b, BITMAP* bm) {
  const PixelBuffer& p = b.pixels();
  *bm = BITMAP{0, p.width, p.height, static_cast<LONG>(p.stride), 1, static_cast<WORD>(p.bpp), p.bits};
}

int describe_bitmap(const Bitmap& b, int size, void* buffer) {
  if (!buffer) return sizeof(DIBSECTION);
  if (size >= static_cast<int>(sizeof(DIBSECTION))) {
    DIBSECTION ds{};
    fill_bitmap_record(b, &ds.dsBm);
    const PixelBuffer& p = b.pixels();
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = p.width;
    ds.dsBmih.biHeight = p.bottom_up ? p.height : -p.height;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = static_cast<WORD>(p.bpp);
    ds.dsBmih.biCompression = BI_RGB;
    ds.dsBmih.biSizeImage = static_cast<DWORD>(p.stride * p.height);
    std::memcpy(buffer, &ds, sizeof ds);
    return sizeof ds;
  }
  if (size >= static_cast<int>(sizeof(BITMAP))) {
    BITMAP bm;
    fill_bitmap_record(b, &bm);
    std::memcpy(buffer, &bm, sizeof bm);
    return sizeof bm;
  }
  return 0;
}

template <class Record>
int copy_record(const Record& record, int size, void* buffer) {
  if (!buffer) return sizeof(Record);
  if (size < static_cast<int>(sizeof(Record))) return 0;
  std::memcpy(buffer, &record, sizeof(Record));
  return sizeof(Record);
}

}  // namespace

HGDIOBJ insert(std::shared_ptr<GdiObject> object) { return table().insert(std::move(object)); }

std::shared_ptr<GdiObject> lookup(HGDIOBJ h) { return table().lookup(h); }

std::shared_ptr<GdiObject> remove(HGDIOBJ h, bool (*may_remove)(const GdiObject&)) {
  return table().remove(h, may_remove);
}

HGDIOBJ default_bitmap_handle() { return stock().default_bitmap; }

std::shared_ptr<Bitmap> Bitmap::create(int width, int height, int bpp, bool bottom_up) {
  if (bpp != 1 && bpp != 24 && bpp != 32) return nullptr;
  if (width < 1 || height < 1 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
  const size_t stride = row_bytes(width, bpp);
  if (stride * static_cast<size_t>(height) > kMaxBitmapBytes) return nullptr;
  void* bits = std::calloc(static_cast<size_t>(height), stride);
  if (!bits) return nullptr;
  std::shared_ptr<Bitmap> b(new Bitmap);
  b->pixels_ = PixelBuffer{static_cast<uint8_t*>(bits), width, height, bpp, static_cast<ptrdiff_t>(stride), bottom_up};
  return b;
}

Bitmap::~Bitmap() { std::free(pixels_.bits); }

const RectList& DeviceContext::drawable() {
  if (drawable_valid_) return drawable_;
  const std::shared_ptr<Bitmap>& b = target();
  RectList area = b ? RectList(RECT{0, 0, b->pixels().width, b->pixels().height}) : RectList();
  if (!memory && visible) area = RectList::combine(area, *visible, 1 /* RGN_AND */);
  if (clip) {
    RectList c = *clip;
    const POINT o = device_offset();
    c.offset(o.x, o.y);
    area = RectList::combine(area, c, 1 /* RGN_AND */);
  }
  drawable_ = std::move(area);
  drawable_valid_ = true;
  return drawable_;
}

}  // namespace vexo::gdi

using vexo::gdi::Bitmap;
using vexo::gdi::Brush;
using vexo::gdi::DeviceContext;
using vexo::gdi::Font;
using vexo::gdi::GdiObject;
using vexo::gdi::Pen;

extern "C" {

DWORD GetObjectType(HGDIOBJ object) {
  auto o = vexo::gdi::lookup(object);
  return o ? o->object_type() : 0;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto o = vexo::gdi::lookup(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  const DWORD type = o->object_type();
  if (type == 0 || type == OBJ_DC || type == OBJ_MEMDC) return FALSE;  // DestroyIcon, DeleteDC
  auto removed = vexo::gdi::remove(object, [](const GdiObject& g) { return g.selected.load() == 0; });
  return removed ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = vexo::gdi::lookup_as<DeviceContext>(hdc);
  auto o = vexo::gdi::lookup(object);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (o->object_type()) {
    case OBJ_PEN:
      return vexo::gdi::swap_selected(&dc->pen, object, std::static_pointer_cast<Pen>(o));
    case OBJ_BRUSH:
      return vexo::gdi::swap_selected(&dc->brush, object, std::static_pointer_cast<Brush>(o));
    case OBJ_FONT:
      return vexo::gdi::swap_selected(&dc->font, object, std::static_pointer_cast<Font>(o));
    case OBJ_BITMAP:
      return vexo::gdi::select_bitmap(*dc, object, std::static_pointer_cast<Bitmap>(o));
    case OBJ_REGION: {
      const int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default:
      return nullptr;
  }
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  auto o = vexo::gdi::lookup(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->object_type()) {
    case OBJ_BITMAP:
      return vexo::gdi::describe_bitmap(static_cast<const Bitmap&>(*o), size, buffer);
    case OBJ_PEN: {
      const auto& p = static_cast<const Pen&>(*o);
      return vexo::gdi::copy_record(LOGPEN{static_cast<UINT>(p.style), {p.width, 0}, p.color}, size, buffer);
    }
    case OBJ_BRUSH: {
      const auto& b = static_cast<const Brush&>(*o);
      return vexo::gdi::copy_record(
          LOGBRUSH{b.style, b.color, reinterpret_cast<ULONG_PTR>(b.pattern.get())}, size, buffer);
    }
    case OBJ_FONT:
      return vexo::gdi::copy_record(static_cast<const Font&>(*o).logfont, size, buffer);
    default:
      return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  auto dc = vexo::gdi::lookup_as<DeviceContext>(hdc);
  if (!dc) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->pen.handle;
    case OBJ_BRUSH: return dc->brush.handle;
    case OBJ_FONT: return dc->font.handle;
    case OBJ_BITMAP: return dc->memory ? dc->bitmap.handle : vexo::gdi::default_bitmap_handle();
    default: return nullptr;
  }
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return vexo::gdi::stock().by_index[index];
}

}  // extern "C"
