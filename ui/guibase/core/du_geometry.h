// Rectangles, points and the anchor layout of the skin engine: where an element lies inside its
// parent, from its left, top, right, bottom, anchors and sizes.
//
// Rectangles exclude their right and bottom edges. Skin integers are outside input: the layout
// computes in 64 bits and clamps each result to int32, so no sum overflows.
#pragma once

#include "platform/types.h"

// A left or top of this value means "center" (the skin writes "center", or -9999 for items).
inline constexpr int32_t DU_CENTER = 0x0FFFFFFF;

// A rectangle with the right and bottom edges excluded. Constructing without values leaves the
// fields unset. Layout-compatible with RECT, so it passes wherever a RECT* is taken.
struct duRect : RECT {
  duRect() {}  // fields unset
  duRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  explicit duRect(const RECT& r) : RECT(r) {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // ((left + right) / 2, (top + bottom) / 2), integer division.
  POINT Center() const;
  // left <= x < right and top <= y < bottom.
  bool PtInRect(int x, int y) const;
  // Subtracts a from left and b from top, adds c to right and d to bottom.
  void Inflate(int a, int b, int c, int d);
  // Adds (dx, dy) to both corners.
  void Offset(int dx, int dy);
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

// A point in client coordinates. From a packed mouse position (a message's second parameter):
// the signed low word and the signed high word.
struct duPoint : POINT {
  duPoint() : POINT{0, 0} {}
  duPoint(LONG px, LONG py) : POINT{px, py} {}
  explicit duPoint(LPARAM packed)
      : POINT{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>((packed >> 16) & 0xFFFF)} {}
};

// Places `out` inside `ref` by the layout attributes: its left and right by the horizontal rule
// `ha`, its top and bottom by the vertical rule `va`:
//   0 fixed size: position l from the left edge (l < 0: from the right edge; DU_CENTER: centred),
//     width w;
//   1 percentage: as 0 with the width refW * w / 100;
//   2 stretch: left edge at l (DU_CENTER: at r; l < 0: from the right edge), right edge r inside
//     the reference's right edge (r < 0: -r from its left edge);
//   3 plain offset: left at ref.left + l (no centring), width w;
//   other: that axis of `out` is left unchanged.
// Division truncates toward zero. A null ref or out does nothing.
void CalcAnchorRect(int l, int t, int r, int b, int ha, int va, int w, int h,
                                const RECT* ref, RECT* out);

