// Sets of pixels as lists of rectangles (internal to the GDI area): the pixels of regions and
// of clips. A RectList is kept in band form:
//
//   band: the rectangles with one top and bottom, sorted by left, none touching another;
//   bands sorted by top and never overlapping; two touching bands never hold the same columns
//   (they are joined into one).
//
// So two lists of the same pixels are equal element by element, and the rectangles are
// disjoint and sorted as GetRegionData reports them. Pure values, no locks.
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"

namespace vexo::gdi {

struct Span {
  int x0;  // first column
  int x1;  // one past the last column
  bool operator==(const Span&) const = default;
};

class RectList {
 public:
  RectList() = default;
  // The rectangle's pixels (empty when it has no area).
  explicit RectList(const RECT& r);

  const std::vector<RECT>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  // The bounding box; all zero when empty.
  RECT bounds() const;
  // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
  int kind() const;
  bool contains(int x, int y) const;
  void offset(int dx, int dy);

  // a mode b for RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a less b).
  static RectList combine(const RectList& a, const RectList& b, int mode);
  // The pixels of rows top .. bottom - 1 whose spans `row_spans(y, &spans)` gives (any order,
  // may overlap).
  static RectList from_rows(int top, int bottom, const std::function<void(int, std::vector<Span>*)>& row_spans);
  // Rectangles in any order and overlapping: their union.
  static RectList from_rects(const std::vector<RECT>& rects);

  bool operator==(const RectList&) const;

 private:
  std::vector<RECT> rects_;
};

}  // namespace vexo::gdi
