#include "ui/guibase/core/du_text_style.h"

#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "ui/guibase/core/draw_text_alpha.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/xml_readers.h"

void duTextStyle::Destroy() { delete this; }

LPCWSTR duTextStyle::GetType() { return u"duTextStyle"; }

int duTextStyle::GetStyleType() { return DU_STYLE_TEXT; }

int duTextStyle::OnCreate(tinyxml2::XMLElement* element) {
  duStyleBase::OnCreate(element);
  text_color_ = XmlGetColor(element, "textcolor");
  XmlGetBool(element, "bsingleline", &single_line_);
  font_ = XmlGetWString(element, "font");
  h_align_ = XmlGetWString(element, "halign");
  v_align_ = XmlGetWString(element, "valign");
  return 1;
}

UINT duTextStyle::GetDrawFlags() const {
  UINT flags = 0;
  if (_wcsicmp(h_align_.c_str(), u"center") == 0) {
    flags |= DT_CENTER;
  } else if (_wcsicmp(h_align_.c_str(), u"right") == 0) {
    flags |= DT_RIGHT;
  }
  if (_wcsicmp(v_align_.c_str(), u"center") == 0) {
    flags |= DT_VCENTER;
  } else if (_wcsicmp(v_align_.c_str(), u"bottom") == 0) {
    flags |= DT_BOTTOM;
  }
  if (single_line_ != 0) flags |= DT_SINGLELINE;
  return flags;
}

void duTextStyle::Draw(HDC dc, const RECT* rect, LPCWSTR text, int alpha) {
  if (dc == nullptr || rect == nullptr || text == nullptr || text[0] == 0 || alpha == 0) return;
  duFont* font = GetResManager() != nullptr
                     ? static_cast<duFont*>(GetResManager()->GetResObj(font_.c_str(), DU_RES_FONT))
                     : nullptr;
  RECT item;
  CalcItemRect(*rect, &item);
  const size_t length = vexo::wlen(text);
  DrawTextAlpha(dc, font, text_color_, text, length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length),
                &item, GetDrawFlags(), alpha);
}

HFONT duTextStyle::GetHFont() {
  if (GetResManager() == nullptr) return nullptr;
  auto* font = static_cast<duFont*>(GetResManager()->GetResObj(font_.c_str(), DU_RES_FONT));
  return font != nullptr ? font->GetHFont() : nullptr;
}

void duTextStyle::GetTextSize(LPCWSTR text, SIZE* size) {
  if (size == nullptr) return;
  *size = SIZE{0, 0};
  if (text == nullptr || text[0] == 0) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HFONT font = GetHFont();
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | (single_line_ != 0 ? DT_SINGLELINE : DT_WORDBREAK));
  *size = SIZE{r.right - r.left, r.bottom - r.top};
  if (old != nullptr) SelectObject(dc, old);
  DeleteDC(dc);
}

LPCWSTR duTextStyle::GetFont() { return font_.c_str(); }
void duTextStyle::SetFont(LPCWSTR font) { font_ = font != nullptr ? font : u""; }
COLORREF duTextStyle::GetTextColor() { return text_color_; }
void duTextStyle::SetTextColor(COLORREF color) { text_color_ = color; }
int duTextStyle::GetSingleLine() { return single_line_; }
void duTextStyle::SetSingleLine(int single_line) { single_line_ = single_line; }
LPCWSTR duTextStyle::GetHAlign() { return h_align_.c_str(); }
void duTextStyle::SetHAlign(LPCWSTR align) { h_align_ = align != nullptr ? align : u""; }
LPCWSTR duTextStyle::GetVAlign() { return v_align_.c_str(); }
void duTextStyle::SetVAlign(LPCWSTR align) { v_align_ = align != nullptr ? align : u""; }

void duTextStyle::CopyFrom(const duTextStyle& other) {
  CopyBase(other);
  text_color_ = other.text_color_;
  single_line_ = other.single_line_;
  font_ = other.font_;
  h_align_ = other.h_align_;
  v_align_ = other.v_align_;
}
