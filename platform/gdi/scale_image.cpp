// vexo::scale_image: separable resampling of premultiplied pixels, area-averaging when a side
// shrinks and bilinear when it grows.
#include <algorithm>
#include <cmath>

#include "platform/gdi/image.h"

namespace vexo {
namespace {

struct Tap {
  int index;
  float weight;
};

// For each output position, the input positions and weights (summing to 1).
std::vector<std::vector<Tap>> taps(int in, int out) {
  std::vector<std::vector<Tap>> result(static_cast<size_t>(out));
  const double scale = static_cast<double>(in) / out;
  for (int i = 0; i < out; ++i) {
    std::vector<Tap>& t = result[i];
    if (in > out) {
      const double lo = i * scale, hi = (i + 1) * scale;
      for (int k = static_cast<int>(std::floor(lo)); k < std::min(in, static_cast<int>(std::ceil(hi))); ++k) {
        const double w = std::min<double>(hi, k + 1) - std::max<double>(lo, k);
        if (w > 0) t.push_back({k, static_cast<float>(w / scale)});
      }
    } else {
      const double x = std::clamp((i + 0.5) * scale - 0.5, 0.0, in - 1.0);
      const int k = static_cast<int>(std::floor(x));
      const double f = x - k;
      t.push_back({k, static_cast<float>(1 - f)});
      if (f > 0 && k + 1 < in) t.push_back({k + 1, static_cast<float>(f)});
    }
  }
  return result;
}

}  // namespace

bool scale_image(const uint8_t* pixels, int width, int height, int new_width, int new_height,
                 std::vector<uint8_t>* out) {
  if (!pixels || !out || width < 1 || height < 1 || new_width < 1 || new_height < 1 || width > kImageMaxSide ||
      height > kImageMaxSide || new_width > kImageMaxSide || new_height > kImageMaxSide) {
    return false;
  }
  const auto columns = taps(width, new_width);
  const auto rows = taps(height, new_height);
  // Horizontal pass into floats (new_width x height x 4), then vertical into bytes.
  std::vector<float> mid(static_cast<size_t>(new_width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * width * 4;
    float* o = mid.data() + static_cast<size_t>(y) * new_width * 4;
    for (int x = 0; x < new_width; ++x, o += 4) {
      for (const Tap& t : columns[x]) {
        for (int c = 0; c < 4; ++c) o[c] += t.weight * in[t.index * 4 + c];
      }
    }
  }
  out->assign(static_cast<size_t>(new_width) * new_height * 4, 0);
  for (int y = 0; y < new_height; ++y) {
    uint8_t* o = out->data() + static_cast<size_t>(y) * new_width * 4;
    for (int x = 0; x < new_width; ++x, o += 4) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : rows[y]) {
        const float* m = mid.data() + (static_cast<size_t>(t.index) * new_width + x) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += t.weight * m[c];
      }
      const int alpha = std::clamp(static_cast<int>(std::lround(acc[3])), 0, 255);
      o[3] = static_cast<uint8_t>(alpha);
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(acc[c])), 0, alpha));
    }
  }
  return true;
}

}  // namespace vexo
