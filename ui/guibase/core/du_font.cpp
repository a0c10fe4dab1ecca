#include "ui/guibase/core/du_font.h"

#include <cstdint>

#include "platform/gdi/font.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/xml_readers.h"

void duFont::Destroy() { delete this; }

duFont::~duFont() {
  if (font_ != nullptr) DeleteObject(font_);
}

LPCWSTR duFont::GetType() { return u"duFont"; }

int duFont::GetResType() { return DU_RES_FONT; }

int duFont::OnCreate(tinyxml2::XMLElement* element) {
  if (element == nullptr) return 0;
  height_ = XmlGetInt(element, "height");
  weight_ = XmlGetInt(element, "weight");
  XmlGetBool(element, "italic", &italic_);
  XmlGetBool(element, "underline", &underline_);
  XmlGetBool(element, "strikeout", &strikeout_);
  XmlGetString(element, "fontface", face_, DU_NAME_SIZE);
  CreateHFont();
  return 1;
}

int duFont::GetHeight() { return height_; }
void duFont::SetHeight(int height) { height_ = height; }
int duFont::GetWeight() { return weight_; }
void duFont::SetWeight(int weight) { weight_ = weight; }
int duFont::GetItalic() { return italic_; }
void duFont::SetItalic(int italic) { italic_ = italic; }
int duFont::GetUnderline() { return underline_; }
void duFont::SetUnderline(int underline) { underline_ = underline; }
int duFont::GetStrikeout() { return strikeout_; }
void duFont::SetStrikeout(int strikeout) { strikeout_ = strikeout; }
LPCWSTR duFont::GetFace() { return face_; }
void duFont::SetFace(LPCWSTR face) { duCopyName(face_, DU_NAME_SIZE, face); }
HFONT duFont::GetHFont() { return font_; }

void duFont::SetHFont(HFONT font) {
  if (font_ != nullptr && font_ != font) DeleteObject(font_);
  font_ = font;
}

HFONT duFont::CreateHFont() {
  if (font_ != nullptr) DeleteObject(font_);
  font_ = CreateFontW(vexo::guibase::clamp_to_int(-int64_t{height_}), 0, 0, 0, weight_, italic_,
                      underline_, strikeout_, GB2312_CHARSET, OUT_STRING_PRECIS,
                      CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face_);
  return font_;
}
