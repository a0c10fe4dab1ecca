// duStaticEx (type keyword "staticex"): a multi-line read-only text with its own font, colour
// and line spacing. It breaks its text into lines that fit its width, between any two
// characters (a surrogate pair is one character) and after each line feed, keeps the lines
// until its text or its size changes, and draws them one under another with alpha-keeping text
// output, so it works on layered windows. Lines are measured with the font they are drawn with
// (the font resource's, or the default GUI font without one).
//
// Owned by its window's control manager like every element; it owns its line records. Hosts
// call the virtual operations directly: duPlugin's, then the ones below in this order.
#pragma once

#include <string>
#include <vector>

#include "ui/guibase/core/du_plugin.h"

class duFont;

class VEXO_EXPORT duStaticEx : public duPlugin {
 public:
  // One line of the broken text.
  struct Line {
    int top;              // pixels from the element's top
    int height;           // measured height of the line's text
    std::u16string text;  // its characters; a line that ended at a line feed keeps it
  };

  duStaticEx() = default;

  void Destroy() override;
  // "duStaticEx".
  LPCWSTR GetType() override;
  // Stores the text and forgets the lines.
  void SetText(LPCWSTR text) override;
  // Places the element; forgets the lines when its size changed.
  void Resize(const RECT* parent_rect) override;
  // Registers font (font name), linespace (int), textcolor (colour) and autosize (bool, no effect).
  void OnCreate() override;
  // Nothing.
  void OnInit() override;
  // The style group in every state without text (the background), then each line, broken first
  // when needed, in its own rectangle.
  void DrawObject(HDC dc) override;

  virtual LPCWSTR GetFont();
  // At most 127 characters; null clears. The lines are kept (SetText or a resize breaks again).
  virtual void SetFont(LPCWSTR font);
  virtual COLORREF GetTextColor();
  virtual void SetTextColor(COLORREF color);
  virtual int GetLineSpace();
  // The lines are kept.
  virtual void SetLineSpace(int space);
  // Breaks the text when no lines are held, and returns the height of the text block: the last
  // line's top plus its height (0 for an empty text or an element without width or height).
  virtual int CalcLines();
  // The number of lines held (0 before the first break).
  virtual int GetLineCount();
  // The text of line `index` counted from 1; null outside 1 to the line count.
  virtual LPCWSTR GetLineText(int index);
  // Line `count` (as GetLineText numbers it) measured as one line in the drawing font:
  // out = (its width, count x (its height + linespace)). Nothing for count 0, no such line or a
  // null out; (0, 0) for an empty line.
  virtual void MeasureLines(int count, SIZE* out);

  // The lines held, top to bottom.
  const std::vector<Line>& lines() const { return lines_; }

 protected:
  ~duStaticEx() override = default;

 private:
  duFont* FontResource();
  HFONT DrawingFont();

  WCHAR font_[DU_NAME_SIZE] = {};
  int linespace_ = 0;
  COLORREF textcolor_ = 0;
  int autosize_ = 0;
  std::vector<Line> lines_;
};
