// ICO and CUR decoding: the directory, and each entry as PNG or as a DIB with its AND mask.
#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/bmp_dib.h"
#include "platform/gdi/internal/decoders.h"

namespace vexo::image_internal {
namespace {

bool is_png(const uint8_t* begin, const uint8_t* end) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return end - begin >= 8 && std::memcmp(begin, kSignature, 8) == 0;
}

// The mask of a PNG entry: its fully transparent pixels.
void mask_from_alpha(const Image& image, std::vector<uint8_t>* mask) {
  const std::vector<uint8_t>& px = image.frames[0].pixels;
  mask->resize(px.size() / 4);
  for (size_t i = 0; i < mask->size(); ++i) (*mask)[i] = px[4 * i + 3] == 0;
}

bool decode_dib_entry(const uint8_t* begin, const uint8_t* end, Image* out, std::vector<uint8_t>* mask,
                      std::string* error) {
  DibHeader h;
  if (!read_dib_header(begin, end, &h, error)) return false;
  // The stored height covers the picture and the AND mask below it.
  const int rows = h.rows / 2;
  if (!fits_budget(h.width, rows, 1, error)) return false;
  size_t colors = 0;
  if (h.bpp <= 8) colors = std::min<size_t>(h.colors_used ? h.colors_used : (size_t{1} << h.bpp), size_t{1} << h.bpp);
  const uint8_t* palette = begin + h.header_size + h.masks_size;
  if (static_cast<size_t>(end - palette) < colors * h.palette_entry) {
    *error = "truncated icon palette";
    return false;
  }
  const uint8_t* bits = palette + colors * h.palette_entry;
  out->width = h.width;
  out->height = rows;
  out->frames.assign(1, ImageFrame{});
  std::vector<uint8_t>& px = out->frames[0].pixels;
  px.resize(static_cast<size_t>(h.width) * rows * 4);
  if (!decode_dib_pixels(h, palette, bits, bits, end, rows, px.data(), error)) return false;

  // 32-bit icons keep alpha in the fourth byte; the AND mask decides where none is given.
  bool has_alpha = false;
  if (h.bpp == 32) {
    for (int y = 0; y < rows; ++y) {
      const uint8_t* row = bits + static_cast<size_t>(rows - 1 - y) * h.stride;
      for (int x = 0; x < h.width; ++x) {
        px[(static_cast<size_t>(y) * h.width + x) * 4 + 3] = row[4 * x + 3];
        has_alpha = has_alpha || row[4 * x + 3] != 0;
      }
    }
  }
  const size_t mask_stride = ((static_cast<size_t>(h.width) + 31) / 32) * 4;
  const uint8_t* and_bits = bits + h.stride * rows;
  const bool mask_present = static_cast<size_t>(end - and_bits) / mask_stride >= static_cast<size_t>(rows);
  if (!mask_present && !has_alpha) {
    *error = "truncated icon mask";
    return false;
  }
  mask->assign(static_cast<size_t>(h.width) * rows, 0);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = mask_present ? and_bits + static_cast<size_t>(rows - 1 - y) * mask_stride : nullptr;
    for (int x = 0; x < h.width; ++x) {
      const size_t i = static_cast<size_t>(y) * h.width + x;
      const bool and_bit = row && ((row[x >> 3] >> (7 - (x & 7))) & 1);
      if (has_alpha) {
        (*mask)[i] = px[4 * i + 3] == 0;
      } else {
        (*mask)[i] = and_bit;
        px[4 * i + 3] = and_bit ? 0 : 255;
      }
    }
  }
  premultiply(px.data(), px.size() / 4);
  return true;
}

}  // namespace

bool icon_directory(const uint8_t* begin, const uint8_t* end, bool* is_cursor, std::vector<IconEntry>* entries,
                    std::string* error) {
  entries->clear();
  const size_t size = static_cast<size_t>(end - begin);
  if (size < 6 || u16(begin) != 0 || (u16(begin + 2) != 1 && u16(begin + 2) != 2)) {
    *error = "not an icon or cursor file";
    return false;
  }
  *is_cursor = u16(begin + 2) == 2;
  const size_t count = u16(begin + 4);
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
    const uint8_t* e = begin + 6 + 16 * i;
    IconEntry entry;
    entry.width = e[0] ? e[0] : 256;
    entry.height = e[1] ? e[1] : 256;
    if (*is_cursor) {
      entry.hotspot_x = u16(e + 4);
      entry.hotspot_y = u16(e + 6);
    } else {
      entry.bpp = u16(e + 6);
    }
    entry.size = u32(e + 8);
    entry.offset = u32(e + 12);
    if (entry.size > 0 && entry.offset <= size && entry.size <= size - entry.offset) entries->push_back(entry);
  }
  if (entries->empty()) {
    *error = "icon without usable entries";
    return false;
  }
  return true;
}

bool decode_icon_entry(const uint8_t* begin, const uint8_t* end, const IconEntry& entry, Image* out,
                       std::vector<uint8_t>* mask, std::string* error) {
  const size_t size = static_cast<size_t>(end - begin);
  if (entry.offset > size || entry.size > size - entry.offset) {
    *error = "icon entry outside the file";
    return false;
  }
  const uint8_t* data = begin + entry.offset;
  const uint8_t* data_end = data + entry.size;
  if (is_png(data, data_end)) {
    if (!decode_png(data, data_end, out, error)) return false;
    mask_from_alpha(*out, mask);
    return true;
  }
  return decode_dib_entry(data, data_end, out, mask, error);
}

bool decode_ico(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error) {
  bool is_cursor = false;
  std::vector<IconEntry> entries;
  if (!icon_directory(begin, end, &is_cursor, &entries, error)) return false;
  std::stable_sort(entries.begin(), entries.end(), [](const IconEntry& a, const IconEntry& b) {
    const int64_t area_a = int64_t{a.width} * a.height, area_b = int64_t{b.width} * b.height;
    return area_a != area_b ? area_a > area_b : a.bpp > b.bpp;
  });
  std::vector<uint8_t> mask;
  for (const IconEntry& entry : entries) {
    if (decode_icon_entry(begin, end, entry, out, &mask, error)) return true;
  }
  return false;
}

}  // namespace vexo::image_internal
