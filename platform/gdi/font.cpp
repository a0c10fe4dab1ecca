// Fonts and single-line text: CreateFontW, metrics, extents, TextOutW, ExtTextOutW, DrawStateW,
// EnumFontsW, AddFontResourceExW, and the line drawer the other text calls share.
#include "platform/gdi/font.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/text_draw.h"
#include "platform/gdi/internal/text_engine.h"

namespace vexo::gdi {
namespace {

// The quarter turns of an escapement (tenths of a degree, counter-clockwise).
int quarter_turns(LONG escapement) {
  const LONG e = ((escapement % 3600) + 3600) % 3600;
  return static_cast<int>(((e + 450) / 900) % 4);
}

// Coverage turned by quarter turns counter-clockwise (on the screen) around the cell's top left,
// and the offset of the turned box from that corner.
Coverage turned(const Coverage& in, int turns, int* dx, int* dy) {
  *dx = 0;
  *dy = 0;
  if (turns == 0) return in;
  Coverage out;
  const bool sideways = turns % 2 == 1;
  out.width = sideways ? in.height : in.width;
  out.height = sideways ? in.width : in.height;
  out.alpha.resize(in.alpha.size());
  for (int v = 0; v < in.height; ++v) {
    for (int u = 0; u < in.width; ++u) {
      int x, y;  // in the turned box
      switch (turns) {
        case 1: x = v; y = in.width - 1 - u; break;                  // text runs up
        case 2: x = in.width - 1 - u; y = in.height - 1 - v; break;  // upside down
        default: x = in.height - 1 - v; y = u; break;                // text runs down
      }
      out.alpha[static_cast<size_t>(y) * out.width + x] = in.alpha[static_cast<size_t>(v) * in.width + u];
    }
  }
  switch (turns) {
    case 1: *dy = -in.width; break;
    case 2: *dx = -in.width; *dy = -in.height; break;
    default: *dx = -in.height; break;
  }
  return out;
}

size_t length_of(LPCWSTR text, int count) {
  if (count >= 0) return static_cast<size_t>(count);
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

const LOGFONTW& dc_font(const DeviceContext& dc) { return dc.font.object->logfont; }

int draw_text_line(Canvas& c, const LOGFONTW& font, const TextLine& line) {
  const Coverage flat = rasterize_text(font, line.text, line.underline_at);
  const int turns = quarter_turns(font.lfEscapement);
  int dx = 0, dy = 0;
  if (line.align & DT_CENTER) {
    dx = (line.align_width - flat.width) / 2;
  } else if (line.align & DT_RIGHT) {
    dx = line.align_width - flat.width;
  }
  const int shift = dx;
  const Coverage cov = turned(flat, turns, &dx, &dy);
  dx += shift;
  RECT box{line.x + dx, line.y + dy, line.x + dx + cov.width, line.y + dy + cov.height};
  if (line.clip) box = intersect(box, *line.clip);
  if (box.right <= box.left || box.bottom <= box.top) return flat.width;
  if (line.opaque) fill_rect(c, box, Paint::solid(c.dc->bk_color), R2_COPYPEN);
  // Cut the coverage to the box: its row y starts at column box.left.
  const int ox = box.left - (line.x + dx), oy = box.top - (line.y + dy);
  fill_coverage(c, box, cov.alpha.data() + static_cast<size_t>(oy) * cov.width + ox, cov.width,
                Paint::solid(line.color), R2_COPYPEN);
  return flat.width;
}

}  // namespace vexo::gdi

using vexo::gdi::Canvas;
using vexo::gdi::DeviceContext;

extern "C" {

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<vexo::gdi::Font>();
  f->logfont = *font;
  f->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(vexo::gdi::insert(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeout, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeout != 0);
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
  return vexo::gdi::with_dc(hdc, FALSE, [&](DeviceContext& dc) {
    if (!metrics) return FALSE;
    *metrics = vexo::gdi::text_metrics(vexo::gdi::dc_font(dc));
    return TRUE;
  });
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  return vexo::gdi::with_dc(hdc, FALSE, [&](DeviceContext& dc) {
    if (!size || count < 0 || (!text && count > 0)) return FALSE;
    const vexo::gdi::TextRun run =
        vexo::gdi::measure_text(vexo::gdi::dc_font(dc), std::u16string_view(text ? text : u"", count));
    *size = SIZE{run.width, run.height};
    return TRUE;
  });
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  return vexo::gdi::with_dc(hdc, FALSE, [&](DeviceContext& dc) {
    if ((!text && count > 0) || dx) return FALSE;
    auto canvas = Canvas::of(dc);
    if (!canvas) return TRUE;
    RECT clip{};
    if (rect) clip = canvas->to_bitmap(*rect);
    if ((options & ETO_OPAQUE) && rect) {
      vexo::gdi::fill_rect(*canvas, clip, vexo::gdi::Paint::solid(dc.bk_color), R2_COPYPEN);
    }
    if (count == 0) return TRUE;
    vexo::gdi::TextLine line;
    line.text = std::u16string_view(text, count);
    const POINT at = canvas->to_bitmap(x, y);
    line.x = at.x;
    line.y = at.y;
    line.color = dc.text_color;
    line.opaque = dc.bk_mode == OPAQUE;
    line.clip = (options & ETO_CLIPPED) && rect ? &clip : nullptr;
    vexo::gdi::draw_text_line(*canvas, vexo::gdi::dc_font(dc), line);
    return TRUE;
  });
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, UINT count) {
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL DrawStateW(HDC hdc, HBRUSH, DRAWSTATEPROC, LPARAM l_data, WPARAM w_data, int x, int y, int, int, UINT flags) {
  return vexo::gdi::with_dc(hdc, FALSE, [&](DeviceContext& dc) {
    const auto* text = reinterpret_cast<LPCWSTR>(l_data);
    if ((flags & 0x000F) != DST_TEXT || !text) return FALSE;
    const size_t n = w_data ? w_data : vexo::gdi::length_of(text, -1);
    auto canvas = Canvas::of(dc);
    if (!canvas) return TRUE;
    vexo::gdi::TextLine line;
    line.text = std::u16string_view(text, n);
    const POINT at = canvas->to_bitmap(x, y);
    line.x = at.x;
    line.y = at.y;
    const LOGFONTW& font = vexo::gdi::dc_font(dc);
    if (flags & DSS_DISABLED) {
      line.color = GetSysColor(COLOR_3DHILIGHT);
      line.x += 1;
      line.y += 1;
      vexo::gdi::draw_text_line(*canvas, font, line);
      line.x -= 1;
      line.y -= 1;
      line.color = GetSysColor(COLOR_3DSHADOW);
    } else {
      line.color = dc.text_color;
    }
    vexo::gdi::draw_text_line(*canvas, font, line);
    return TRUE;
  });
}

int EnumFontsW(HDC, LPCWSTR face, FONTENUMPROCW proc, LPARAM param) {
  if (!proc) return 0;
  std::vector<std::u16string> names = vexo::gdi::font_families();
  for (std::u16string& alias : vexo::gdi::installed_aliases()) names.push_back(std::move(alias));
  int result = 0;
  for (const std::u16string& name : names) {
    if (face && name != std::u16string_view(face)) continue;
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), lf.lfFaceName);
    const TEXTMETRICW tm = vexo::gdi::text_metrics(lf);
    result = proc(&lf, &tm, TRUETYPE_FONTTYPE, param);
    if (result == 0) break;
  }
  return result;
}

int AddFontResourceExW(LPCWSTR name, DWORD flags, void* reserved) {
  if (!name || reserved || (flags & ~FR_PRIVATE)) return 0;
  return vexo::gdi::add_font_file(name);
}

}  // extern "C"
