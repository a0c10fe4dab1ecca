// duTextStyle: a style item that draws the element's text in the item's rectangle with a font
// resource, a colour and an alignment ("left", "center", "right"; "top", "center", "bottom"),
// on one line or word-wrapped. Hosts call the virtual operations directly, in this order.
#pragma once

#include <string>

#include "ui/guibase/core/du_style_base.h"

class VEXO_EXPORT duTextStyle final : public duStyleBase {
 public:
  duTextStyle() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  int GetStyleType() override;
  // Draws the text with DrawTextAlpha in the item rectangle, fully opaque. Nothing for a null
  // dc, rect or text, an empty text or alpha 0.
  void Draw(HDC dc, const RECT* rect, LPCWSTR text, int alpha) override;
  // The base attributes, then "textcolor" (missing: white), "bsingleline", "font", "halign" and
  // "valign".
  int OnCreate(tinyxml2::XMLElement* element) override;

  // The handle of the font resource named by the font, or null when there is none.
  virtual HFONT GetHFont();
  // The size of the text in the item's font (the default GUI font without one), measured by
  // DrawTextW with DT_CALCRECT and DT_SINGLELINE or DT_WORDBREAK from an empty rectangle; zero
  // for a null or empty text. Nothing for a null size.
  virtual void GetTextSize(LPCWSTR text, SIZE* size);
  virtual LPCWSTR GetFont();
  // Null empties.
  virtual void SetFont(LPCWSTR font);
  virtual COLORREF GetTextColor();
  virtual void SetTextColor(COLORREF color);
  virtual int GetSingleLine();
  virtual void SetSingleLine(int single_line);
  virtual LPCWSTR GetHAlign();
  // Null empties.
  virtual void SetHAlign(LPCWSTR align);
  virtual LPCWSTR GetVAlign();
  // Null empties.
  virtual void SetVAlign(LPCWSTR align);

  // The DrawTextAlpha flags of the alignments and the single-line flag.
  UINT GetDrawFlags() const;
  // Copies every attribute of `other` (duResManager::CloneStyle).
  void CopyFrom(const duTextStyle& other);

 private:
  ~duTextStyle() = default;

  COLORREF text_color_ = 0;
  int single_line_ = 1;
  std::u16string font_;
  std::u16string h_align_;
  std::u16string v_align_;
};
