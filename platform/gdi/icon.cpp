// Icons, cursors, bitmaps from files and resources: LoadImageW, LoadIconW, LoadCursorW,
// GetIconInfo, DestroyIcon, DestroyCursor, DrawIconEx, and the resource folders.
#include "platform/gdi/icon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/gdi/internal/decoders.h"
#include "platform/gdi/internal/icons.h"
#include "platform/gdi/internal/pixels.h"
#include "platform/gdi/internal/raster.h"

namespace vexo::gdi {
namespace {

// Files bigger than this are not read as pictures.
constexpr off_t kMaxPictureFile = 64 << 20;

bool read_whole_file(const std::u16string& path, std::string* out) {
  const std::optional<std::string> native = native_path(path);
  if (!native) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxPictureFile) {
    SetLastError(fd < 0 ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
    if (fd >= 0) ::close(fd);
    return false;
  }
  out->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  out->resize(done);
  return true;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The file behind LoadImageW's name: a path, or a resource of the instance.
std::optional<std::u16string> image_file(HINSTANCE instance, LPCWSTR name, UINT flags, const char16_t* extension) {
  if (!name) return std::nullopt;
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) return std::nullopt;
    return std::u16string(name);
  }
  return resource_path(instance, name, extension);
}

HBITMAP insert_bitmap(std::shared_ptr<Bitmap> b) {
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(insert(std::move(b)));
}

// A BMP file kept at its depth and row order.
HBITMAP bitmap_from_rows(const image_internal::BmpRows& rows) {
  auto b = Bitmap::create(rows.width, rows.height, rows.bpp, rows.bottom_up);
  if (!b) return nullptr;
  const PixelBuffer& p = b->pixels();
  for (int i = 0; i < rows.height; ++i) {
    std::memcpy(p.bits + i * p.stride, rows.rows + i * rows.stride, std::min<size_t>(p.stride, rows.stride));
  }
  return insert_bitmap(b);
}

HBITMAP bitmap_from_picture(const Image& image, int cx, int cy) {
  const int w = cx > 0 ? cx : image.width, h = cy > 0 ? cy : image.height;
  std::vector<uint8_t> scaled;
  const std::vector<uint8_t>* px = &image.frames[0].pixels;
  if (w != image.width || h != image.height) {
    if (!scale_image(px->data(), image.width, image.height, w, h, &scaled)) return nullptr;
    px = &scaled;
  }
  auto b = Bitmap::create(w, h, 32, false);
  if (!b) return nullptr;
  std::memcpy(b->pixels().bits, px->data(), px->size());
  return insert_bitmap(b);
}

HANDLE load_bitmap(const std::string& data, int cx, int cy) {
  image_internal::BmpRows rows;
  if (cx <= 0 && cy <= 0 && image_internal::bmp_rows(bytes(data), bytes(data) + data.size(), &rows)) {
    return bitmap_from_rows(rows);
  }
  Image image;
  if (!decode_image(bytes(data), bytes(data) + data.size(), &image)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return bitmap_from_picture(image, cx, cy);
}

// The entry nearest the wanted size (ties: the deeper picture); the first entry's size when
// none is wanted.
const image_internal::IconEntry& nearest(const std::vector<image_internal::IconEntry>& entries, int cx, int cy) {
  if (cx <= 0 || cy <= 0) return entries.front();
  return *std::min_element(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    const int da = std::abs(a.width - cx) + std::abs(a.height - cy), db = std::abs(b.width - cx) + std::abs(b.height - cy);
    return da != db ? da < db : a.bpp > b.bpp;
  });
}

HANDLE load_icon(const std::string& data, bool want_icon, int cx, int cy, UINT flags) {
  if ((cx <= 0 || cy <= 0) && (flags & LR_DEFAULTSIZE)) cx = cy = 32;
  const uint8_t* begin = bytes(data);
  const uint8_t* end = begin + data.size();
  bool is_cursor = false;
  std::vector<image_internal::IconEntry> entries;
  std::string error;
  Image image;
  std::vector<uint8_t> mask;
  POINT hotspot{0, 0};
  if (image_internal::icon_directory(begin, end, &is_cursor, &entries, &error)) {
    const image_internal::IconEntry& entry = nearest(entries, cx, cy);
    if (!image_internal::decode_icon_entry(begin, end, entry, &image, &mask, &error)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    hotspot = POINT{entry.hotspot_x, entry.hotspot_y};
  } else if (!decode_image(begin, end, &image)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (want_icon) hotspot = POINT{image.width / 2, image.height / 2};
  const int w = cx > 0 ? cx : image.width, h = cy > 0 ? cy : image.height;
  auto icon = make_icon(image, mask.empty() ? nullptr : &mask, w, h, want_icon, hotspot);
  if (!icon) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return insert(icon);
}

HBITMAP bitmap_copy(int width, int height, int bpp, const std::function<void(const PixelBuffer&)>& fill) {
  auto b = Bitmap::create(width, height, bpp, false);
  if (!b) return nullptr;
  fill(b->pixels());
  return insert_bitmap(b);
}

// Nearest-pixel index into an icon of `from` pixels for position i of `to`.
int sample(int i, int to, int from) { return static_cast<int>((2 * int64_t{i} + 1) * from / (2 * int64_t{to})); }

}  // namespace

std::shared_ptr<Icon> make_icon(const Image& picture, const std::vector<uint8_t>* mask, int width, int height,
                                bool is_icon, POINT hotspot) {
  if (picture.frames.empty() || width < 1 || height < 1 || width > 1024 || height > 1024) return nullptr;
  std::vector<uint8_t> scaled;
  const std::vector<uint8_t>* px = &picture.frames[0].pixels;
  const bool resized = width != picture.width || height != picture.height;
  if (resized) {
    if (!scale_image(px->data(), picture.width, picture.height, width, height, &scaled)) return nullptr;
    px = &scaled;
  }
  auto icon = std::make_shared<Icon>();
  icon->is_icon = is_icon;
  icon->width = width;
  icon->height = height;
  icon->hotspot = POINT{static_cast<LONG>(int64_t{hotspot.x} * width / picture.width),
                        static_cast<LONG>(int64_t{hotspot.y} * height / picture.height)};
  icon->color.resize(static_cast<size_t>(width) * height);
  std::memcpy(icon->color.data(), px->data(), icon->color.size() * 4);
  icon->mask.resize(icon->color.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (mask && !resized) {
        icon->mask[i] = (*mask)[i];
      } else if (mask) {
        icon->mask[i] = (*mask)[static_cast<size_t>(sample(y, height, picture.height)) * picture.width +
                                 sample(x, width, picture.width)];
      } else {
        icon->mask[i] = (icon->color[i] >> 24) == 0;
      }
    }
  }
  return icon;
}

std::optional<std::u16string> resource_folder(HINSTANCE instance) {
  WCHAR module[4096];
  const DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(instance), module, 4096);
  if (n == 0 || n >= 4096) return std::nullopt;
  std::u16string path(module, n);
  const size_t slash = path.find_last_of(u'/');
  if (slash == std::u16string::npos) return std::nullopt;
  std::u16string stem = path.substr(slash + 1);
  if (stem.rfind(u"lib", 0) == 0) stem = stem.substr(3);
  const size_t so = stem.find(u".so");
  if (so != std::u16string::npos) stem = stem.substr(0, so);
  return path_join(path.substr(0, slash), u"res", stem);
}

}  // namespace vexo::gdi

namespace vexo {

std::optional<std::u16string> resource_path(HINSTANCE instance, LPCWSTR name, std::u16string_view extension) {
  if (!name) return std::nullopt;
  std::u16string file;
  if (IS_INTRESOURCE(name)) {
    const std::string digits = std::to_string(reinterpret_cast<uintptr_t>(name));
    file.assign(digits.begin(), digits.end());
  } else {
    file = name;
  }
  file += extension;
  const std::optional<std::u16string> folder = gdi::resource_folder(instance);
  if (!folder) return std::nullopt;
  return path_join_safe(*folder, file);
}

}  // namespace vexo

using vexo::gdi::Icon;

extern "C" {

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  const char16_t* extension = type == IMAGE_BITMAP ? u".bmp" : type == IMAGE_ICON ? u".ico" : u".cur";
  if (type > IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::optional<std::u16string> file = vexo::gdi::image_file(instance, name, flags, extension);
  std::string data;
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!vexo::gdi::read_whole_file(*file, &data)) return nullptr;
  if (type == IMAGE_BITMAP) return vexo::gdi::load_bitmap(data, cx, cy);
  return vexo::gdi::load_icon(data, type == IMAGE_ICON, cx, cy, flags);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) return name == IDI_APPLICATION ? vexo::gdi::application_icon() : nullptr;
  return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 32, 32, 0));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) {
    return IS_INTRESOURCE(name) ? vexo::gdi::system_cursor(static_cast<int>(reinterpret_cast<uintptr_t>(name)))
                                : nullptr;
  }
  return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  auto i = vexo::gdi::lookup_as<Icon>(icon);
  if (!i || !info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  info->fIcon = i->is_icon;
  info->xHotspot = static_cast<DWORD>(i->hotspot.x);
  info->yHotspot = static_cast<DWORD>(i->hotspot.y);
  info->hbmColor = vexo::gdi::bitmap_copy(i->width, i->height, 32, [&](const vexo::gdi::PixelBuffer& p) {
    std::memcpy(p.bits, i->color.data(), i->color.size() * 4);
  });
  info->hbmMask = vexo::gdi::bitmap_copy(i->width, i->height, 1, [&](const vexo::gdi::PixelBuffer& p) {
    for (int y = 0; y < i->height; ++y) {
      for (int x = 0; x < i->width; ++x) {
        if (i->mask[static_cast<size_t>(y) * i->width + x]) p.row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  });
  return info->hbmColor && info->hbmMask ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON icon) {
  auto i = vexo::gdi::lookup_as<Icon>(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (i->stock) return TRUE;
  return vexo::gdi::remove(icon, [](const vexo::gdi::GdiObject&) { return true; }) ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background, UINT flags) {
  auto dc = vexo::gdi::lookup_as<vexo::gdi::DeviceContext>(hdc);
  auto i = vexo::gdi::lookup_as<Icon>(icon);
  if (!dc || !i || step != 0 || background || !(flags & DI_NORMAL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (cx <= 0) cx = (flags & DI_DEFAULTSIZE) ? 32 : i->width;
  if (cy <= 0) cy = (flags & DI_DEFAULTSIZE) ? 32 : i->height;
  auto canvas = vexo::gdi::Canvas::of(*dc);
  if (!canvas) return TRUE;
  const RECT box = canvas->to_bitmap(RECT{x, y, x + cx, y + cy});
  const uint32_t ink = vexo::gdi::pixel_of(dc->text_color), paper = vexo::gdi::pixel_of(dc->bk_color);
  vexo::gdi::for_each_run(*canvas, box, [&](int x0, int x1, int row) {
    const int sy = vexo::gdi::sample(row - box.top, cy, i->height);
    vexo::gdi::with_span(canvas->px, row, x0, x1, [&](uint32_t* px, int n) {
      for (int k = 0; k < n; ++k) {
        const size_t s = static_cast<size_t>(sy) * i->width + vexo::gdi::sample(x0 + k - box.left, cx, i->width);
        if ((flags & DI_NORMAL) == DI_MASK) {
          px[k] = i->mask[s] ? paper : ink;
        } else if ((flags & DI_NORMAL) == DI_IMAGE) {
          px[k] = i->color[s];
        } else {
          px[k] = vexo::gdi::over(i->color[s], px[k]);
        }
      }
    });
  });
  return TRUE;
}

}  // extern "C"
