#include "ui/guibase/core/du_line_style.h"

#include <cstdint>

#include "platform/gdi/graphics.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::argb_of;
using vexo::guibase::dash_style_of;
using vexo::guibase::pen_width_of;

void duLineStyle::Destroy() { delete this; }

LPCWSTR duLineStyle::GetType() { return u"duLineStyle"; }

int duLineStyle::GetStyleType() { return DU_STYLE_LINE; }

int duLineStyle::OnCreate(tinyxml2::XMLElement* element) {
  duStyleBase::OnCreate(element);
  color_ = XmlGetColor(element, "color");
  line_width_ = XmlGetInt(element, "linewidth");
  line_type_ = XmlGetWString(element, "linetype");
  XmlGetPoint(element, "startpoint", &start_);
  XmlGetPoint(element, "endpoint", &end_);
  return 1;
}

void duLineStyle::Draw(HDC dc, const RECT* rect, LPCWSTR, int alpha) {
  if (dc == nullptr || rect == nullptr) return;
  RECT item;
  CalcItemRect(*rect, &item);
  const auto place = [](LONG p, LONG near, LONG far) {
    return static_cast<float>(int64_t{p} + (p < 0 ? far : near));
  };
  vexo::Graphics graphics(dc);
  graphics.draw_line(argb_of(alpha, color_), pen_width_of(line_width_), dash_style_of(line_type_.c_str()),
                     place(start_.x, item.left, item.right), place(start_.y, item.top, item.bottom),
                     place(end_.x, item.left, item.right), place(end_.y, item.top, item.bottom));
}

COLORREF duLineStyle::GetColor() { return color_; }
void duLineStyle::SetColor(COLORREF color) { color_ = color; }
int duLineStyle::GetLineWidth() { return line_width_; }
void duLineStyle::SetLineWidth(int width) { line_width_ = width; }
LPCWSTR duLineStyle::GetLineType() { return line_type_.c_str(); }
void duLineStyle::SetLineType(LPCWSTR type) { line_type_ = type != nullptr ? type : u"solid"; }

int duLineStyle::GetStartPoint(POINT* point) {
  if (point == nullptr) return 0;
  *point = start_;
  return 1;
}

void duLineStyle::SetStartPoint(const POINT* point) { start_ = point != nullptr ? *point : POINT{0, 0}; }

int duLineStyle::GetEndPoint(POINT* point) {
  if (point == nullptr) return 0;
  *point = end_;
  return 1;
}

void duLineStyle::SetEndPoint(const POINT* point) { end_ = point != nullptr ? *point : POINT{0, 0}; }

void duLineStyle::CopyFrom(const duLineStyle& other) {
  CopyBase(other);
  color_ = other.color_;
  line_width_ = other.line_width_;
  line_type_ = other.line_type_;
  start_ = other.start_;
  end_ = other.end_;
}
