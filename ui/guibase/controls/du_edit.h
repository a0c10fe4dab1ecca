// duEdit (type keyword "edit"): a window-less single-line text input drawn into the skin window.
// The host window keeps the keyboard focus; the edit takes typed characters (WM_CHAR, WM_UNICHAR)
// through its window's message hook and navigation keys through OnKeyDown (with the Shift, Ctrl
// and Alt states of GetKeyState as of the key's message). It keeps its own text, an anchored
// selection (the caret at its active end), a horizontal scroll, a one-step undo, the clipboard
// (CF_UNICODETEXT, opened for the host window), a password look, a read-only and a digits-only
// mode and a length limit, and reports every change of its text with DUM_EDITCHANGE. It is the
// base of duComboBox and duSpin.
//
// Text is UTF-16 and a surrogate pair is one character everywhere: caret steps, deletions, the
// limit's cut, hit tests and selections never split one; lone surrogates are refused. Character
// positions are kept per text change (EditWidths), so a caret step measures nothing. Positions
// are full integers inside; only PosFromChar packs them into 16 bits.
//
// Owned by its window's control manager like every element; only the window's thread uses it.
// Hosts call the virtual operations directly: duPlugin's, then the 32 below in this order. The
// setters store only unless they say otherwise.
#pragma once

#include <string>

#include "ui/guibase/controls/edit_widths.h"
#include "ui/guibase/core/du_plugin.h"

class duFont;

// Style bits of an edit.
inline constexpr UINT DU_ES_PASSWORD = 0x20;
inline constexpr UINT DU_ES_AUTOHSCROLL = 0x80;
inline constexpr UINT DU_ES_READONLY = 0x800;
inline constexpr UINT DU_ES_NUMBER = 0x2000;

class VEXO_EXPORT duEdit : public duPlugin {
 public:
  duEdit();

  // Frees the buffers and leaves the window's message hook.
  void Destroy() override;
  // "duEdit".
  LPCWSTR GetType() override;
  // The live text, valid until the next change.
  LPCWSTR GetText() override;
  // Replaces the whole text without undo, limit or digits rule; caret at 0, nothing selected;
  // DUM_EDITCHANGE twice (once when old and new text are both empty); repaints.
  void SetText(LPCWSTR text) override;
  // duPlugin's placement, then the text area again.
  void Resize(const RECT* parent_rect) override;
  // Caret to the point, mouse capture, the drag timer (100 ms); the host window takes the
  // Win32 focus when the edit has not got it.
  void OnMouseLDown(int x, int y) override;
  void OnMouseLUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  // Selects the word under the caret and the spaces after it.
  void OnMouseDbClick(int x, int y) override;
  int OnKillFocus(duPlugin* plugin) override;
  int OnSetFocus(duPlugin* plugin) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnTimer(UINT id) override;
  // Characters, WM_UNICHAR, Alt+Backspace, WM_CUT/COPY/PASTE/CLEAR, WM_ENABLE for the focused
  // edit; the hover look from every WM_MOUSEMOVE.
  LRESULT OnWindowMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override;
  // I-beam over the text area, arrow elsewhere.
  int OnSetCursor() override;
  void OnCreate() override;
  void OnInit() override;
  void DrawObject(HDC dc) override;

  // 1. The character index nearest to x (element-relative; y unused).
  virtual int CharFromPos(int x, int y);
  // 2.
  virtual int GetLimitText();
  // 3. passwordChar in the low 16 bits.
  virtual int GetPasswordChar();
  // 4. The smaller selection end in the low 16 bits, the larger in the high 16 bits.
  virtual int GetSel();
  // 5. The left edge of the character (index clamped to the length), element-relative, each
  // coordinate cut to a signed 16-bit value. Nothing for a null point.
  virtual void PosFromChar(int index, POINT* point);
  // 6. 0, above 32765 or negative mean 32766; otherwise n. Returns the new limit.
  virtual int SetLimitText(int limit);
  // 7. Replaces the selection by the text (null = empty) within the limit; 1, 0 when nothing
  // could be done for lack of memory.
  virtual int ReplaceSel(LPCWSTR text, int can_undo);
  // 8-10.
  virtual int GetReadOnly();
  virtual int GetPassword();
  virtual int GetNumber();
  // 11. start -1 collapses to the caret; otherwise each end clamped to 0..length (negative counts
  // as the length); no scroll, no caret move; repaints.
  virtual void SetSel(int start, int end);
  // 12-15. The clipboard operations (see the keys); Copy and Cut do nothing in password mode.
  virtual void Paste();
  virtual void Copy();
  virtual void Clear();
  virtual void Cut();
  // 16-18.
  virtual void SetReadOnly(int flag);
  virtual void SetPassword(int flag);
  virtual void SetNumber(int flag);
  // 19, 20. SetFont copies the name; an existing font resource of that name is taken at once
  // (metrics, margins, text area, caret) and the text repainted. Null clears the name only.
  virtual LPCWSTR GetFont();
  virtual void SetFont(LPCWSTR name);
  // 21-24.
  virtual COLORREF GetTextColor();
  virtual void SetTextColor(COLORREF color);
  virtual COLORREF GetSelectColor();
  virtual void SetSelectColor(COLORREF color);
  // 25-32. The text area follows at the next Resize or font change.
  virtual int GetLeftBorder();
  virtual void SetLeftBorder(int border);
  virtual int GetTopBorder();
  virtual void SetTopBorder(int border);
  virtual int GetRightBorder();
  virtual void SetRightBorder(int border);
  virtual int GetBottomBorder();
  virtual void SetBottomBorder(int border);

  // The control manager's call after a skin reload: the font resource's handle (or the default
  // GUI font); metrics, margins and the text area stay.
  void UpdateFont();

  // --- Inspection ---
  int scroll_index() const { return scroll_index_; }
  const RECT& text_area() const { return text_area_; }
  // The caret's element-relative x as the edit places it (the control manager gets it in
  // client coordinates).
  int caret_x();

 protected:
  ~duEdit() override;

  // The replacement primitive: the selection replaced by `text`, with an undo record when
  // `can_undo`, cut to the limit when `honour_limit`. See the .cpp for the steps.
  int ReplaceSelection(std::u16string_view text, bool can_undo, bool honour_limit);
  // Typing one character (a unit, or a code point above 0xFFFF as its pair).
  void TypeChar(char32_t code_point);
  // Whether a window point lies in the text area.
  bool InTextArea(int x, int y);
  // duEdit's press at a window point.
  void PressAt(int x, int y);
  // The element's own rectangle at the origin.
  RECT OwnRect();
  // Draws the text runs (after the caller's looks), clipped to the text area.
  void DrawText(HDC dc);
  bool IsReadOnlyMode() const { return (style_bits_ & DU_ES_READONLY) != 0; }
  bool redraw_enabled() const { return redraw_enabled_; }
  void set_redraw_enabled(bool on) { redraw_enabled_ = on; }

 private:
  friend struct duEditAccess;

  void Undo();
  // Moves the caret to `index`, extending the selection from the anchor when `extend`.
  void MoveCaret(size_t index, bool extend);
  void ScrollCaret();
  void PlaceCaret();
  void Repaint();
  void TakeFont(bool recompute);
  void ComputeTextArea();
  // The characters as shown (passwordChar for each character in password mode).
  std::u16string_view Displayed();
  void RebuildDisplay();
  // The displayed text's position of a boundary, element-relative, full width.
  int64_t XOf(size_t index);
  size_t IndexAtX(int64_t x);
  // The element-relative point of a window point, clamped into the text area.
  POINT ClampedToArea(int x, int y, int* direction);
  void DeleteKey(bool shift, bool ctrl);
  void Backspace();
  void StartDrag();
  bool HasSelection() const { return sel_start_ != sel_end_; }
  size_t SelMin() const;
  size_t SelMax() const;
  size_t Length() const { return text_.size(); }
  duFont* FontResource();
  void SetStyleBit(UINT bit, int on);
  void ChangeNotify();

  WCHAR font_[DU_NAME_SIZE] = {};
  COLORREF textcolor_ = 0;
  COLORREF selectcolor_ = 0;
  int leftborder_ = 0;
  int topborder_ = 0;
  int rightborder_ = 0;
  int bottomborder_ = 0;
  int drag_timer_id_ = 0;
  bool hovered_ = false;
  bool redraw_enabled_ = true;
  std::u16string text_;
  static constexpr int kDefaultLimit = 30000;  // characters the edit takes until SetLimitText
  int limit_ = kDefaultLimit;
  HFONT hfont_ = nullptr;
  int scroll_index_ = 0;
  int line_height_ = 0;
  int char_width_ = 0;
  UINT style_bits_ = DU_ES_AUTOHSCROLL;
  bool focused_ = false;
  int undo_insert_count_ = 0;
  int undo_position_ = 0;
  std::u16string undo_text_;
  int sel_start_ = 0;
  int sel_end_ = 0;
  WCHAR password_char_ = u'*';
  int left_margin_ = 0;
  int right_margin_ = 0;
  RECT text_area_ = {0, 0, 0, 0};
  int drag_direction_ = 0;
  bool caret_shown_ = false;
  int readonly_ = 0;
  int password_ = 0;
  int number_ = 0;

  bool dragging_ = false;
  char16_t pending_high_ = 0;     // the first half of a pair typed as two WM_CHAR
  std::u16string display_;        // the password look of the text
  vexo::guibase::EditWidths widths_;
};
