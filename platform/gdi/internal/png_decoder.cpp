// PNG decoding with libpng: every colour type to 8-bit BGRA (16-bit channels keep their high
// byte), then premultiplied.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/gdi/internal/decoders.h"

namespace vexo::image_internal {
namespace {

struct MemoryInput {
  const uint8_t* next;
  const uint8_t* end;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (static_cast<size_t>(in->end - in->next) < length) png_error(png, "truncated file");
  std::memcpy(out, in->next, length);
  in->next += length;
}

void on_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng's state; destroyed on every path. Only plain values live in the function that calls
// setjmp, so the jump skips no destructor.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemoryInput input{};
  std::string message;
  std::vector<png_bytep> rows;

  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Sets up the transforms and reads the header; true when the rows come out as 8-bit BGRA.
bool read_header(PngReader* r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_read_fn(r->png, &r->input, read_from_memory);
  png_set_user_limits(r->png, kImageMaxSide, kImageMaxSide);
  png_set_chunk_malloc_max(r->png, 64u << 20);
  png_read_info(r->png, r->info);
  png_set_expand(r->png);           // palette, grey below 8 bits, tRNS -> 8-bit channels and alpha
  png_set_strip_16(r->png);         // 16-bit channels: the high byte
  png_set_gray_to_rgb(r->png);
  png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);  // alpha for pictures without it
  png_set_bgr(r->png);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  return png_get_rowbytes(r->png, r->info) == png_get_image_width(r->png, r->info) * 4;
}

bool read_pixels(PngReader* r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_image(r->png, r->rows.data());
  return true;
}

}  // namespace

bool decode_png(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error) {
  PngReader r;
  r.input = MemoryInput{begin, end};
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.message, on_error, on_warning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.png || !r.info) {
    *error = "out of memory";
    return false;
  }
  if (!read_header(&r)) {
    *error = "bad PNG: " + (r.message.empty() ? std::string("unsupported layout") : r.message);
    return false;
  }
  const int64_t width = png_get_image_width(r.png, r.info);
  const int64_t height = png_get_image_height(r.png, r.info);
  if (!fits_budget(width, height, 1, error)) return false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->frames.assign(1, ImageFrame{});
  std::vector<uint8_t>& pixels = out->frames[0].pixels;
  pixels.resize(static_cast<size_t>(width * height * 4));
  r.rows.resize(static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) r.rows[y] = pixels.data() + y * width * 4;
  if (!read_pixels(&r)) {
    *error = "bad PNG: " + r.message;
    return false;
  }
  premultiply(pixels.data(), pixels.size() / 4);
  return true;
}

}  // namespace vexo::image_internal
