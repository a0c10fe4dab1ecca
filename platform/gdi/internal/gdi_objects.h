// The GDI objects behind the handles of dc.h and their table (internal to libvexoplatform; the
// window layer uses it for its DCs on window surfaces, see surface_dc.h).
//
// Handle value (32 bits, stored in a pointer):
//
//   31 ... 28 27 ........ 16 15 ........... 0
//  | 0 0 0 1 |  generation   |   slot index   |
//
// Slot 0 is never used. Objects are owned by shared_ptr: the table holds one reference, a DC
// holds what is selected into it, and a lookup hands the caller another, so an object deleted
// by one thread stays alive for a call that is using it on another.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/internal/rect_list.h"

namespace vexo::gdi {

constexpr uint32_t kGdiHandleTag = 0x10000000u;
constexpr int kMaxBitmapSide = 16384;
constexpr size_t kMaxBitmapBytes = size_t{256} << 20;

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  // OBJ_* of GetObjectType; 0 for icons and cursors.
  virtual DWORD object_type() const = 0;

  bool stock = false;           // set once before the object is shared; never deleted
  std::atomic<int> selected{0}; // how many DCs hold it selected
};

// A view of a bitmap's pixels. Row y of the picture starts at row(y), whatever the memory order.
struct PixelBuffer {
  uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int bpp = 32;          // 1, 24 or 32
  ptrdiff_t stride = 0;  // bytes from one memory row to the next
  bool bottom_up = false;

  uint8_t* row(int y) const { return bits + (bottom_up ? height - 1 - y : y) * stride; }
};

class Bitmap : public GdiObject {
 public:
  // A zeroed bitmap; nullptr for a depth other than 1, 24 or 32, a side not in 1..16384 or more
  // than kMaxBitmapBytes of pixels. Rows are padded to 4 bytes (2 for 1 bit, as CreateBitmap
  // takes them).
  static std::shared_ptr<Bitmap> create(int width, int height, int bpp, bool bottom_up);
  ~Bitmap() override;

  DWORD object_type() const override { return OBJ_BITMAP; }
  const PixelBuffer& pixels() const { return pixels_; }

 private:
  Bitmap() = default;
  PixelBuffer pixels_;
};

struct Pen : GdiObject {
  DWORD object_type() const override { return OBJ_PEN; }
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

// A brush's repeating picture: 32-bit pixel values, or for a 1-bit bitmap 0 and 1 (which show
// the DC's text and background colours).
struct Pattern {
  int width = 0;
  int height = 0;
  bool mono = false;
  std::vector<uint32_t> pixels;
};

struct Brush : GdiObject {
  DWORD object_type() const override { return OBJ_BRUSH; }
  UINT style = BS_SOLID;
  COLORREF color = 0;
  std::shared_ptr<const Pattern> pattern;  // BS_PATTERN
};

struct Font : GdiObject {
  DWORD object_type() const override { return OBJ_FONT; }
  LOGFONTW logfont{};
};

struct Region : GdiObject {
  DWORD object_type() const override { return OBJ_REGION; }
  RectList rects;
};

// An icon or cursor: premultiplied picture and mask of one size.
struct Icon : GdiObject {
  DWORD object_type() const override { return 0; }
  bool is_icon = true;
  int width = 0;
  int height = 0;
  POINT hotspot{};
  std::vector<uint32_t> color;  // width * height premultiplied pixels, rows top-down
  std::vector<uint8_t> mask;    // width * height, 1 = transparent
  int system_id = 0;            // IDC_* number of a system cursor, else 0
};

// A drawing surface: a memory DC (its selected bitmap) or a DC on a window's surface bitmap.
class DeviceContext : public GdiObject {
 public:
  DWORD object_type() const override { return memory ? OBJ_MEMDC : OBJ_DC; }

  // An object and the handle it was selected by (SelectObject returns handles).
  template <class T>
  struct Selected {
    HGDIOBJ handle = nullptr;
    std::shared_ptr<T> object;
  };

  bool memory = true;
  Selected<Bitmap> bitmap;  // memory DC: the selected bitmap
  Selected<Pen> pen;
  Selected<Brush> brush;
  Selected<Font> font;

  // DC on a surface: the surface, where device (0, 0) lies on it, and the part of it the
  // window may draw on (surface coordinates; none = all).
  std::shared_ptr<Bitmap> surface;
  POINT surface_origin{};
  std::optional<RectList> visible;

  std::optional<RectList> clip;  // SelectClipRgn, device coordinates
  POINT viewport{};
  POINT position{};
  COLORREF text_color = 0;
  COLORREF bk_color = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int fill_mode = ALTERNATE;

  // The bitmap drawing lands on.
  const std::shared_ptr<Bitmap>& target() const { return memory ? bitmap.object : surface; }
  // Device -> bitmap coordinates.
  POINT device_offset() const { return memory ? POINT{0, 0} : surface_origin; }
  // The pixels drawing may touch, in bitmap coordinates: the bitmap ∩ visible ∩ clip.
  const RectList& drawable();
  // Call after changing the bitmap, the surface, the origin, visible or clip.
  void invalidate_drawable() { drawable_valid_ = false; }

 private:
  RectList drawable_;
  bool drawable_valid_ = false;
};

// --- The handle table --------------------------------------------------------------------------

// Adds an object; its handle, or nullptr when the table is full.
HGDIOBJ insert(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> lookup(HGDIOBJ h);
template <class T>
std::shared_ptr<T> lookup_as(HGDIOBJ h) {
  return std::dynamic_pointer_cast<T>(lookup(h));
}
// Frees the handle when `may_remove` accepts the object; returns it, or nullptr.
std::shared_ptr<GdiObject> remove(HGDIOBJ h, bool (*may_remove)(const GdiObject&));

// Runs fn on the DC of a handle and returns its result, or `bad` (last error
// ERROR_INVALID_HANDLE) for a handle that is not a live DC.
template <class R, class Fn>
R with_dc(HDC hdc, R bad, Fn fn) {
  auto dc = std::dynamic_pointer_cast<DeviceContext>(lookup(hdc));
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return bad;
  }
  return fn(*dc);
}

// The default objects of a new DC (stock, shared, never deleted).
HGDIOBJ default_bitmap_handle();

template <class H>
H handle_cast(HGDIOBJ h) {
  return static_cast<H>(h);
}

// The 32-bit pixel value of a COLORREF (alpha byte 0).
inline uint32_t pixel_of(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF colorref_of(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

}  // namespace vexo::gdi
