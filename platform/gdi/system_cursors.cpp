// The shared system cursors (IDC_*) and application icon: 32 x 32 pictures of our own, white
// shapes with a black outline, made once and never destroyed.
#include <cmath>
#include <map>
#include <mutex>

#include "platform/gdi/internal/icons.h"
#include "platform/gdi/internal/shapes.h"

namespace vexo::gdi {
namespace {

constexpr int kSide = 32;

struct CursorShape {
  int id;
  std::vector<PointF> outline;
  POINT hotspot;
};

std::vector<PointF> turned(const std::vector<PointF>& pts, PointF centre, double degrees) {
  const double a = degrees * std::acos(-1.0) / 180, c = std::cos(a), s = std::sin(a);
  std::vector<PointF> out;
  for (const PointF& p : pts) {
    const double x = p.x - centre.x, y = p.y - centre.y;
    out.push_back({centre.x + x * c - y * s, centre.y + x * s + y * c});
  }
  return out;
}

std::vector<CursorShape> shapes() {
  const std::vector<PointF> we = {{1, 11}, {6, 6}, {6, 9}, {17, 9}, {17, 6}, {22, 11}, {17, 16}, {17, 13}, {6, 13}, {6, 16}};
  const PointF centre{11.5, 11.5};
  return {
      {32512, {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}}, {0, 0}},                        // arrow
      {32513, {{0, 0}, {9, 0}, {9, 2}, {5, 2}, {5, 14}, {9, 14}, {9, 16}, {0, 16}, {0, 14}, {4, 14}, {4, 2}, {0, 2}},
       {4, 8}},                                                                                                   // I-beam
      {32649, {{5, 0}, {8, 0}, {8, 8}, {15, 9}, {15, 18}, {12, 22}, {5, 22}, {1, 14}, {2, 12}, {5, 14}}, {6, 0}},  // hand
      {32644, we, {11, 11}},                                                                                      // size WE
      {32645, turned(we, centre, 90), {11, 11}},                                                                  // size NS
      {32642, turned(we, centre, 45), {11, 11}},                                                                  // size NWSE
      {32643, turned(we, centre, -45), {11, 11}},                                                                 // size NESW
  };
}

// A white shape with a black outline: the pixels of the polygon, those with a neighbour outside
// it black.
Image picture_of(const std::vector<PointF>& outline) {
  const RectList inside = polygon_pixels(outline, WINDING);
  std::vector<bool> in(kSide * kSide, false);
  for (const RECT& r : inside.rects()) {
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kSide); ++y) {
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kSide); ++x) in[y * kSide + x] = true;
    }
  }
  auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSide && y < kSide && in[y * kSide + x]; };
  Image image;
  image.width = kSide;
  image.height = kSide;
  image.frames.assign(1, ImageFrame{});
  std::vector<uint8_t>& px = image.frames[0].pixels;
  px.assign(kSide * kSide * 4, 0);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (!at(x, y)) continue;
      const bool edge = !at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1);
      const uint8_t v = edge ? 0 : 255;
      uint8_t* p = &px[(y * kSide + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return image;
}

HICON insert_shared(std::shared_ptr<Icon> icon) {
  icon->stock = true;
  return static_cast<HICON>(insert(std::move(icon)));
}

}  // namespace

HCURSOR system_cursor(int id) {
  static const std::map<int, HCURSOR>* cursors = [] {
    auto* m = new std::map<int, HCURSOR>;
    for (const CursorShape& s : shapes()) {
      auto icon = make_icon(picture_of(s.outline), nullptr, kSide, kSide, false, s.hotspot);
      icon->system_id = s.id;
      (*m)[s.id] = insert_shared(icon);
    }
    return m;
  }();
  auto it = cursors->find(id);
  return it == cursors->end() ? nullptr : it->second;
}

HICON application_icon() {
  static const HICON icon = insert_shared(make_icon(
      picture_of({{2, 4}, {29, 4}, {29, 27}, {2, 27}}), nullptr, kSide, kSide, true, POINT{kSide / 2, kSide / 2}));
  return icon;
}

}  // namespace vexo::gdi
