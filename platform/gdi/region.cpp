// Regions: shapes sampled at pixel centres into band-form rectangle lists, combination,
// queries, and the RGNDATA form.
#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/gdi/internal/shapes.h"

namespace vexo::gdi {
namespace {

using PixelTest = bool (*)(const void* shape, double px, double py);

RECT ordered(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

HRGN insert_region(RectList rects) {
  auto region = std::make_shared<Region>();
  region->rects = std::move(rects);
  HGDIOBJ h = insert(region);
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HRGN>(h);
}

// The run of pixels of row y inside a convex shape, starting from the estimate [x0, x1] and
// corrected with the exact test at pixel centres, so the run is exactly the pixels that pass.
void exact_run(const void* shape, PixelTest inside, int y, double x0, double x1, int left, int right,
               std::vector<Span>* spans) {
  const double py = y + 0.5;
  int a = std::clamp(static_cast<int>(std::floor(x0)), left, right);
  int b = std::clamp(static_cast<int>(std::ceil(x1)), left, right);
  while (a > left && inside(shape, a - 1 + 0.5, py)) --a;
  while (a < right && !inside(shape, a + 0.5, py)) ++a;
  if (b <= a) b = a;
  while (b < right && inside(shape, b + 0.5, py)) ++b;
  while (b > a && !inside(shape, b - 1 + 0.5, py)) --b;
  if (b > a) spans->push_back({a, b});
}

struct RoundRect {
  RECT r;
  double rx;  // corner ellipse radii
  double ry;
};

bool in_round_rect(const void* shape, double px, double py) {
  const auto& s = *static_cast<const RoundRect*>(shape);
  if (px < s.r.left || px > s.r.right || py < s.r.top || py > s.r.bottom) return false;
  if (s.rx <= 0 || s.ry <= 0) return true;
  const double cx = std::clamp(px, s.r.left + s.rx, s.r.right - s.rx);
  const double cy = std::clamp(py, s.r.top + s.ry, s.r.bottom - s.ry);
  const double dx = (px - cx) / s.rx, dy = (py - cy) / s.ry;
  return dx * dx + dy * dy <= 1.0;
}

RectList round_rect_pixels(const RECT& r, double rx, double ry) {
  const RoundRect shape{r, rx, ry};
  return RectList::from_rows(r.top, r.bottom, [&](int y, std::vector<Span>* spans) {
    double inset = 0;  // how far the corner arcs pull the row in from the sides
    const double py = y + 0.5;
    const double cy = std::clamp(py, r.top + ry, r.bottom - ry);
    if (ry > 0 && py != cy) {
      const double d = std::min(1.0, std::abs(py - cy) / ry);
      inset = rx - rx * std::sqrt(1.0 - d * d);
    }
    exact_run(&shape, in_round_rect, y, r.left + inset, r.right - inset, r.left, r.right, spans);
  });
}

// Shapes are sampled row by row; a box beyond this many pixels a side is refused.
constexpr LONG kMaxShapeSide = 1 << 16;

bool shape_size_ok(const RECT& r) {
  return static_cast<int64_t>(r.right) - r.left <= kMaxShapeSide &&
         static_cast<int64_t>(r.bottom) - r.top <= kMaxShapeSide;
}

// The pixels of row `py` inside a polygon by the fill rule, from the crossings of its edges.
void polygon_row(const std::vector<PointF>& pts, int fill_mode, double py, std::vector<Span>* spans) {
  const size_t n = pts.size();
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> xs;
  for (size_t i = 0; i < n; ++i) {
    const PointF& a = pts[i];
    const PointF& b = pts[(i + 1) % n];
    if (a.y == b.y) continue;
    const bool down = b.y > a.y;
    const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
    if (py < y0 || py >= y1) continue;
    const double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
    xs.push_back({x, down ? 1 : -1});
  }
  std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
  int winding = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    winding += xs[k].dir;
    const bool filled = fill_mode == WINDING ? winding != 0 : (k % 2) == 0;
    if (!filled) continue;
    // Pixels whose centre x + 0.5 lies in [xs[k], xs[k + 1]).
    const int a = static_cast<int>(std::ceil(xs[k].x - 0.5));
    const int b = static_cast<int>(std::ceil(xs[k + 1].x - 0.5));
    if (b > a) spans->push_back({a, b});
  }
}

}  // namespace

RectList polygon_pixels(const std::vector<PointF>& points, int fill_mode, int row_min, int row_max) {
  double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
  for (const PointF& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  top = std::max(top, static_cast<double>(row_min));
  bottom = std::min(bottom, static_cast<double>(row_max));
  if (points.size() < 3 || bottom <= top || bottom - top > kMaxShapeSide) return RectList();
  const int first = static_cast<int>(std::floor(top)), last = static_cast<int>(std::ceil(bottom));
  return RectList::from_rows(first, last, [&](int y, std::vector<Span>* spans) {
    polygon_row(points, fill_mode, y + 0.5, spans);
  });
}

RectList ellipse_pixels(const RECT& box) {
  const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  return round_rect_pixels(box, rx, ry);
}

}  // namespace vexo::gdi

using vexo::gdi::Region;
using vexo::gdi::RectList;

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return vexo::gdi::insert_region(RectList(vexo::gdi::ordered(left, top, right, bottom)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
  const RECT r = vexo::gdi::ordered(left, top, right, bottom);
  if (!vexo::gdi::shape_size_ok(r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const double rx = std::min(std::abs(w), static_cast<int>(r.right - r.left)) / 2.0;
  const double ry = std::min(std::abs(h), static_cast<int>(r.bottom - r.top)) / 2.0;
  return vexo::gdi::insert_region(vexo::gdi::round_rect_pixels(r, rx, ry));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  const RECT r = vexo::gdi::ordered(left, top, right, bottom);
  if (!vexo::gdi::shape_size_ok(r)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return vexo::gdi::insert_region(vexo::gdi::ellipse_pixels(r));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
  if (!points || count < 3 || (fill_mode != ALTERNATE && fill_mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<vexo::gdi::PointF> pts;
  for (int i = 0; i < count; ++i) pts.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
  return vexo::gdi::insert_region(vexo::gdi::polygon_pixels(pts, fill_mode));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto d = vexo::gdi::lookup_as<Region>(dst);
  auto ra = vexo::gdi::lookup_as<Region>(a);
  auto rb = mode == RGN_COPY ? ra : vexo::gdi::lookup_as<Region>(b);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  d->rects = mode == RGN_COPY ? ra->rects : RectList::combine(ra->rects, rb->rects, mode);
  return d->rects.kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = vexo::gdi::lookup_as<Region>(region);
  return r && r->rects.contains(x, y) ? TRUE : FALSE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = vexo::gdi::lookup_as<Region>(region);
  if (!r) return ERROR;
  r->rects.offset(dx, dy);
  return r->rects.kind();
}

int GetRgnBox(HRGN region, RECT* box) {
  auto r = vexo::gdi::lookup_as<Region>(region);
  if (!r || !box) return ERROR;
  *box = r->rects.bounds();
  return r->rects.kind();
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
  auto r = vexo::gdi::lookup_as<Region>(region);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::vector<RECT>& rects = r->rects.rects();
  const DWORD rect_bytes = static_cast<DWORD>(rects.size() * sizeof(RECT));
  const DWORD needed = sizeof(RGNDATAHEADER) + rect_bytes;
  if (!data || size < needed) return needed;
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                            rect_bytes, r->rects.bounds()};
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rect_bytes);
  return needed;
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
  if (!data || size < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      data->rdh.dwSize > size || data->rdh.iType != RDH_RECTANGLES ||
      data->rdh.nCount > (size - data->rdh.dwSize) / sizeof(RECT) ||
      (xform && (xform->eM12 != 0 || xform->eM21 != 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data) + data->rdh.dwSize;
  std::vector<RECT> rects(data->rdh.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), bytes, rects.size() * sizeof(RECT));
  if (xform) {
    auto map = [](double v, double scale, double offset) {
      return static_cast<LONG>(std::clamp(std::floor(v * scale + offset + 0.5), -1e9, 1e9));
    };
    for (RECT& r : rects) {
      r = vexo::gdi::ordered(map(r.left, xform->eM11, xform->eDx), map(r.top, xform->eM22, xform->eDy),
                             map(r.right, xform->eM11, xform->eDx), map(r.bottom, xform->eM22, xform->eDy));
    }
  }
  return vexo::gdi::insert_region(RectList::from_rects(rects));
}

}  // extern "C"
