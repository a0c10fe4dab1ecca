#include "ui/guibase/controls/du_static_ex.h"

#include "ui/guibase/controls/text_break.h"
#include "ui/guibase/core/draw_text_alpha.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_static_ex() { return new duStaticEx; }

const PluginClassRegistrar kStaticEx({"staticex", create_static_ex, nullptr, nullptr});

constexpr UINT kSingleLine = 0x20;

}  // namespace

void duStaticEx::Destroy() { delete this; }

LPCWSTR duStaticEx::GetType() { return u"duStaticEx"; }

void duStaticEx::SetText(LPCWSTR text) {
  duPlugin::SetText(text);
  lines_.clear();
}

void duStaticEx::Resize(const RECT* parent_rect) {
  RECT before;
  GetRect(&before);
  duPlugin::Resize(parent_rect);
  RECT after;
  GetRect(&after);
  if (after.right - after.left != before.right - before.left || after.bottom - after.top != before.bottom - before.top) {
    lines_.clear();
  }
}

void duStaticEx::OnCreate() {
  AddProperty(u"font", DU_PROPERTY_FONT, font_);
  AddProperty(u"linespace", DU_PROPERTY_LONG, &linespace_);
  AddProperty(u"textcolor", DU_PROPERTY_COLOR, &textcolor_);
  AddProperty(u"autosize", DU_PROPERTY_BOOL, &autosize_);
}

void duStaticEx::OnInit() {}

duFont* duStaticEx::FontResource() { return static_cast<duFont*>(GetResObj(font_, DU_RES_FONT)); }

HFONT duStaticEx::DrawingFont() {
  duFont* font = FontResource();
  return font != nullptr ? font->GetHFont() : nullptr;
}

int duStaticEx::CalcLines() {
  const std::u16string_view text = GetText();
  RECT rect;
  GetRect(&rect);
  const int64_t width = int64_t{rect.right} - rect.left;
  if (text.empty() || width <= 0 || rect.bottom - rect.top <= 0) return 0;
  if (!lines_.empty()) return clamp_to_int(int64_t{lines_.back().top} + lines_.back().height);
  // Measured with the font the lines are drawn with (DrawTextAlpha's default without one).
  ScreenTextDc screen(GetHwnd(), DrawingFont());
  if (screen.dc() == nullptr) return 0;
  int64_t y = 0;
  int last_height = 0;
  size_t start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = next_char_end(text, pos);
    const SIZE size = measure_line(screen.dc(), text.substr(start, end - start));
    last_height = size.cy;
    if (text[end - 1] == u'\n') {
      lines_.push_back({clamp_to_int(y), size.cy, std::u16string(text.substr(start, end - start))});
      y += int64_t{size.cy} + linespace_;
      start = pos = end;
    } else if (size.cx > width && pos > start) {
      // The candidate's last character starts the next line.
      lines_.push_back({clamp_to_int(y), size.cy, std::u16string(text.substr(start, pos - start))});
      y += int64_t{size.cy} + linespace_;
      start = pos;
    } else {
      pos = end;
    }
  }
  if (start < text.size()) lines_.push_back({clamp_to_int(y), last_height, std::u16string(text.substr(start))});
  return lines_.empty() ? 0 : clamp_to_int(y + last_height);
}

int duStaticEx::GetLineCount() { return static_cast<int>(lines_.size()); }

LPCWSTR duStaticEx::GetLineText(int index) {
  if (index < 1 || index > GetLineCount()) return nullptr;
  return lines_[static_cast<size_t>(index - 1)].text.c_str();
}

void duStaticEx::MeasureLines(int count, SIZE* out) {
  LPCWSTR line = GetLineText(count);
  if (count == 0 || line == nullptr || out == nullptr) return;
  *out = SIZE{0, 0};
  if (line[0] == 0) return;
  ScreenTextDc screen(GetHwnd(), DrawingFont());
  if (screen.dc() == nullptr) return;
  const SIZE size = measure_line(screen.dc(), line);
  *out = SIZE{size.cx, clamp_to_int(int64_t{count} * (int64_t{size.cy} + linespace_))};
}

void duStaticEx::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  const RECT own{0, 0, width, rect.bottom - rect.top};
  if (duStyleGroup* group = static_cast<duStyleGroup*>(GetResObj(GetStyle(), DU_RES_STYLEGROUP))) {
    group->DrawNoText(dc, &own, DU_STATE_ALL, nullptr, GetAlpha());
  }
  if (GetText()[0] == 0) return;
  if (lines_.empty()) CalcLines();
  duFont* font = FontResource();
  for (const Line& line : lines_) {
    const RECT area{0, line.top, width, clamp_to_int(int64_t{line.top} + line.height)};
    DrawTextAlpha(dc, font, textcolor_, line.text.c_str(), static_cast<int>(line.text.size()), &area, kSingleLine,
                  GetAlpha());
  }
}

LPCWSTR duStaticEx::GetFont() { return font_; }
void duStaticEx::SetFont(LPCWSTR font) { duCopyName(font_, DU_NAME_SIZE, font); }
COLORREF duStaticEx::GetTextColor() { return textcolor_; }
void duStaticEx::SetTextColor(COLORREF color) { textcolor_ = color; }
int duStaticEx::GetLineSpace() { return linespace_; }
void duStaticEx::SetLineSpace(int space) { linespace_ = space; }
