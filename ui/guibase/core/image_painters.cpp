#include "ui/guibase/core/image_painters.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/draw.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/internal/clamp.h"

using vexo::guibase::clamp_to_int;

namespace {

// A destination rectangle and the source rectangle drawn into it (64 bits: skin values add up).
struct Piece {
  int64_t x, y, w, h;
  int64_t sx, sy, sw, sh;
};

// The image's section selected into a memory DC for the painter's pieces.
class ImageSource {
 public:
  ImageSource(duImage* image, int alpha) {
    if (image == nullptr || image->GetHBitmap() == nullptr || image->GetBits() == nullptr) return;
    width_ = image->GetWidth();
    height_ = image->GetHeight();
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ != nullptr) old_ = SelectObject(dc_, image->GetHBitmap());
    blend_ = BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha, 0, 255)), AC_SRC_ALPHA};
  }
  ~ImageSource() {
    if (dc_ == nullptr) return;
    if (old_ != nullptr) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  ImageSource(const ImageSource&) = delete;
  ImageSource& operator=(const ImageSource&) = delete;

  bool ok() const { return old_ != nullptr; }

  // Blends one piece, cut to the image (the destination cut in proportion); a piece with a size
  // that is not positive or wholly outside the image draws nothing.
  void blend(HDC dc, const Piece& p) const {
    if (p.w <= 0 || p.h <= 0 || p.sw <= 0 || p.sh <= 0) return;
    const int64_t cut_left = std::max<int64_t>(0, -p.sx);
    const int64_t cut_top = std::max<int64_t>(0, -p.sy);
    const int64_t cut_right = std::max<int64_t>(0, p.sx + p.sw - width_);
    const int64_t cut_bottom = std::max<int64_t>(0, p.sy + p.sh - height_);
    if (cut_left + cut_right >= p.sw || cut_top + cut_bottom >= p.sh) return;
    const int64_t x0 = p.x + cut_left * p.w / p.sw;
    const int64_t x1 = p.x + p.w - cut_right * p.w / p.sw;
    const int64_t y0 = p.y + cut_top * p.h / p.sh;
    const int64_t y1 = p.y + p.h - cut_bottom * p.h / p.sh;
    if (x1 <= x0 || y1 <= y0) return;
    AlphaBlend(dc, clamp_to_int(x0), clamp_to_int(y0), clamp_to_int(x1 - x0), clamp_to_int(y1 - y0),
               dc_, clamp_to_int(p.sx + cut_left), clamp_to_int(p.sy + cut_top),
               clamp_to_int(p.sw - cut_left - cut_right), clamp_to_int(p.sh - cut_top - cut_bottom),
               blend_);
  }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  BLENDFUNCTION blend_{};
};

// Three bands along one axis: `len`/`src_len` the axis' destination and source lengths, `a` and
// `b` the near and far parts. Each band is given as (destination start, length, source start,
// length) relative to the origins.
struct Band {
  int64_t at, len, src_at, src_len;
};

int bands(int64_t len, int64_t src_len, int64_t a, int64_t b, Band out[3]) {
  if (len <= a) {
    out[0] = Band{0, len, 0, len};
    return 1;
  }
  out[0] = Band{0, a, 0, a};
  if (len < a + b) {
    out[1] = Band{a, len - a, a, src_len - a - b};
    return 2;
  }
  out[1] = Band{a, len - a - b, a, src_len - a - b};
  out[2] = Band{len - b, b, src_len - b, b};
  return 3;
}

}  // namespace

int DrawImageNormal(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY, int alpha) {
  ImageSource source(image, alpha);
  if (!source.ok() || w <= 0 || h <= 0) return 0;
  source.blend(dc, Piece{x, y, w, h, srcX, srcY, w, h});
  return 1;
}

int DrawImageStretch(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                     int srcW, int srcH, int alpha) {
  ImageSource source(image, alpha);
  if (!source.ok() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return 0;
  source.blend(dc, Piece{x, y, w, h, srcX, srcY, srcW, srcH});
  return 1;
}

int DrawImageTile(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY, int srcW,
                  int srcH, int alpha) {
  ImageSource source(image, alpha);
  if (!source.ok() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return 0;
  const int64_t columns = w / srcW + 1;
  const int64_t rows = h / srcH + 1;
  // Tiles outside what the DC can show are skipped: a tiny piece over a large rectangle would
  // otherwise cost millions of empty blends.
  int64_t c0 = 0, c1 = columns, r0 = 0, r1 = rows;
  RECT clip{};
  if (GetClipBox(dc, &clip) != ERROR) {
    c0 = std::clamp<int64_t>((int64_t{clip.left} - x) / srcW, 0, columns);
    c1 = std::clamp<int64_t>((int64_t{clip.right} - x) / srcW + 1, c0, columns);
    r0 = std::clamp<int64_t>((int64_t{clip.top} - y) / srcH, 0, rows);
    r1 = std::clamp<int64_t>((int64_t{clip.bottom} - y) / srcH + 1, r0, rows);
  }
  for (int64_t r = r0; r < r1; ++r) {
    for (int64_t c = c0; c < c1; ++c) {
      const int64_t tx = int64_t{x} + c * srcW;
      const int64_t ty = int64_t{y} + r * srcH;
      const int64_t tw = std::min<int64_t>(srcW, int64_t{x} + w - tx);
      const int64_t th = std::min<int64_t>(srcH, int64_t{y} + h - ty);
      source.blend(dc, Piece{tx, ty, tw, th, srcX, srcY, tw, th});
    }
  }
  return 1;
}

int DrawImageStretchVert(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                         int srcW, int srcH, int top, int bottom, int alpha) {
  ImageSource source(image, alpha);
  if (!source.ok() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0 || top < 0 || bottom < 0) return 0;
  Band band[3];
  const int count = bands(h, srcH, top, bottom, band);
  for (int i = 0; i < count; ++i) {
    source.blend(dc, Piece{x, y + band[i].at, w, band[i].len, srcX, srcY + band[i].src_at, srcW,
                           band[i].src_len});
  }
  return 1;
}

int DrawImageStretchHorz(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                         int srcW, int srcH, int left, int right, int alpha) {
  ImageSource source(image, alpha);
  if (!source.ok() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0 || left < 0 || right < 0) return 0;
  Band band[3];
  const int count = bands(w, srcW, left, right, band);
  for (int i = 0; i < count; ++i) {
    source.blend(dc, Piece{x + band[i].at, y, band[i].len, h, srcX + band[i].src_at, srcY,
                           band[i].src_len, srcH});
  }
  return 1;
}

int DrawImageStretchPartAll(HDC dc, int x, int y, int w, int h, duImage* image, int srcX, int srcY,
                            int srcW, int srcH, int left, int right, int top, int bottom, int alpha) {
  ImageSource source(image, alpha);
  if (!source.ok() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0 || left < 0 || right < 0 ||
      top < 0 || bottom < 0) {
    return 0;
  }
  const int64_t L = left, R = right, T = top, B = bottom;
  // Columns and rows as (destination start, length, source start, length).
  const Band columns[3] = {{0, L, 0, L}, {L, w - L - R, L, srcW - L - R}, {w - R, R, srcW - R, R}};
  const Band rows[3] = {{0, T, 0, T}, {T, h - T - B, T, srcH - T - B}, {h - B, B, srcH - B, B}};
  for (const Band& row : rows) {
    for (const Band& column : columns) {
      source.blend(dc, Piece{x + column.at, y + row.at, column.len, row.len, srcX + column.src_at,
                             srcY + row.src_at, column.src_len, row.src_len});
    }
  }
  return 1;
}
