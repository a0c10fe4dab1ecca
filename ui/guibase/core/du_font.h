// duFont: the font resource of a skin. Its attributes (height in pixels of the characters,
// weight, italic, underline, strikeout, face) become a GDI font that text styles and controls
// select. The font owns its handle. Hosts call the virtual operations directly, in this order;
// the setters store only, CreateHFont makes the handle again.
#pragma once

#include "platform/gdi/dc.h"
#include "ui/guibase/core/du_res_base.h"

class VEXO_EXPORT duFont final : public duResBase {
 public:
  duFont() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetResType() override;
  // Reads "height", "weight" (missing: 0), "italic", "underline", "strikeout" ("true" or
  // "false", any case; another word leaves 0) and "fontface", then CreateHFont. 1; 0 for a null
  // element.
  int OnCreate(tinyxml2::XMLElement* element) override;

  virtual int GetHeight();
  virtual void SetHeight(int height);
  virtual int GetWeight();
  virtual void SetWeight(int weight);
  virtual int GetItalic();
  virtual void SetItalic(int italic);
  virtual int GetUnderline();
  virtual void SetUnderline(int underline);
  virtual int GetStrikeout();
  virtual void SetStrikeout(int strikeout);
  virtual LPCWSTR GetFace();
  // At most 127 characters; null empties.
  virtual void SetFace(LPCWSTR face);
  virtual HFONT GetHFont();
  // The font owns the given handle from then on (a previous, different handle is deleted).
  virtual void SetHFont(HFONT font);
  // Deletes the held handle and creates the font: character height -height, the weight and
  // flags, GB2312 character set, OUT_STRING_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
  // VARIABLE_PITCH | FF_SWISS and the face. Returns the new handle (null on failure).
  virtual HFONT CreateHFont();

 private:
  ~duFont();

  int height_ = 12;
  int weight_ = 400;
  int italic_ = 0;
  int underline_ = 0;
  int strikeout_ = 0;
  WCHAR face_[DU_NAME_SIZE] = {};
  HFONT font_ = nullptr;
};
