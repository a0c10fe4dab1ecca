#include "ui/guibase/core/menu_placement.h"

#include <algorithm>
#include <cstdint>

#include "ui/guibase/core/internal/clamp.h"

namespace {

// One axis of a rectangle, [lo, hi).
struct Span {
  int64_t lo, hi;
};

bool overlaps(Span a, Span b) { return a.lo < b.hi && b.lo < a.hi; }

// Step 1 on one axis: the window's near edge for the anchor `at`, its length `len`, the
// monitor's span `m`.
int64_t keep_on_monitor(int64_t at, int64_t len, Span m, bool push) {
  int64_t pos = at;
  if (pos + len > m.hi) {
    if (push) {
      pos = m.hi - len;
    } else {
      pos = at - len;
      if (pos < m.lo || at >= m.hi) pos = m.hi - len;
    }
  }
  if (pos < m.lo) {
    if (push) {
      pos = m.lo;
    } else {
      pos += len;
      if (pos >= m.hi || pos < m.lo) pos = m.lo;
    }
  }
  return pos;
}

struct Candidate {
  bool horizontal;  // moves x (else y)
  int64_t pos;
  bool fits;
};

}  // namespace

POINT PlacePopupMenu(int x, int y, int w, int h, const RECT& monitor, const RECT* exclusion, UINT flags) {
  const Span mx{monitor.left, monitor.right};
  const Span my{monitor.top, monitor.bottom};
  int64_t px = keep_on_monitor(x, w, mx, (flags & DU_MENU_PUSH_HORZ) != 0);
  int64_t py = keep_on_monitor(y, h, my, (flags & DU_MENU_PUSH_VERT) != 0);

  // The exclusion cut to the monitor; without one an empty rectangle at the anchor, which
  // nothing meets.
  Span ex{x, x};
  Span ey{y, y};
  if (exclusion != nullptr) {
    ex = {std::max<int64_t>(exclusion->left, mx.lo), std::min<int64_t>(exclusion->right, mx.hi)};
    ey = {std::max<int64_t>(exclusion->top, my.lo), std::min<int64_t>(exclusion->bottom, my.hi)};
    if (ex.lo >= ex.hi || ey.lo >= ey.hi) ex = ey = {0, 0};
  }
  const auto meets = [&](int64_t cx, int64_t cy) {
    return overlaps({cx, cx + w}, ex) && overlaps({cy, cy + h}, ey);
  };
  if (meets(px, py)) {
    const Candidate right{true, ex.hi, ex.hi + w <= mx.hi};
    const Candidate left{true, ex.lo - w, ex.lo - w >= mx.lo};
    const Candidate below{false, ey.hi, ey.hi + h <= my.hi};
    const Candidate above{false, ey.lo - h, ey.lo - h >= my.lo};
    const bool left_first = (flags & DU_MENU_LEFT_FIRST) != 0;
    const bool above_first = (flags & DU_MENU_ABOVE_FIRST) != 0;
    const Candidate horz[2] = {left_first ? left : right, left_first ? right : left};
    const Candidate vert[2] = {above_first ? above : below, above_first ? below : above};
    const bool vert_first = (flags & DU_MENU_VERT_FIRST) != 0;
    const Candidate order[4] = {vert_first ? vert[0] : horz[0], vert_first ? vert[1] : horz[1],
                                vert_first ? horz[0] : vert[0], vert_first ? horz[1] : vert[1]};
    for (const Candidate& c : order) {
      const int64_t cx = c.horizontal ? c.pos : px;
      const int64_t cy = c.horizontal ? py : c.pos;
      if (c.fits && !meets(cx, cy)) {
        px = cx;
        py = cy;
        break;
      }
    }
  }
  return POINT{vexo::guibase::clamp_to_int(px), vexo::guibase::clamp_to_int(py)};
}
