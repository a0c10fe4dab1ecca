// Small rectangle helpers of the window manager (internal). Rectangles exclude their right and
// bottom edges; an empty one has no area.
#pragma once

#include <algorithm>

#include "platform/types.h"

namespace vexo::user {

// Works on rectangles as plain values and keeps no state. The test here decides what counts as
// empty, inverted edges included, and rect_intersect and rect_union build on it.
inline bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline bool rect_contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

inline RECT rect_offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

inline RECT rect_intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give inverted edges (0 to 10 with 20 to 30 gives 20 to 10), which
  // become all zeros.
  return rect_empty(r) ? RECT{0, 0, 0, 0} : r;
}

inline RECT rect_union(const RECT& a, const RECT& b) {
  // An empty operand is left out, so its corners cannot stretch the result.
  if (rect_empty(a)) return b;
  if (rect_empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

inline bool rect_equal(const RECT& a, const RECT& b) {
  // Compares edges, so two empty rectangles at different places are not equal.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline LONG rect_width(const RECT& r) { return r.right - r.left; }
inline LONG rect_height(const RECT& r) { return r.bottom - r.top; }

}  // namespace vexo::user
