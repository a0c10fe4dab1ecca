// duMLEdit (type keyword "mledit"): a window-less multi-line text input. Lines end at line
// breaks (CR LF as typed; CR CR LF and a lone LF are read too) and, unless horizontal scrolling
// is chosen (a visible horizontal bar at start-up), wrap at words to the text area's width; two
// optional scroll bar children scroll it by lines and pixels. Caret, mouse and key selection,
// the clipboard (CF_UNICODETEXT), a read-only mode and a length limit; tabs measure and draw as
// four spaces. Characters arrive as WM_CHAR through the window's message hook, keys through
// OnKeyDown. It sends no notification: hosts read GetText.
//
// A surrogate pair and a line break pair are one character for caret steps and deletions. Only
// the lines that fit are drawn, clipped to the text area; a resize lays the text out again.
// Owned by its window's control manager; only the window's thread uses it. Hosts call the
// virtual operations directly: duPlugin's, then the five below in this order.
#pragma once

#include <string>
#include <vector>

#include "ui/guibase/controls/edit_widths.h"
#include "ui/guibase/core/du_plugin.h"

class duScroll;

// How a line of a multi-line edit ends.
enum duMLLineEnding : int {
  DU_ML_END_OF_TEXT = 0,
  DU_ML_WRAPPED = 1,
  DU_ML_CRLF = 2,
  DU_ML_CRCRLF = 3,
  DU_ML_LF = 4,
};

// One line of the layout.
struct duMLLine {
  int length;      // characters including the break characters
  int netLength;   // characters without them
  int ending;      // duMLLineEnding
  int width;       // pixels of the net text (tabs as four spaces)
  int index;       // position of its first character in the text
};

class VEXO_EXPORT duMLEdit : public duPlugin {
 public:
  duMLEdit() = default;

  void Destroy() override;
  LPCWSTR GetType() override;
  // The live text, valid until the next change.
  LPCWSTR GetText() override;
  // Replaces the whole text (no limit); the caret after it.
  void SetText(LPCWSTR text) override;
  // duPlugin's placement, then the text area and the layout again.
  void Resize(const RECT* parent_rect) override;
  void OnMouseLDown(int x, int y) override;
  void OnMouseLUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  // To the vertical scroll bar.
  void OnMouseWheel(int keys, int delta, int x, int y) override;
  int OnKillFocus(duPlugin* plugin) override;
  int OnSetFocus(duPlugin* plugin) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT id) override;
  void OnVScroll(int code, int position) override;
  void OnHScroll(int code, int position) override;
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  int OnSetCursor() override;
  void OnCreate() override;
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // 1. start -1 collapses to the caret; else both clamped to 0..length; no repaint or scroll.
  virtual void SetSel(int start, int end, int after_wrap);
  // 2. The smaller end in the low 16 bits, the larger in the high; the outs get them ordered.
  virtual int GetSel(int* start, int* end);
  // 3-5. Names at most 127 characters, null clears.
  virtual void SetHorzScrollBar(LPCWSTR name);
  virtual void SetVertScrollBar(LPCWSTR name);
  virtual void SetReadOnly(int flag);

  // --- Inspection ---
  const std::vector<duMLLine>& lines() const { return lines_; }
  const RECT& text_area() const { return text_area_; }
  int first_visible_line() const { return first_visible_; }
  int x_offset() const { return x_offset_; }
  int VisibleLines() const;
  // The caret's element-relative point.
  POINT CaretPoint();

 protected:
  ~duMLEdit() override = default;

 private:
  void ComputeTextArea();
  void Layout();
  // Pixels of text[from, to) with tabs as four spaces.
  int64_t Extent(size_t from, size_t to);
  // Whether text[from, to) is at most `limit` wide; *width is its extent, or the extent that
  // passed the limit.
  bool ExtentWithin(size_t from, size_t to, int64_t limit, int64_t* width);
  // Where a line from `start` to `end` too wide for `available` is cut.
  size_t WrapPoint(size_t start, size_t end, int64_t available);
  int LineOf(size_t index) const;
  // The caret's displayed line (a wrapped line's end shows on the upper line).
  int CaretLine() const;
  POINT PosFromChar(size_t index, bool after_wrap);
  // The index nearest to an element-relative point; *after_wrap tells a wrapped line's end.
  size_t CharFromPos(int64_t x, int64_t y, bool* after_wrap);
  void ReplaceSelection(std::u16string_view text, bool honour_limit);
  void MoveCaret(size_t index, bool after_wrap, bool extend);
  size_t StepLeft(size_t index);
  size_t StepRight(size_t index);
  void ScrollCaret();
  void LineScroll(int64_t first, int64_t x_offset);
  void UpdateScrollBars();
  void PlaceCaret();
  void Repaint();
  void Copy();
  void Paste();
  void TypeUnit(char16_t unit);
  void DeleteKey(bool shift, bool ctrl);
  POINT ClampedToArea(int x, int y, int* direction);
  duScroll* VertBar();
  duScroll* HorzBar();
  size_t SelMin() const { return static_cast<size_t>(std::min(sel_start_, sel_end_)); }
  size_t SelMax() const { return static_cast<size_t>(std::max(sel_start_, sel_end_)); }
  bool ReadOnly() const { return (style_bits_ & 0x800) != 0; }

  int timer_id_ = 0;
  bool caret_shown_ = false;
  WCHAR vertscrollbar_[DU_NAME_SIZE] = {};
  WCHAR horzscrollbar_[DU_NAME_SIZE] = {};
  WCHAR font_[DU_NAME_SIZE] = {};
  COLORREF textcolor_ = 0;
  COLORREF selectcolor_ = 0;
  int leftborder_ = 0;
  int topborder_ = 0;
  int rightborder_ = 0;
  int bottomborder_ = 0;
  std::u16string text_;
  int limit_ = 65534;
  HFONT hfont_ = nullptr;
  int line_height_ = 16;
  int char_width_ = 8;
  UINT style_bits_ = 0;
  bool focused_ = false;
  bool after_wrap_ = false;
  int sel_start_ = 0;
  int sel_end_ = 0;
  RECT text_area_ = {0, 0, 0, 0};
  int max_line_width_ = 0;
  int first_visible_ = 0;
  int x_offset_ = 0;
  bool tracking_ = false;
  int drag_direction_ = 0;
  std::vector<duMLLine> lines_ = {duMLLine{0, 0, DU_ML_END_OF_TEXT, 0, 0}};
  char16_t pending_high_ = 0;
  vexo::guibase::EditWidths widths_;  // the advance cache (positions unused)
};
