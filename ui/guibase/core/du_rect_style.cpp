#include "ui/guibase/core/du_rect_style.h"

#include <cstdint>

#include "platform/gdi/graphics.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::argb_of;
using vexo::guibase::dash_style_of;
using vexo::guibase::pen_width_of;

void duRectStyle::Destroy() { delete this; }

LPCWSTR duRectStyle::GetType() { return u"duRectStyle"; }

int duRectStyle::GetStyleType() { return DU_STYLE_RECT; }

int duRectStyle::OnCreate(tinyxml2::XMLElement* element) {
  duStyleBase::OnCreate(element);
  fill_color_ = XmlGetColor(element, "fillcolor");
  border_color_ = XmlGetColor(element, "bordercolor");
  XmlGetBool(element, "bfill", &fill_);
  XmlGetBool(element, "fill", &fill_);
  XmlGetBool(element, "bborder", &border_);
  XmlGetBool(element, "border", &border_);
  border_width_ = XmlGetInt(element, "borderwidth");
  border_type_ = XmlGetWString(element, "bordertype");
  return 1;
}

void duRectStyle::Draw(HDC dc, const RECT* rect, LPCWSTR, int alpha) {
  if (dc == nullptr || rect == nullptr) return;
  RECT item;
  CalcItemRect(*rect, &item);
  const float x = static_cast<float>(item.left);
  const float y = static_cast<float>(item.top);
  const float w = static_cast<float>(int64_t{item.right} - item.left);
  const float h = static_cast<float>(int64_t{item.bottom} - item.top);
  vexo::Graphics graphics(dc);
  if (fill_ != 0) graphics.fill_rectangle(argb_of(alpha, fill_color_), x, y, w, h);
  if (border_ != 0) {
    graphics.draw_rectangle(argb_of(alpha, border_color_), pen_width_of(border_width_),
                            dash_style_of(border_type_.c_str()), x, y, w - 1, h - 1);
  }
}

COLORREF duRectStyle::GetFillColor() { return fill_color_; }
void duRectStyle::SetFillColor(COLORREF color) { fill_color_ = color; }
COLORREF duRectStyle::GetBorderColor() { return border_color_; }
void duRectStyle::SetBorderColor(COLORREF color) { border_color_ = color; }
int duRectStyle::GetFill() { return fill_; }
void duRectStyle::SetFill(int fill) { fill_ = fill; }
int duRectStyle::GetBorder() { return border_; }
void duRectStyle::SetBorder(int border) { border_ = border; }
LPCWSTR duRectStyle::GetBorderType() { return border_type_.c_str(); }
void duRectStyle::SetBorderType(LPCWSTR type) { border_type_ = type != nullptr ? type : u""; }
int duRectStyle::GetBorderWidth() { return border_width_; }
void duRectStyle::SetBorderWidth(int width) { border_width_ = width; }

void duRectStyle::CopyFrom(const duRectStyle& other) {
  CopyBase(other);
  fill_color_ = other.fill_color_;
  border_color_ = other.border_color_;
  fill_ = other.fill_;
  border_ = other.border_;
  border_width_ = other.border_width_;
  border_type_ = other.border_type_;
}
