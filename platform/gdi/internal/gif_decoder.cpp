// GIF decoding with giflib: frames read record by record and composed on the logical screen.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/internal/decoders.h"

namespace vexo::image_internal {
namespace {

// More frames than this are refused (giflib keeps a record per frame).
constexpr int kMaxGifFrames = 4096;

struct GifInput {
  const uint8_t* next;
  const uint8_t* end;
};

int read_input(GifFileType* gif, GifByteType* out, int length) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const int n = static_cast<int>(std::min<ptrdiff_t>(length, in->end - in->next));
  std::memcpy(out, in->next, static_cast<size_t>(n));
  in->next += n;
  return n;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

struct Rect {
  int x0, y0, x1, y1;  // cut to the screen
};

// The screen as composed so far, and what the last frame asks to be done before the next.
struct Composer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> canvas;    // premultiplied pixels, 0 = transparent
  std::vector<uint32_t> previous;  // the screen before the last frame (disposal 3)
  int disposal = 0;
  Rect last{0, 0, 0, 0};

  void dispose() {
    if (disposal == 2) {
      for (int y = last.y0; y < last.y1; ++y) {
        std::fill(canvas.begin() + y * width + last.x0, canvas.begin() + y * width + last.x1, 0u);
      }
    } else if (disposal == 3 && !previous.empty()) {
      canvas = previous;
    }
  }
};

// Reads one frame's indices, rows in file order (interlaced or not), into `indices`.
bool read_indices(GifFileType* gif, int w, int h, std::vector<GifPixelType>* indices) {
  indices->assign(static_cast<size_t>(w) * h, 0);
  if (!gif->Image.Interlace) {
    for (int y = 0; y < h; ++y) {
      if (DGifGetLine(gif, indices->data() + static_cast<size_t>(y) * w, w) == GIF_ERROR) return false;
    }
    return true;
  }
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < h; y += kStep[pass]) {
      if (DGifGetLine(gif, indices->data() + static_cast<size_t>(y) * w, w) == GIF_ERROR) return false;
    }
  }
  return true;
}

bool read_frame(GifFileType* gif, const GraphicsControlBlock& gcb, Composer* c, Image* out, std::string* error) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) {
    *error = "bad GIF frame header";
    return false;
  }
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (d.Width < 1 || d.Height < 1 || !map) {
    *error = "bad GIF frame";
    return false;
  }
  if (static_cast<int>(out->frames.size()) >= kMaxGifFrames ||
      !fits_budget(c->width, c->height, static_cast<int64_t>(out->frames.size()) + 1, error) ||
      !fits_budget(d.Width, d.Height, 1, error)) {
    if (error->empty()) *error = "too many GIF frames";
    return false;
  }
  std::vector<GifPixelType> indices;
  if (!read_indices(gif, d.Width, d.Height, &indices)) {
    *error = "truncated GIF frame";
    return false;
  }
  c->dispose();
  if (gcb.DisposalMode == DISPOSE_PREVIOUS) c->previous = c->canvas;
  const Rect r{std::clamp(d.Left, 0, c->width), std::clamp(d.Top, 0, c->height),
               std::clamp(d.Left + d.Width, 0, c->width), std::clamp(d.Top + d.Height, 0, c->height)};
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      const int index = indices[static_cast<size_t>(y - d.Top) * d.Width + (x - d.Left)];
      if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
      const GifColorType& rgb = map->Colors[index];
      c->canvas[static_cast<size_t>(y) * c->width + x] =
          0xFF000000u | (static_cast<uint32_t>(rgb.Red) << 16) | (rgb.Green << 8) | rgb.Blue;
    }
  }
  c->disposal = gcb.DisposalMode;
  c->last = r;
  ImageFrame frame;
  frame.delay_ms = gcb.DelayTime * 10;
  frame.pixels.resize(c->canvas.size() * 4);
  std::memcpy(frame.pixels.data(), c->canvas.data(), frame.pixels.size());
  out->frames.push_back(std::move(frame));
  return true;
}

}  // namespace

bool decode_gif(const uint8_t* begin, const uint8_t* end, Image* out, std::string* error) {
  GifInput input{begin, end};
  int open_error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, read_input, &open_error));
  if (!gif) {
    const char* why = GifErrorString(open_error);
    *error = std::string("bad GIF: ") + (why ? why : "unreadable");
    return false;
  }
  if (!fits_budget(gif->SWidth, gif->SHeight, 1, error)) return false;
  Composer c;
  c.width = gif->SWidth;
  c.height = gif->SHeight;
  c.canvas.assign(static_cast<size_t>(c.width) * c.height, 0);
  out->width = c.width;
  out->height = c.height;
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;  // a cut-off tail ends the picture
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      std::string why;
      if (!read_frame(gif.get(), gcb, &c, out, &why)) {
        if (out->frames.empty()) {
          *error = why;
          return false;
        }
        break;  // keep the frames before the bad one
      }
      gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) break;
      }
    }
  }
  if (out->frames.empty()) {
    *error = "GIF without frames";
    return false;
  }
  return true;
}

}  // namespace vexo::image_internal
