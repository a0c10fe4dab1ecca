// The text engine: the layer's fontconfig configuration, Pango layouts for LOGFONTW, and
// rasterisation into coverage.
#include "platform/gdi/internal/text_engine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace vexo::gdi {
namespace {

// Face names of the system and the families they stand for.
struct Alias {
  const char* face;
  const char* family;
};
constexpr Alias kAliases[] = {
    {"微软雅黑", "WenQuanYi Micro Hei"},
    {"MS Shell Dlg", "WenQuanYi Micro Hei"},
    {"宋体", "WenQuanYi Zen Hei"},
    {"System", "WenQuanYi Zen Hei"},
};
constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";

// The configuration: the system's font folders, the aliases, a fallback, fixed rendering, and
// synthetic bold and oblique for families without such faces. Nothing of the user's.
std::string config_text() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "<dir>/usr/share/fonts</dir>\n<dir>/usr/local/share/fonts</dir>\n"
      "<cachedir>/var/cache/fontconfig</cachedir>\n<cachedir prefix=\"xdg\">fontconfig</cachedir>\n";
  for (const Alias& a : kAliases) {
    xml += std::string("<alias binding=\"same\"><family>") + a.face + "</family><prefer><family>" + a.family +
           "</family></prefer></alias>\n";
  }
  xml += std::string("<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\"><string>") +
         kFallbackFamily + "</string></edit></match>\n";
  xml +=
      "<match target=\"font\">"
      "<edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>"
      "<edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>"
      "<edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>"
      "<edit name=\"autohint\" mode=\"assign\"><bool>false</bool></edit>"
      "<edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>"
      "<edit name=\"lcdfilter\" mode=\"assign\"><const>lcdnone</const></edit>"
      "<edit name=\"embeddedbitmap\" mode=\"assign\"><bool>false</bool></edit>"
      "</match>\n"
      "<match target=\"font\"><test name=\"weight\" compare=\"less_eq\"><const>medium</const></test>"
      "<test target=\"pattern\" name=\"weight\" compare=\"more_eq\"><const>bold</const></test>"
      "<edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit>"
      "<edit name=\"weight\" mode=\"assign\"><const>bold</const></edit></match>\n"
      "<match target=\"font\"><test name=\"slant\"><const>roman</const></test>"
      "<test target=\"pattern\" name=\"slant\" compare=\"not_eq\"><const>roman</const></test>"
      "<edit name=\"matrix\" mode=\"assign\"><times><name>matrix</name><matrix><double>1</double>"
      "<double>0.2</double><double>0</double><double>1</double></matrix></times></edit>"
      "<edit name=\"slant\" mode=\"assign\"><const>oblique</const></edit></match>\n"
      "</fontconfig>\n";
  return xml;
}

// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD), with the byte offset of each UTF-16 unit
// and of the end.
struct Utf8 {
  std::string text;
  std::vector<int> offset;  // size: UTF-16 length + 1
};

Utf8 to_utf8(std::u16string_view s) {
  Utf8 u;
  u.offset.reserve(s.size() + 1);
  for (size_t i = 0; i < s.size(); ++i) {
    u.offset.push_back(static_cast<int>(u.text.size()));
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      u.offset.push_back(static_cast<int>(u.text.size()));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == 0) {
      c = 0xFFFD;  // Pango stops at a NUL
    }
    if (c < 0x80) {
      u.text += static_cast<char>(c);
    } else if (c < 0x800) {
      u.text += static_cast<char>(0xC0 | (c >> 6));
      u.text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      u.text += static_cast<char>(0xE0 | (c >> 12));
      u.text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      u.text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      u.text += static_cast<char>(0xF0 | (c >> 18));
      u.text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      u.text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      u.text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  u.offset.push_back(static_cast<int>(u.text.size()));
  return u;
}

std::string face_utf8(const LOGFONTW& f) {
  size_t n = 0;
  while (n < LF_FACESIZE && f.lfFaceName[n]) ++n;
  std::string face = to_utf8(std::u16string_view(f.lfFaceName, n)).text;
  std::replace(face.begin(), face.end(), ',', ' ');  // Pango reads a comma as a list of families
  return face.empty() ? kFallbackFamily : face;
}

class Engine {
 public:
  Engine() {
    config_ = FcConfigCreate();
    const std::string xml = config_text();
    FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
    FcConfigBuildFonts(config_);
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_), config_);
    context_ = pango_font_map_create_context(map_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    pango_context_set_language(context_, pango_language_from_string("zh-cn"));
    layout_ = pango_layout_new(context_);
  }

  std::mutex mu;

  // A layout of one line of text in the font; valid until the next call. Require: mu held.
  PangoLayout* layout(const LOGFONTW& f, const std::string& utf8, PangoAttrList* extra = nullptr) {
    pango_layout_set_font_description(layout_, description(f));
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    PangoAttrList* attrs = extra ? pango_attr_list_ref(extra) : pango_attr_list_new();
    if (f.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (f.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);
    return layout_;
  }

  FcConfig* config() const { return config_; }

  // Adds the faces of a font file to the configuration; how many were added. Require: mu held.
  int add_font_file(const std::string& path) {
    if (added_files_.count(path)) return 0;
    FcFontSet* before = FcConfigGetFonts(config_, FcSetApplication);
    const int had = before ? before->nfont : 0;
    if (!FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(path.c_str()))) return 0;
    FcFontSet* after = FcConfigGetFonts(config_, FcSetApplication);
    const int added = (after ? after->nfont : 0) - had;
    if (added > 0) {
      added_files_.insert(path);
      // Pango looks again, and faces resolved before may resolve to the new fonts now.
      pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map_));
      descriptions_.clear();
      metrics_.clear();
    }
    return added;
  }

  // Cached metrics of a font, or null. Require: mu held.
  const TEXTMETRICW* cached_metrics(const LOGFONTW& f) {
    auto it = metrics_.find(key_of(f));
    return it == metrics_.end() ? nullptr : &it->second;
  }
  void cache_metrics(const LOGFONTW& f, const TEXTMETRICW& tm) {
    if (metrics_.size() >= 512) metrics_.clear();
    metrics_[key_of(f)] = tm;
  }

 private:
  using Key = std::tuple<std::string, LONG, LONG, BYTE, BYTE, BYTE>;

  static Key key_of(const LOGFONTW& f) {
    return Key{face_utf8(f), f.lfHeight, f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut};
  }

  // The Pango description of a LOGFONTW, cached. Require: mu held.
  const PangoFontDescription* description(const LOGFONTW& f) {
    const Key key = key_of(f);
    auto it = descriptions_.find(key);
    if (it != descriptions_.end()) return it->second.get();
    if (descriptions_.size() >= 512) descriptions_.clear();
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, std::get<0>(key).c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(std::clamp<LONG>(f.lfWeight ? f.lfWeight : 400, 100, 1000)));
    pango_font_description_set_style(d, f.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, em_pixels(d, f.lfHeight) * PANGO_SCALE);
    auto owned = std::shared_ptr<PangoFontDescription>(d, pango_font_description_free);
    descriptions_[key] = owned;
    return owned.get();
  }

  // The em size for a LOGFONTW height: -h is the em, h > 0 the cell (ascent + descent), 0 a
  // 16-pixel cell.
  double em_pixels(PangoFontDescription* d, LONG height) {
    if (height < 0) return std::min<double>(-static_cast<double>(height), 2048);
    const double cell = height == 0 ? 16 : std::min<double>(height, 2048);
    constexpr double kProbe = 1000;
    pango_font_description_set_absolute_size(d, kProbe * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(context_, d, nullptr);
    const double probe_cell = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                              static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(m);
    return probe_cell > 0 ? cell * kProbe / probe_cell : cell;
  }

  FcConfig* config_;
  PangoFontMap* map_;
  PangoContext* context_;
  PangoLayout* layout_;
  std::map<Key, std::shared_ptr<PangoFontDescription>> descriptions_;
  std::map<Key, TEXTMETRICW> metrics_;
  std::set<std::string> added_files_;  // by add_font_file
};

Engine& engine() {
  static Engine* e = new Engine;  // never destroyed: threads may draw text while the process exits
  return *e;
}

TextRun run_of(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  TextRun run;
  run.width = logical.width;
  run.height = logical.height;
  run.ascent = PANGO_PIXELS(pango_layout_get_baseline(layout));
  return run;
}

std::u16string from_utf8(const char* s) {
  std::u16string out;
  for (size_t i = 0; s[i];) {
    const auto b = static_cast<unsigned char>(s[i]);
    uint32_t c;
    int n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if (b < 0xE0) {
      c = b & 0x1F;
      n = 2;
    } else if (b < 0xF0) {
      c = b & 0x0F;
      n = 3;
    } else {
      c = b & 0x07;
      n = 4;
    }
    for (int k = 1; k < n && s[i + k]; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Calls fn with every font of the configuration: the system's, then those added by
// AddFontResourceExW.
template <class Fn>
void for_each_font(FcConfig* config, Fn fn) {
  for (FcSetName set : {FcSetSystem, FcSetApplication}) {
    FcFontSet* fonts = FcConfigGetFonts(config, set);
    for (int i = 0; fonts && i < fonts->nfont; ++i) fn(fonts->fonts[i]);
  }
}

bool family_installed(const char* family) {
  bool found = false;
  for_each_font(engine().config(), [&](FcPattern* font) {
    FcChar8* name = nullptr;
    for (int k = 0; !found && FcPatternGetString(font, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
      found = std::string(reinterpret_cast<char*>(name)) == family;
    }
  });
  return found;
}

}  // namespace

TEXTMETRICW text_metrics(const LOGFONTW& font) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  if (const TEXTMETRICW* cached = e.cached_metrics(font)) return *cached;
  TEXTMETRICW tm{};
  PangoLayout* layout = e.layout(font, "x");
  const TextRun x = run_of(layout);
  const double em = pango_font_description_get_size(pango_layout_get_font_description(layout)) /
                    static_cast<double>(PANGO_SCALE);
  const TextRun ideograph = run_of(e.layout(font, "国"));
  tm.tmHeight = x.height;
  tm.tmAscent = x.ascent;
  tm.tmDescent = x.height - x.ascent;
  tm.tmInternalLeading = std::max<LONG>(0, x.height - static_cast<LONG>(std::lround(em)));
  tm.tmAveCharWidth = x.width;
  tm.tmMaxCharWidth = std::max(x.width, ideograph.width);
  tm.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x25A1;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = font.lfItalic;
  tm.tmUnderlined = font.lfUnderline;
  tm.tmStruckOut = font.lfStrikeOut;
  tm.tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS | 0x04;  // TMPF_TRUETYPE
  tm.tmCharSet = GB2312_CHARSET;
  e.cache_metrics(font, tm);
  return tm;
}

TextRun measure_text(const LOGFONTW& font, std::u16string_view text) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  const Utf8 u = to_utf8(text);
  TextRun run = run_of(e.layout(font, u.text));
  if (text.empty()) run.width = 0;
  return run;
}

std::vector<int> prefix_widths(const LOGFONTW& font, std::u16string_view text, const std::vector<size_t>& ends) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  const Utf8 u = to_utf8(text);
  PangoLayout* layout = e.layout(font, u.text);
  std::vector<int> out;
  out.reserve(ends.size());
  for (size_t end : ends) {
    end = std::min(end, text.size());
    int x = 0;
    if (end == text.size()) {
      PangoRectangle logical;
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      x = logical.width;
    } else {
      pango_layout_index_to_line_x(layout, u.offset[end], FALSE, nullptr, &x);
      x = PANGO_PIXELS(x);
    }
    out.push_back(x);
  }
  return out;
}

std::vector<size_t> break_opportunities(std::u16string_view text) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  const Utf8 u = to_utf8(text);
  const int chars = static_cast<int>(g_utf8_strlen(u.text.data(), static_cast<gssize>(u.text.size())));
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
  pango_get_log_attrs(u.text.data(), static_cast<int>(u.text.size()), -1, pango_language_from_string("zh-cn"),
                      attrs.data(), chars + 1);
  // Character index -> UTF-16 position.
  std::vector<size_t> position;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool low_half = i > 0 && text[i] >= 0xDC00 && text[i] <= 0xDFFF && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    if (!low_half) position.push_back(i);
  }
  std::vector<size_t> out;
  for (int c = 1; c < chars; ++c) {
    if (attrs[c].is_line_break) out.push_back(position[c]);
  }
  return out;
}

Coverage rasterize_text(const LOGFONTW& font, std::u16string_view text, const std::vector<size_t>& underline_at) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  const Utf8 u = to_utf8(text);
  PangoAttrList* marks = pango_attr_list_new();
  for (size_t at : underline_at) {
    if (at >= text.size()) continue;
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = u.offset[at];
    a->end_index = u.offset[at + 1];
    pango_attr_list_insert(marks, a);
  }
  PangoLayout* layout = e.layout(font, u.text, marks);
  pango_attr_list_unref(marks);
  const TextRun run = run_of(layout);
  Coverage c;
  c.width = text.empty() ? 0 : run.width;
  c.height = run.height;
  if (c.width <= 0 || c.height <= 0) return c;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, c.width, c.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return Coverage{};
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  c.alpha.resize(static_cast<size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y) std::copy(data + y * stride, data + y * stride + c.width, c.alpha.data() + y * c.width);
  cairo_surface_destroy(s);
  return c;
}

std::vector<std::u16string> font_families() {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  std::set<std::u16string> names;
  for_each_font(e.config(), [&](FcPattern* font) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch) names.insert(from_utf8(reinterpret_cast<const char*>(name)));
  });
  return std::vector<std::u16string>(names.begin(), names.end());
}

int add_font_file(std::u16string_view path) {
  const std::string utf8 = to_utf8(path).text;
  if (utf8.empty() || utf8.find('\0') != std::string::npos) return 0;
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  return e.add_font_file(utf8);
}

std::vector<std::u16string> installed_aliases() {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(e.mu);
  std::vector<std::u16string> out;
  for (const Alias& a : kAliases) {
    if (family_installed(a.family)) out.push_back(from_utf8(a.face));
  }
  return out;
}

}  // namespace vexo::gdi
