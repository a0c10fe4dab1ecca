// Fuzz target for vexo::decode_image (PNG, GIF, BMP, ICO, CUR from skins, zips and memory).
// Besides not crashing or reading outside the input, a decoded picture must keep the promises
// its callers rely on: sizes in range, the pixel budget, whole frames, premultiplied colours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdi/image.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::Image image;
  std::string error;
  if (!vexo::decode_image(data, data + size, &image, &error)) {
    check(image.frames.empty() && !error.empty());
    return 0;
  }
  check(image.width >= 1 && image.height >= 1 && image.width <= vexo::kImageMaxSide &&
        image.height <= vexo::kImageMaxSide);
  check(!image.frames.empty());
  check(image.frames.size() * image.width * image.height <= vexo::kImagePixelBudget);
  for (const vexo::ImageFrame& f : image.frames) {
    check(f.pixels.size() == static_cast<size_t>(image.width) * image.height * 4);
    check(f.delay_ms >= 0);
    for (size_t i = 0; i < f.pixels.size(); i += 4) {
      check(f.pixels[i] <= f.pixels[i + 3] && f.pixels[i + 1] <= f.pixels[i + 3] && f.pixels[i + 2] <= f.pixels[i + 3]);
    }
  }
  return 0;
}
