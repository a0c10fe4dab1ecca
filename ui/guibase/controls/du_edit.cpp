// duEdit: the text, its replacement and undo, the clipboard, typed characters and keys. The
// geometry, scrolling, mouse, focus and drawing are in du_edit_view.cpp.
#include "ui/guibase/controls/du_edit.h"

#include <algorithm>

#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "shared/skin_events.h"
#include "ui/guibase/controls/edit_chars.h"
#include "ui/guibase/controls/edit_clipboard.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

// Creates and registers the edit element, then turns keys, messages and direct calls into changes
// of one text. Typing, paste, deletion, undo and SetText all set sel_start_ and sel_end_ first and
// then call ReplaceSelection, which alone changes text_. That call keeps the limit, the undo
// record, the caret and the character positions in step and reports the change. The report can end
// the edit's life, so callers that go on afterwards ask is_live(this) before they touch a member.
// What editing allows is decided by style_bits_, which OnInit and the setters copy from the
// readonly, password and number flags.
duPlugin* create_edit() { return new duEdit; }
// The cast holds only for a duEdit, which is what create_edit makes for this keyword.
void refresh_edit_font(duPlugin* plugin) { static_cast<duEdit*>(plugin)->UpdateFont(); }

// A static object: its constructor runs when the module is loaded, before a skin can ask for an
// "edit".
const PluginClassRegistrar kEdit({"edit", create_edit, nullptr, refresh_edit_font});

constexpr int kLargestLimit = 32766;
constexpr WPARAM kNoChar = 0xFFFF;  // WM_UNICHAR's "no character"
// Bit 29 of a key message's lParam is set while Alt is down.
constexpr LPARAM kAltHeld = LPARAM{1} << 29;

// A pressed key sets the top bit of the SHORT, which makes it negative.
bool key_held(int vk) { return GetKeyState(vk) < 0; }

// Precondition: at most 0x10FFFF. Above 0xFFFF the value less 0x10000 is split into two halves of
// 10 bits: U+1F600 leaves 0xF600, the halves are 0x3D and 0x200, and the pair is D83D DE00.
std::u16string units_of(char32_t code_point) {
  if (code_point < 0x10000) return std::u16string(1, static_cast<char16_t>(code_point));
  return {static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF))};
}

}  // namespace

duEdit::duEdit() = default;
duEdit::~duEdit() = default;

void duEdit::Destroy() {
  // The hook goes first, so that no window message reaches a deleted edit. After the delete nobody
  // may use the pointer.
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duEdit::GetType() { return u"duEdit"; }

LPCWSTR duEdit::GetText() { return text_.c_str(); }

void duEdit::OnCreate() {
  AddProperty(u"leftborder", DU_PROPERTY_LONG, &leftborder_);
  AddProperty(u"topborder", DU_PROPERTY_LONG, &topborder_);
  AddProperty(u"rightborder", DU_PROPERTY_LONG, &rightborder_);
  AddProperty(u"bottomborder", DU_PROPERTY_LONG, &bottomborder_);
  AddProperty(u"font", DU_PROPERTY_FONT, font_);
  AddProperty(u"textcolor", DU_PROPERTY_COLOR, &textcolor_);
  AddProperty(u"selectcolor", DU_PROPERTY_COLOR, &selectcolor_);
  // This flag and the next two are plain numbers; the editing code tests the style bits, which
  // OnInit sets from them.
  AddProperty(u"readonly", DU_PROPERTY_BOOL, &readonly_);
  AddProperty(u"password", DU_PROPERTY_BOOL, &password_);
  AddProperty(u"number", DU_PROPERTY_BOOL, &number_);
  AddProperty(u"limittext", DU_PROPERTY_LONG, &limit_);
}

// sel_start_ is the anchor and sel_end_ the caret. After a selection to the left the caret is the
// smaller one, so code that needs a range takes SelMin and SelMax.
size_t duEdit::SelMin() const { return static_cast<size_t>(std::min(sel_start_, sel_end_)); }
size_t duEdit::SelMax() const { return static_cast<size_t>(std::max(sel_start_, sel_end_)); }

void duEdit::ChangeNotify() { NotifyUser(DUM_EDITCHANGE, 0, 0); }

// 1. Nothing for an empty selection and an empty text (before the limit: a text cut to nothing
//    still runs the rest). 2. With the limit, the text is cut so that the result keeps at most
//    `limit` units (never splitting a pair). 3. The selection is replaced. 4. The undo record: a
//    removal extends the kept text to the right or left when nothing was inserted since and it
//    touches the record, else starts one; an insertion extends a record it continues, else
//    starts one. 5. Caret behind the insertion, repaint, scroll, DUM_EDITCHANGE.
int duEdit::ReplaceSelection(std::u16string_view text, bool can_undo, bool honour_limit) {
  const size_t s = SelMin();
  const size_t e = SelMax();
  if (s == e && text.empty()) return 1;
  // What stays once the selection is gone; replaced characters give their room back. With limit
  // 10, length 8 and 3 selected, 5 remain and 5 more fit.
  const size_t remaining = Length() - (e - s);
  if (honour_limit) {
    const size_t room = limit_ > 0 && remaining < static_cast<size_t>(limit_) ? limit_ - remaining : 0;
    text = cut_to_units(text, room);
  }
  const std::u16string removed = text_.substr(s, e - s);
  text_.replace(s, e - s, text);
  const int si = static_cast<int>(s);
  const int ei = static_cast<int>(e);
  if (can_undo) {
    if (e > s) {
      // Forward deletion: the caret stays, and each removed piece belongs behind the kept text.
      if (undo_insert_count_ == 0 && si == undo_position_) {
        undo_text_ += removed;
      } else if (undo_insert_count_ == 0 && ei == undo_position_) {
        // Backspacing: after "b" at 6 is removed, "a" at 5 ends where the record begins, so the
        // record becomes "ab" at 5.
        undo_text_.insert(0, removed);
        undo_position_ = si;
      } else {
        undo_text_ = removed;
        undo_position_ = si;
      }
      // Zero marks a record that ends in a removal. The insertion below may then add to it at the
      // same position, so typing over a selection becomes a single undo step.
      undo_insert_count_ = 0;
    }
    if (!text.empty()) {
      const int n = static_cast<int>(text.size());
      // Typing "ab" at 5 starts a record with position 5 and count 1; "b" arrives at 6 = 5 + 1 and
      // makes the count 2.
      if (si == undo_position_ || (undo_insert_count_ > 0 && si == undo_position_ + undo_insert_count_)) {
        undo_insert_count_ += n;
      } else {
        undo_position_ = si;
        undo_insert_count_ = n;
        undo_text_.clear();
      }
    }
  } else {
    // A change without undo shifts positions, so an older record would no longer fit the text.
    undo_text_.clear();
    undo_insert_count_ = 0;
  }
  sel_start_ = sel_end_ = static_cast<int>(s + text.size());
  // The text is unchanged before s, so the positions are updated from there. This must precede
  // ScrollCaret, which measures with them.
  widths_.Update(text_, s);
  ScrollCaret();
  Repaint();
  // Last on purpose: the receiver may destroy the edit, and no member is used after it.
  ChangeNotify();
  return 1;
}

int duEdit::ReplaceSel(LPCWSTR text, int can_undo) {
  return ReplaceSelection(text != nullptr ? std::u16string_view(text) : std::u16string_view(), can_undo != 0, true);
}

void duEdit::SetText(LPCWSTR text) {
  // Keeps the states in between off the screen: the caret at the end and the scroll that goes with
  // it. Repaint does nothing until the flag is set again below.
  redraw_enabled_ = false;
  sel_start_ = 0;
  sel_end_ = static_cast<int>(Length());
  ReplaceSelection(text != nullptr ? std::u16string_view(text) : std::u16string_view(), false, false);
  if (!is_live(this)) return;
  scroll_index_ = 0;
  sel_start_ = sel_end_ = 0;
  ChangeNotify();
  if (!is_live(this)) return;
  ScrollCaret();
  redraw_enabled_ = true;
  Repaint();
}

void duEdit::Undo() {
  if (IsReadOnlyMode()) return;
  // Copied because the record is cleared before the replacement, which then writes the reverse
  // record. After "abc" is typed at 0, undo removes it and keeps "abc" as removed text; a second
  // undo puts it back with count 3.
  const std::u16string copy = undo_text_;
  const int position = undo_position_;
  sel_start_ = std::min(position, static_cast<int>(Length()));
  sel_end_ = std::min(position + undo_insert_count_, static_cast<int>(Length()));
  undo_text_.clear();
  undo_insert_count_ = 0;
  ReplaceSelection(copy, true, true);
  if (!is_live(this)) return;
  // Selects what the undo brought back; the range is empty when it only removed text.
  sel_start_ = std::min(undo_position_, static_cast<int>(Length()));
  sel_end_ = std::min(undo_position_ + undo_insert_count_, static_cast<int>(Length()));
  Repaint();
  ChangeNotify();
  if (!is_live(this)) return;
  ScrollCaret();
}

int duEdit::GetLimitText() { return limit_; }

int duEdit::SetLimitText(int limit) {
  limit_ = limit <= 0 || limit > kLargestLimit - 1 ? kLargestLimit : limit;
  return limit_;
}

int duEdit::GetPasswordChar() { return password_char_; }

int duEdit::GetSel() {
  // A selection from 3 to 7 gives 0x00070003, whichever end the caret is on.
  return static_cast<int>((static_cast<uint32_t>(SelMin()) & 0xFFFF) | (static_cast<uint32_t>(SelMax()) << 16));
}

void duEdit::SetSel(int start, int end) {
  const int length = static_cast<int>(Length());
  if (start == -1) {
    sel_start_ = sel_end_;
  } else {
    auto clamp_end = [&](int value) {
      // With length 5, (0, -1) selects everything, and (9, 2) puts the anchor at 5 and the caret
      // at 2: the ends are not sorted.
      const int clamped = value < 0 || value > length ? length : value;
      return static_cast<int>(snap_to_char(text_, static_cast<size_t>(clamped)));
    };
    sel_start_ = clamp_end(start);
    sel_end_ = clamp_end(end);
  }
  Repaint();
}

int duEdit::GetReadOnly() { return readonly_; }
int duEdit::GetPassword() { return password_; }
int duEdit::GetNumber() { return number_; }

void duEdit::SetStyleBit(UINT bit, int on) {
  if (on != 0) {
    style_bits_ |= bit;
  } else {
    style_bits_ &= ~bit;
  }
}

void duEdit::SetReadOnly(int flag) {
  // Both copies are needed: GetReadOnly returns the flag, while the editing methods test the bit.
  readonly_ = flag;
  SetStyleBit(DU_ES_READONLY, flag);
}

void duEdit::SetPassword(int flag) {
  password_ = flag;
  SetStyleBit(DU_ES_PASSWORD, flag);
  // The mask character has its own width, so the positions must be measured again.
  RebuildDisplay();
}

void duEdit::SetNumber(int flag) {
  number_ = flag;
  SetStyleBit(DU_ES_NUMBER, flag);
}

void duEdit::Copy() {
  if ((style_bits_ & DU_ES_PASSWORD) != 0 || !HasSelection()) return;
  put_clipboard_text(GetHwnd(), std::u16string_view(text_).substr(SelMin(), SelMax() - SelMin()));
}

void duEdit::Clear() {
  if (IsReadOnlyMode()) return;
  // An empty selection ends in ReplaceSelection's first test, without a notification.
  ReplaceSelection({}, true, true);
}

void duEdit::Cut() {
  // The password test is needed here as well: Copy would refuse, but Clear would still delete the
  // selection.
  if (IsReadOnlyMode() || (style_bits_ & DU_ES_PASSWORD) != 0) return;
  Copy();
  Clear();
}

// What typing refuses a paste drops too (line breaks, control characters, lone surrogates; in
// digits-only mode all but digits, '-' and '.'); then the limit applies.
void duEdit::Paste() {
  if (IsReadOnlyMode()) return;
  const std::optional<std::u16string> pasted = clipboard_text(GetHwnd());
  if (!pasted) {
    if ((style_bits_ & DU_ES_PASSWORD) != 0) Clear();
    return;
  }
  // The filter runs before the limit, so dropped characters use no room: in digits-only mode
  // "1a2b3" with room for 2 gives "12". If nothing is left, the selection is still removed.
  ReplaceSelection(typable_only(*pasted, (style_bits_ & DU_ES_NUMBER) != 0), true, true);
}

void duEdit::TypeChar(char32_t code_point) {
  if (IsReadOnlyMode() || !typable(code_point, (style_bits_ & DU_ES_NUMBER) != 0)) return;
  ReplaceSelection(units_of(code_point), true, true);
}

// The caller tests for read-only mode first. Otherwise Clear would refuse and the character would
// stay selected.
void duEdit::Backspace() {
  if (HasSelection()) {
    Clear();
    return;
  }
  sel_start_ = static_cast<int>(char_before(text_, static_cast<size_t>(sel_end_)));
  Clear();
  if (!is_live(this) || scroll_index_ == 0) return;
  const int64_t caret = XOf(static_cast<size_t>(sel_end_));
  if (caret < text_area_.left || caret > text_area_.right) return;
  // Scrolls back so that the text before the caret comes into view again. With characters of 10
  // pixels, an area from 0 to 100, scroll 20 and caret 25, the caret is at 50; the loop stops at
  // scroll 15, where it is at 100.
  while (scroll_index_ > 0 && XOf(static_cast<size_t>(sel_end_)) < text_area_.right) {
    scroll_index_ = static_cast<int>(char_before(text_, static_cast<size_t>(scroll_index_)));
  }
  Repaint();
  PlaceCaret();
}

void duEdit::DeleteKey(bool shift, bool ctrl) {
  // Tested before the selection ends move, since Clear alone would leave a selection behind.
  if (IsReadOnlyMode() || (shift && ctrl)) return;
  if (HasSelection()) {
    if (shift) {
      Cut();
    } else {
      Clear();
    }
    return;
  }
  const size_t caret = static_cast<size_t>(sel_end_);
  // With "hello" and the caret at 2, Shift deletes "e", Ctrl deletes "llo" and the plain key
  // deletes the first "l".
  if (shift) {
    sel_start_ = static_cast<int>(char_before(text_, caret));
  } else if (ctrl) {
    sel_end_ = static_cast<int>(Length());
  } else {
    sel_end_ = static_cast<int>(char_after(text_, caret));
  }
  Clear();
}

void duEdit::OnKeyDown(UINT key, UINT, UINT) {
  if (key_held(VK_MENU)) return;
  const bool shift = key_held(VK_SHIFT);
  const bool ctrl = key_held(VK_CONTROL);
  const size_t caret = static_cast<size_t>(sel_end_);
  const int length = static_cast<int>(Length());
  switch (key) {
    case VK_END:
      MoveCaret(Length(), shift);
      break;
    case VK_HOME:
      MoveCaret(0, shift);
      break;
    case VK_LEFT:
      if (ctrl) {
        if (sel_end_ > 0) MoveCaret(DefaultWordBreakProc(text_.c_str(), sel_end_, length, 0), shift);
      } else {
        // Steps from the caret even when text is selected: a selection from 2 to 5 with the caret
        // at 5 collapses to 4.
        MoveCaret(char_before(text_, caret), shift);
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        if (sel_end_ < length) MoveCaret(DefaultWordBreakProc(text_.c_str(), sel_end_ + 1, length, 1), shift);
      } else {
        MoveCaret(char_after(text_, caret), shift);
      }
      break;
    case VK_INSERT:
      if (shift) {
        Paste();
      } else if (ctrl) {
        Copy();
      }
      break;
    case VK_DELETE:
      DeleteKey(shift, ctrl);
      break;
    default:
      break;
  }
}

LRESULT duEdit::OnWindowMessage(HWND, UINT msg, WPARAM w, LPARAM l) {
  // Handled before the focus test, because the hover look also applies to an edit without the
  // focus.
  if (msg == WM_MOUSEMOVE) {
    if (!visible_with_ancestors(this)) return 0;
    RECT rect;
    GetRect(&rect);
    const bool inside = duRect(rect).PtInRect(GET_X_LPARAM(l), GET_Y_LPARAM(l));
    if (inside != hovered_) {
      hovered_ = inside;
      SetState(inside ? DU_STATE_OVER : DU_STATE_NORMAL);
      Plugin_Redraw(this, 0);
    }
    return 0;
  }
  if (!focused_) return 0;
  switch (msg) {
    case WM_CHAR: {
      const auto unit = static_cast<char16_t>(w);
      if (is_high_surrogate(unit)) {
        pending_high_ = unit;
        return 0;
      }
      // Taken and cleared at once: a first half not followed directly by its second half is
      // dropped, and so is a second half on its own.
      const char16_t high = pending_high_;
      pending_high_ = 0;
      if (is_low_surrogate(unit)) {
        if (high != 0) TypeChar(0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00));
        return 0;
      }
      // Ctrl with a letter arrives as that letter's place in the alphabet, so Ctrl+C is 3 and
      // Ctrl+Z is 26. Ctrl+H also sends 8, and the Ctrl test keeps it from deleting.
      switch (unit) {
        case 3:
          Copy();
          break;
        case 8:
          if (!key_held(VK_CONTROL) && !IsReadOnlyMode()) Backspace();
          break;
        case 22:
          Paste();
          break;
        case 24:
          Cut();
          break;
        case 26:
          Undo();
          break;
        default:
          TypeChar(unit);
          break;
      }
      return 0;
    }
    case WM_UNICHAR:
      // The sender asks with this value whether WM_UNICHAR is understood; 1 says yes.
      if (w == kNoChar) return 1;
      if (w <= 0x10FFFF) TypeChar(static_cast<char32_t>(w));
      return 0;
    case WM_SYSKEYDOWN:
      // A record exists if it has inserted characters to remove or removed text to restore.
      if (w == VK_BACK && (l & kAltHeld) != 0 && (undo_insert_count_ > 0 || !undo_text_.empty())) Undo();
      return 0;
    case WM_CUT:
      Cut();
      return 0;
    case WM_COPY:
      Copy();
      return 0;
    case WM_PASTE:
      Paste();
      return 0;
    case WM_CLEAR:
      Clear();
      return 0;
    case WM_ENABLE:
      Repaint();
      return 0;
    default:
      return 0;
  }
}

void duEdit::OnInit() {
  // The bits come before TakeFont, which measures the text with or without the mask according to
  // them.
  SetStyleBit(DU_ES_READONLY, readonly_);
  SetStyleBit(DU_ES_PASSWORD, password_);
  SetStyleBit(DU_ES_NUMBER, number_);
  SetCached(1);
  drag_timer_id_ = AllocTimerId();
  Plugin_HookWindowMessage(this);
  TakeFont(true);
  undo_text_.clear();
  undo_insert_count_ = 0;
  // The base class is named because the override returns text_, which does not hold the skin's
  // initial text yet.
  const std::u16string initial = duPlugin::GetText();
  if (!initial.empty()) {
    ReplaceSelection(initial, false, false);
    if (!is_live(this)) return;
    // The insertion left the caret at the end and may have scrolled there; this brings the start
    // of the text back into view.
    sel_start_ = sel_end_ = 0;
    ScrollCaret();
  }
}
