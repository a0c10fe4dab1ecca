#include "ui/guibase/core/du_geometry.h"

#include <cstdint>

#include "ui/guibase/core/internal/clamp.h"

using vexo::guibase::clamp_to_int;

POINT duRect::Center() const {
  return POINT{clamp_to_int((int64_t{left} + right) / 2), clamp_to_int((int64_t{top} + bottom) / 2)};
}

bool duRect::PtInRect(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }

void duRect::Inflate(int a, int b, int c, int d) {
  left = clamp_to_int(int64_t{left} - a);
  top = clamp_to_int(int64_t{top} - b);
  right = clamp_to_int(int64_t{right} + c);
  bottom = clamp_to_int(int64_t{bottom} + d);
}

void duRect::Offset(int dx, int dy) {
  left = clamp_to_int(int64_t{left} + dx);
  top = clamp_to_int(int64_t{top} + dy);
  right = clamp_to_int(int64_t{right} + dx);
  bottom = clamp_to_int(int64_t{bottom} + dy);
}

namespace {

// One axis of the layout: `pos` and `margin` are (left, right) or (top, bottom), `near` and `far`
// the reference's edges on that axis.
void place_axis(int pos, int margin, int rule, int size, LONG near, LONG far, LONG* out_near,
                LONG* out_far) {
  const int64_t extent = int64_t{far} - near;
  int64_t start = 0;
  int64_t end = 0;
  switch (rule) {
    case 0:
    case 1: {
      const int64_t length = rule == 0 ? int64_t{size} : extent * size / 100;
      if (pos == DU_CENTER) {
        start = near + (extent - length) / 2;
      } else if (pos < 0) {
        start = int64_t{far} + pos;
      } else {
        start = int64_t{near} + pos;
      }
      end = start + length;
      break;
    }
    case 2:
      if (pos == DU_CENTER) {
        start = int64_t{near} + margin;
      } else if (pos < 0) {
        start = int64_t{far} + pos;
      } else {
        start = int64_t{near} + pos;
      }
      end = margin < 0 ? int64_t{near} - margin : int64_t{far} - margin;
      break;
    case 3:
      start = int64_t{near} + pos;
      end = start + size;
      break;
    default:
      return;
  }
  *out_near = clamp_to_int(start);
  *out_far = clamp_to_int(end);
}

}  // namespace

void CalcAnchorRect(int l, int t, int r, int b, int ha, int va, int w, int h, const RECT* ref,
                    RECT* out) {
  if (ref == nullptr || out == nullptr) return;
  place_axis(l, r, ha, w, ref->left, ref->right, &out->left, &out->right);
  place_axis(t, b, va, h, ref->top, ref->bottom, &out->top, &out->bottom);
}
