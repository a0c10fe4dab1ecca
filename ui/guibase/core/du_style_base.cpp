#include "ui/guibase/core/du_style_base.h"

#include <algorithm>
#include <cstdint>

#include "platform/text/text.h"
#include "ui/guibase/core/du_geometry.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::clamp_to_int;

namespace {

// The skin writes a centred left or top as -9999.
constexpr int kSkinCenter = -9999;

int read_position(tinyxml2::XMLElement* element, const char* name) {
  const int value = XmlGetInt(element, name);
  return value == kSkinCenter ? DU_CENTER : value;
}

// One axis of the item rectangle: the start from `pos`, the end from `offset` past the far edge,
// `size` fixing the length when not 0.
void item_axis(int pos, int offset, int size, LONG near, LONG far, LONG* out_near, LONG* out_far) {
  int64_t start = 0;
  if (pos == DU_CENTER) {
    start = near + (int64_t{far} - near - size) / 2;
  } else if (pos < 0) {
    start = int64_t{far} + pos;
  } else {
    start = int64_t{near} + pos;
  }
  int64_t end = int64_t{far} + offset;
  if (size != 0 && end - start != size) end = start + size;
  *out_near = clamp_to_int(start);
  *out_far = clamp_to_int(end);
}

}  // namespace

LPCWSTR duStyleBase::GetType() { return u"duStyleBase"; }

int duStyleBase::OnCreate(tinyxml2::XMLElement* element) {
  left_ = read_position(element, "left");
  top_ = read_position(element, "top");
  right_ = XmlGetInt(element, "right");
  bottom_ = XmlGetInt(element, "bottom");
  width_ = XmlGetInt(element, "width");
  height_ = XmlGetInt(element, "height");
  state_ = XmlGetState(element, "state");
  return 1;
}

int duStyleBase::GetLeft() { return left_; }
void duStyleBase::SetLeft(int left) { left_ = left; }
int duStyleBase::GetTop() { return top_; }
void duStyleBase::SetTop(int top) { top_ = top; }
int duStyleBase::GetRight() { return right_; }
void duStyleBase::SetRight(int right) { right_ = right; }
int duStyleBase::GetBottom() { return bottom_; }
void duStyleBase::SetBottom(int bottom) { bottom_ = bottom; }
int duStyleBase::GetWidth() { return width_; }
void duStyleBase::SetWidth(int width) { width_ = width; }
int duStyleBase::GetHeight() { return height_; }
void duStyleBase::SetHeight(int height) { height_ = height; }
UINT duStyleBase::GetState() { return state_; }
void duStyleBase::SetState(UINT state) { state_ = state; }

void duStyleBase::CalcItemRect(const RECT& element, RECT* out) const {
  item_axis(left_, right_, width_, element.left, element.right, &out->left, &out->right);
  item_axis(top_, bottom_, height_, element.top, element.bottom, &out->top, &out->bottom);
  if (out->right == out->left && out->bottom == out->top) *out = element;
}

void duStyleBase::CopyBase(const duStyleBase& other) {
  left_ = other.left_;
  top_ = other.top_;
  right_ = other.right_;
  bottom_ = other.bottom_;
  width_ = other.width_;
  height_ = other.height_;
  state_ = other.state_;
  res_manager_ = other.res_manager_;
}

namespace vexo::guibase {

COLORREF gray_color(COLORREF color) {
  const BYTE g = static_cast<BYTE>(
      (306 * GetRValue(color) + 601 * GetGValue(color) + 117 * GetBValue(color)) >> 10);
  return RGB(g, g, g);
}

int dash_style_of(const char16_t* type) {
  static constexpr const char16_t* kTypes[] = {u"solid", u"dash", u"dot", u"dashdot", u"dashnotdot"};
  for (int i = 0; i < 5; ++i) {
    if (_wcsicmp(type, kTypes[i]) == 0) return i;
  }
  return 0;
}

float pen_width_of(int width) {
  constexpr uint32_t kWidest = 4096;
  const uint32_t as_unsigned = static_cast<uint32_t>(width);
  return static_cast<float>(as_unsigned == 0 ? 1 : std::min(as_unsigned, kWidest));
}

uint32_t argb_of(int alpha, COLORREF color) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  return a << 24 | uint32_t{GetRValue(color)} << 16 | uint32_t{GetGValue(color)} << 8 | GetBValue(color);
}

}  // namespace vexo::guibase
