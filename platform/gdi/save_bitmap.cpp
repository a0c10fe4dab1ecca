// vexo::save_bitmap: a bitmap as a 24-bit BMP or a PNG file, written to a temporary name in the
// target folder and renamed over the target.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "platform/files/path.h"
#include "platform/gdi/image.h"
#include "platform/gdi/internal/gdi_objects.h"
#include "platform/gdi/internal/pixels.h"

namespace vexo {
namespace {

void put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::string encode_bmp(const gdi::PixelBuffer& p) {
  const uint32_t stride = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
  const uint32_t image = stride * static_cast<uint32_t>(p.height);
  std::string s;
  s.reserve(54 + image);
  s += "BM";
  put32(&s, 54 + image);
  put32(&s, 0);
  put32(&s, 54);
  put32(&s, 40);
  put32(&s, static_cast<uint32_t>(p.width));
  put32(&s, static_cast<uint32_t>(p.height));  // bottom-up
  put16(&s, 1);
  put16(&s, 24);
  put32(&s, 0);  // BI_RGB
  put32(&s, image);
  put32(&s, 2835);  // 72 dpi
  put32(&s, 2835);
  put32(&s, 0);
  put32(&s, 0);
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = gdi::load_pixel(p, x, y);
      s.push_back(static_cast<char>(v & 0xFF));
      s.push_back(static_cast<char>((v >> 8) & 0xFF));
      s.push_back(static_cast<char>((v >> 16) & 0xFF));
    }
    s.append(stride - 3 * static_cast<uint32_t>(p.width), '\0');
  }
  return s;
}

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool write_png(PngWriter* w, std::string* out, const gdi::PixelBuffer& p, bool alpha, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_set_write_fn(w->png, out, append_to_string, nullptr);
  png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);
  png_write_image(w->png, rows->data());
  png_write_end(w->png, nullptr);
  return true;
}

bool encode_png(const gdi::PixelBuffer& p, bool alpha, std::string* out) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> data(static_cast<size_t>(p.width) * p.height * channels);
  std::vector<png_bytep> rows(static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y) {
    uint8_t* o = data.data() + static_cast<size_t>(y) * p.width * channels;
    rows[y] = o;
    for (int x = 0; x < p.width; ++x, o += channels) {
      const uint32_t v = gdi::load_pixel(p, x, y);
      uint32_t rgb[3] = {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
      if (alpha) {
        const uint32_t a = v >> 24;
        for (uint32_t& c : rgb) c = a ? std::min(255u, (c * 255 + a / 2) / a) : 0;
        o[3] = static_cast<uint8_t>(a);
      }
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(rgb[c]);
    }
  }
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, nullptr);
  if (w.png) w.info = png_create_info_struct(w.png);
  return w.png && w.info && write_png(&w, out, p, alpha, &rows);
}

// Writes the bytes to a new file beside `path` and renames it over `path`.
bool replace_file(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = ok ? errno : saved;
    ::unlink(temp.c_str());
    errno = err;
    return false;
  }
  return true;
}

std::u16string lower_extension(std::u16string_view path) {
  const size_t dot = path.find_last_of(u'.');
  const size_t sep = path.find_last_of(u"/\\");
  if (dot == std::u16string_view::npos || (sep != std::u16string_view::npos && sep > dot)) return u"";
  std::u16string ext(path.substr(dot));
  for (char16_t& c : ext) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return ext;
}

}  // namespace

bool save_bitmap(HBITMAP bitmap, std::u16string_view path, bool keep_alpha) {
  auto b = gdi::lookup_as<gdi::Bitmap>(bitmap);
  const std::optional<std::string> native = native_path(path);
  if (!b || !native || native->empty()) {
    SetLastError(b ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE);
    return false;
  }
  const std::u16string ext = lower_extension(path);
  std::string bytes;
  if (ext == u".bmp") {
    bytes = encode_bmp(b->pixels());
  } else if (ext != u".png" || !encode_png(b->pixels(), keep_alpha, &bytes)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!replace_file(*native, bytes)) {
    set_last_error_from_errno();
    return false;
  }
  return true;
}

}  // namespace vexo
