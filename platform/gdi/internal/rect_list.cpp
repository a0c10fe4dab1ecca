// Band-form rectangle lists: construction, set operations by a sweep over the bands.
#include "platform/gdi/internal/rect_list.h"

#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"

namespace vexo::gdi {
namespace {

struct Band {
  int top;
  int bottom;
  std::vector<Span> spans;
};

std::vector<Band> to_bands(const std::vector<RECT>& rects) {
  std::vector<Band> bands;
  for (const RECT& r : rects) {
    if (bands.empty() || bands.back().top != r.top) bands.push_back({r.top, r.bottom, {}});
    bands.back().spans.push_back({r.left, r.right});
  }
  return bands;
}

// Sorts spans and joins the ones that overlap or touch.
void normalize(std::vector<Span>* spans) {
  std::sort(spans->begin(), spans->end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
  std::vector<Span> out;
  for (const Span& s : *spans) {
    if (s.x1 <= s.x0) continue;
    if (!out.empty() && s.x0 <= out.back().x1) {
      out.back().x1 = std::max(out.back().x1, s.x1);
    } else {
      out.push_back(s);
    }
  }
  spans->swap(out);
}

bool keep(int mode, bool in_a, bool in_b) {
  switch (mode) {
    case RGN_AND: return in_a && in_b;
    case RGN_OR: return in_a || in_b;
    case RGN_XOR: return in_a != in_b;
    case RGN_DIFF: return in_a && !in_b;
    default: return in_a;
  }
}

// Combines two normalised span lists.
std::vector<Span> combine_spans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  std::vector<int> xs;
  xs.reserve(2 * (a.size() + b.size()));
  for (const Span& s : a) xs.insert(xs.end(), {s.x0, s.x1});
  for (const Span& s : b) xs.insert(xs.end(), {s.x0, s.x1});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<Span> out;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    const int x0 = xs[k], x1 = xs[k + 1];
    while (ia < a.size() && a[ia].x1 <= x0) ++ia;
    while (ib < b.size() && b[ib].x1 <= x0) ++ib;
    const bool in_a = ia < a.size() && a[ia].x0 <= x0;
    const bool in_b = ib < b.size() && b[ib].x0 <= x0;
    if (!keep(mode, in_a, in_b)) continue;
    if (!out.empty() && out.back().x1 == x0) {
      out.back().x1 = x1;
    } else {
      out.push_back({x0, x1});
    }
  }
  return out;
}

// Appends bands top to bottom, joining a band to the one above when they touch and hold the
// same columns.
class BandBuilder {
 public:
  void add(int top, int bottom, const std::vector<Span>& spans) {
    if (spans.empty() || bottom <= top) return;
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
      bands_.back().bottom = bottom;
      return;
    }
    bands_.push_back({top, bottom, spans});
  }

  std::vector<RECT> rects() const {
    std::vector<RECT> out;
    for (const Band& b : bands_) {
      for (const Span& s : b.spans) out.push_back({s.x0, b.top, s.x1, b.bottom});
    }
    return out;
  }

 private:
  std::vector<Band> bands_;
};

// The spans of the band that covers row y, advancing *index through bands sorted by top.
const std::vector<Span>* spans_at(const std::vector<Band>& bands, size_t* index, int y) {
  while (*index < bands.size() && bands[*index].bottom <= y) ++*index;
  if (*index < bands.size() && bands[*index].top <= y) return &bands[*index].spans;
  return nullptr;
}

}  // namespace

RectList::RectList(const RECT& r) {
  if (r.right > r.left && r.bottom > r.top) rects_.push_back(r);
}

RECT RectList::bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int RectList::kind() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool RectList::contains(int x, int y) const {
  for (const RECT& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

void RectList::offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool RectList::operator==(const RectList& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT& a = rects_[i];
    const RECT& b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

RectList RectList::combine(const RectList& a, const RectList& b, int mode) {
  const std::vector<Band> ba = to_bands(a.rects_);
  const std::vector<Band> bb = to_bands(b.rects_);
  std::vector<int> ys;
  for (const Band& band : ba) ys.insert(ys.end(), {band.top, band.bottom});
  for (const Band& band : bb) ys.insert(ys.end(), {band.top, band.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const std::vector<Span> kNone;
  BandBuilder builder;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const std::vector<Span>* sa = spans_at(ba, &ia, ys[k]);
    const std::vector<Span>* sb = spans_at(bb, &ib, ys[k]);
    if (!sa && !sb) continue;
    builder.add(ys[k], ys[k + 1], combine_spans(sa ? *sa : kNone, sb ? *sb : kNone, mode));
  }
  RectList out;
  out.rects_ = builder.rects();
  return out;
}

RectList RectList::from_rows(int top, int bottom,
                             const std::function<void(int, std::vector<Span>*)>& row_spans) {
  BandBuilder builder;
  std::vector<Span> spans;
  for (int y = top; y < bottom; ++y) {
    spans.clear();
    row_spans(y, &spans);
    normalize(&spans);
    builder.add(y, y + 1, spans);
  }
  RectList out;
  out.rects_ = builder.rects();
  return out;
}

RectList RectList::from_rects(const std::vector<RECT>& rects) {
  std::vector<int> ys;
  for (const RECT& r : rects) {
    if (r.right > r.left && r.bottom > r.top) ys.insert(ys.end(), {r.top, r.bottom});
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  BandBuilder builder;
  std::vector<Span> spans;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    spans.clear();
    for (const RECT& r : rects) {
      if (r.top <= ys[k] && r.bottom > ys[k] && r.right > r.left) spans.push_back({r.left, r.right});
    }
    normalize(&spans);
    builder.add(ys[k], ys[k + 1], spans);
  }
  RectList out;
  out.rects_ = builder.rects();
  return out;
}

}  // namespace vexo::gdi
