#include "ui/guibase/core/du_image_style.h"

#include "platform/text/text.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_res_manager.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/xml_readers.h"

void duImageStyle::Destroy() { delete this; }

LPCWSTR duImageStyle::GetType() { return u"duImageStyle"; }

int duImageStyle::GetStyleType() { return DU_STYLE_IMAGE; }

int duImageStyle::OnCreate(tinyxml2::XMLElement* element) {
  duStyleBase::OnCreate(element);
  left_part_ = XmlGetInt(element, "left_part");
  right_part_ = XmlGetInt(element, "right_part");
  top_part_ = XmlGetInt(element, "top_part");
  bottom_part_ = XmlGetInt(element, "bottom_part");
  select_left_ = XmlGetInt(element, "selectleft");
  select_top_ = XmlGetInt(element, "selecttop");
  select_width_ = XmlGetInt(element, "selectwidth");
  select_height_ = XmlGetInt(element, "selectheight");
  pic_file_ = XmlGetWString(element, "picfile");
  paint_mode_ = XmlGetWString(element, "paintmode");
  return 1;
}

void duImageStyle::Draw(HDC dc, const RECT* rect, LPCWSTR, int alpha) {
  if (dc == nullptr || rect == nullptr || alpha == 0 || GetResManager() == nullptr) return;
  auto* image = static_cast<duImage*>(GetResManager()->GetResObj(pic_file_.c_str(), DU_RES_IMAGE));
  if (image == nullptr) return;
  int sx = select_left_;
  int sy = select_top_;
  int sw = select_width_;
  int sh = select_height_;
  if (sw <= 0 || sh <= 0) {
    sx = 0;
    sy = 0;
    sw = image->GetWidth();
    sh = image->GetHeight();
  }
  RECT item;
  CalcItemRect(*rect, &item);
  const int x = item.left;
  const int y = item.top;
  const int w = vexo::guibase::clamp_to_int(int64_t{item.right} - item.left);
  const int h = vexo::guibase::clamp_to_int(int64_t{item.bottom} - item.top);
  const LPCWSTR mode = paint_mode_.c_str();
  if (_wcsicmp(mode, u"normal") == 0) {
    const bool fits = w <= sw && h <= sh;
    DrawImageNormal(dc, x, y, fits ? w : sw, fits ? h : sh, image, sx, sy, alpha);
  } else if (_wcsicmp(mode, u"tile") == 0) {
    DrawImageTile(dc, x, y, w, h, image, sx, sy, sw, sh, alpha);
  } else if (_wcsicmp(mode, u"stretch") == 0) {
    DrawImageStretch(dc, x, y, w, h, image, sx, sy, sw, sh, alpha);
  } else if (_wcsicmp(mode, u"stretchvert") == 0) {
    DrawImageStretchVert(dc, x, y, w, h, image, sx, sy, sw, sh, top_part_, bottom_part_, alpha);
  } else if (_wcsicmp(mode, u"stretchhorz") == 0) {
    DrawImageStretchHorz(dc, x, y, w, h, image, sx, sy, sw, sh, left_part_, right_part_, alpha);
  } else if (_wcsicmp(mode, u"stretchpartall") == 0) {
    DrawImageStretchPartAll(dc, x, y, w, h, image, sx, sy, sw, sh, left_part_, right_part_,
                            top_part_, bottom_part_, alpha);
  }
}

int duImageStyle::GetLeftPart() { return left_part_; }
void duImageStyle::SetLeftPart(int part) { left_part_ = part; }
int duImageStyle::GetTopPart() { return top_part_; }
void duImageStyle::SetTopPart(int part) { top_part_ = part; }
int duImageStyle::GetRightPart() { return right_part_; }
void duImageStyle::SetRightPart(int part) { right_part_ = part; }
int duImageStyle::GetBottomPart() { return bottom_part_; }
void duImageStyle::SetBottomPart(int part) { bottom_part_ = part; }
int duImageStyle::GetSelectLeft() { return select_left_; }
void duImageStyle::SetSelectLeft(int value) { select_left_ = value; }
int duImageStyle::GetSelectTop() { return select_top_; }
void duImageStyle::SetSelectTop(int value) { select_top_ = value; }
int duImageStyle::GetSelectWidth() { return select_width_; }
void duImageStyle::SetSelectWidth(int value) { select_width_ = value; }
int duImageStyle::GetSelectHeight() { return select_height_; }
void duImageStyle::SetSelectHeight(int value) { select_height_ = value; }
LPCWSTR duImageStyle::GetPicFile() { return pic_file_.c_str(); }
void duImageStyle::SetPicFile(LPCWSTR name) { pic_file_ = name != nullptr ? name : u""; }
LPCWSTR duImageStyle::GetPaintMode() { return paint_mode_.c_str(); }
void duImageStyle::SetPaintMode(LPCWSTR mode) { paint_mode_ = mode != nullptr ? mode : u""; }

void duImageStyle::CopyFrom(const duImageStyle& other) {
  CopyBase(other);
  left_part_ = other.left_part_;
  right_part_ = other.right_part_;
  top_part_ = other.top_part_;
  bottom_part_ = other.bottom_part_;
  select_left_ = other.select_left_;
  select_top_ = other.select_top_;
  select_width_ = other.select_width_;
  select_height_ = other.select_height_;
  pic_file_ = other.pic_file_;
  paint_mode_ = other.paint_mode_;
}
