// Source views, source maps and the run loop of block transfers.
#include "platform/gdi/internal/blit.h"

#include <algorithm>
#include <cmath>

namespace vexo::gdi {
namespace {

// Source index per destination index: nearest pixel centre when scaled.
std::vector<int> axis_map(int dst_len, int src_start, int src_len, int src_limit, bool* covers) {
  std::vector<int> map(static_cast<size_t>(std::max(dst_len, 0)));
  for (int i = 0; i < dst_len; ++i) {
    const int64_t offset = dst_len == src_len ? i : ((2 * int64_t{i} + 1) * src_len) / (2 * int64_t{dst_len});
    const int64_t s = src_start + offset;
    map[i] = (s >= 0 && s < src_limit) ? static_cast<int>(s) : -1;
  }
  if (src_start < 0 || int64_t{src_start} + src_len > src_limit) *covers = false;
  return map;
}

}  // namespace

std::optional<BlitSource> BlitSource::of(DeviceContext& src, const Canvas& dst) {
  BlitSource s;
  s.bitmap = src.target();
  if (!s.bitmap) return std::nullopt;
  s.px = s.bitmap->pixels();
  const POINT o = src.device_offset();
  s.dx = src.viewport.x + o.x;
  s.dy = src.viewport.y + o.y;
  s.mono0 = pixel_of(dst.dc->text_color);
  s.mono1 = pixel_of(dst.dc->bk_color);
  s.mono_key = pixel_of(src.bk_color);
  if (s.bitmap == dst.bitmap) {
    s.copy.assign(s.px.bits, s.px.bits + s.px.stride * s.px.height);
    s.px.bits = s.copy.data();
  }
  return s;
}

uint32_t BlitSource::value(int x, int y, int dst_bpp) const {
  if (px.bpp == 1) {
    const bool bit = (px.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
    if (dst_bpp == 1) return mono_value(bit);
    return bit ? mono1 : mono0;
  }
  const uint32_t v = load_pixel(px, x, y);
  if (dst_bpp == 1) return mono_value((v & 0xFFFFFF) == (mono_key & 0xFFFFFF));
  return v;
}

BlitMap BlitMap::make(const RECT& dst, const RECT& src, int src_width, int src_height) {
  BlitMap m;
  m.dst = dst;
  m.same_width = dst.right - dst.left == src.right - src.left;
  m.cols = axis_map(dst.right - dst.left, src.left, src.right - src.left, src_width, &m.covers_source);
  m.rows = axis_map(dst.bottom - dst.top, src.top, src.bottom - src.top, src_height, &m.covers_source);
  for (int i = 0; i < static_cast<int>(m.cols.size());) {
    if (m.cols[i] < 0) {
      ++i;
      continue;
    }
    int end = i;
    while (end < static_cast<int>(m.cols.size()) && m.cols[end] >= 0) ++end;
    m.runs.push_back({dst.left + i, dst.left + end});
    i = end;
  }
  return m;
}

void blit_runs(Canvas& c, const BlitSource& s, const BlitMap& m,
               const std::function<void(uint32_t*, const uint32_t*, int)>& op) {
  thread_local std::vector<uint32_t> values;
  for_each_run(c, m.dst, [&](int x0, int x1, int y) {
    const int sy = m.rows[y - m.dst.top];
    if (sy < 0) return;
    for (const auto& [first, last] : m.runs) {
      const int x = std::max(x0, first), end = std::min(x1, last);
      if (end <= x) continue;
      const int n = end - x;
      const int col = m.cols[x - m.dst.left];
      const uint32_t* src_values;
      if (s.px.bpp == 32 && c.px.bpp == 32 && m.same_width) {
        src_values = reinterpret_cast<const uint32_t*>(s.px.row(sy)) + col;
      } else {
        values.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) values[i] = s.value(m.cols[x + i - m.dst.left], sy, c.px.bpp);
        src_values = values.data();
      }
      with_span(c.px, y, x, end, [&](uint32_t* px, int count) { op(px, src_values, count); });
    }
  });
}

}  // namespace vexo::gdi
