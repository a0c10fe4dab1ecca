// Recolouring of a duImage in hue, saturation and lightness: the classic integer RGB-HLS
// conversion with both maxima 255. The cache holds the colours as loaded, so recolouring never
// converts recoloured pixels back.
#include <algorithm>
#include <cstdint>

#include "ui/guibase/core/du_image.h"

namespace {

constexpr int kUndefinedHue = 170;

struct Hls {
  BYTE hue;
  BYTE saturation;
  BYTE lightness;
};

Hls to_hls(int red, int green, int blue) {
  const int max = std::max({red, green, blue});
  const int min = std::min({red, green, blue});
  const int lightness = ((max + min) * 255 + 255) / 510;
  if (max == min) return Hls{kUndefinedHue, 0, static_cast<BYTE>(lightness)};
  const int d = max - min;
  const int s = max + min;
  const int saturation = lightness <= 127 ? (d * 255 + s / 2) / s : (d * 255 + (510 - s) / 2) / (510 - s);
  const int rd = ((max - red) * 42 + d / 2) / d;
  const int gd = ((max - green) * 42 + d / 2) / d;
  const int bd = ((max - blue) * 42 + d / 2) / d;
  int hue = 0;
  if (red == max) {
    hue = bd - gd;
  } else if (green == max) {
    hue = 85 + rd - bd;
  } else {
    hue = 170 + gd - rd;
  }
  return Hls{static_cast<BYTE>(hue & 0xFF), static_cast<BYTE>(saturation), static_cast<BYTE>(lightness)};
}

// One colour channel from the hue argument x (an unsigned 16-bit value).
int hue_to_channel(int m1, int m2, uint16_t hue) {
  int x = hue;
  if (x > 255) x -= 255;
  if (x < 42) return m1 + ((m2 - m1) * x + 21) / 42;
  if (x < 127) return m2;
  if (x < 170) return m1 + ((m2 - m1) * (170 - x) + 21) / 42;
  return m1;
}

int to_byte(int channel) { return (channel * 255 + 127) / 255; }

}  // namespace

int duImage::PrepareRecolor() {
  if (bits_ == nullptr || width_ <= 0 || height_ <= 0) return 0;
  if (!recolor_cache_.empty()) return 1;
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  recolor_cache_.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = bits_ + i * 4;
    const Hls hls = to_hls(p[2], p[1], p[0]);
    recolor_cache_[i * 3] = hls.hue;
    recolor_cache_[i * 3 + 1] = hls.saturation;
    recolor_cache_[i * 3 + 2] = hls.lightness;
  }
  return 1;
}

int duImage::Recolor(int hue, int saturation, int lightness) {
  if (recolor_cache_.empty() || bits_ == nullptr) return 0;
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  for (size_t i = 0; i < count; ++i) {
    // The shifts come from hosts and may be anything: the hue wraps as a 16-bit value, the
    // other two are clamped.
    const uint16_t h = static_cast<uint16_t>(recolor_cache_[i * 3] + static_cast<unsigned>(hue));
    const int s = static_cast<int>(std::clamp<int64_t>(int64_t{recolor_cache_[i * 3 + 1]} + saturation, 0, 255));
    const int l = static_cast<int>(std::clamp<int64_t>(int64_t{recolor_cache_[i * 3 + 2]} + lightness, 0, 255));
    int red = l;
    int green = l;
    int blue = l;
    if (s != 0) {
      const int m2 = l <= 127 ? (l * (255 + s) + 127) / 255 : l + s - (l * s + 127) / 255;
      const int m1 = 2 * l - m2;
      red = to_byte(hue_to_channel(m1, m2, static_cast<uint16_t>(h + 85)));
      green = to_byte(hue_to_channel(m1, m2, h));
      blue = to_byte(hue_to_channel(m1, m2, static_cast<uint16_t>(h - 85)));
    }
    // Premultiplied pixels never hold a colour above their alpha.
    BYTE* p = bits_ + i * 4;
    const int alpha = p[3];
    p[2] = static_cast<BYTE>(std::clamp(red, 0, alpha));
    p[1] = static_cast<BYTE>(std::clamp(green, 0, alpha));
    p[0] = static_cast<BYTE>(std::clamp(blue, 0, alpha));
  }
  return 1;
}
