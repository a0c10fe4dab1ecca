// vexo::decode_image: recognises the format by its first bytes and hands over to its decoder.
#include <cstring>

#include "platform/gdi/image.h"
#include "platform/gdi/internal/decoders.h"

namespace vexo {
namespace image_internal {

bool fits_budget(int64_t width, int64_t height, int64_t frames, std::string* error) {
  if (width < 1 || height < 1 || width > kImageMaxSide || height > kImageMaxSide) {
    *error = "picture size out of range";
    return false;
  }
  if (frames * width * height > static_cast<int64_t>(kImagePixelBudget)) {
    *error = "picture larger than the pixel budget";
    return false;
  }
  return true;
}

void premultiply(uint8_t* bgra, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i, bgra += 4) {
    const uint32_t a = bgra[3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      const uint32_t t = bgra[c] * a + 128;
      bgra[c] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
    }
  }
}

}  // namespace image_internal

bool decode_image(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error) {
  std::string why;
  *out = Image{};
  const size_t size = begin && end > begin ? static_cast<size_t>(end - begin) : 0;
  auto starts_with = [&](const char* magic, size_t n) { return size >= n && std::memcmp(begin, magic, n) == 0; };
  bool ok;
  if (starts_with("\x89PNG\r\n\x1a\n", 8)) {
    ok = image_internal::decode_png(begin, end, out, &why);
  } else if (starts_with("GIF87a", 6) || starts_with("GIF89a", 6)) {
    ok = image_internal::decode_gif(begin, end, out, &why);
  } else if (starts_with("BM", 2)) {
    ok = image_internal::decode_bmp(begin, end, out, &why);
  } else if (starts_with("\0\0\1\0", 4) || starts_with("\0\0\2\0", 4)) {
    ok = image_internal::decode_ico(begin, end, out, &why);
  } else {
    ok = false;
    why = size == 0 ? "no data" : "unknown picture format";
  }
  if (!ok) {
    *out = Image{};
    if (error) *error = why;
  }
  return ok;
}

}  // namespace vexo
