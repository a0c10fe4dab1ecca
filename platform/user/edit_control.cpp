// The "Edit" class: its window procedure, keys, mouse, clipboard and notifications.
#include <algorithm>

#include "platform/kernel/global_memory.h"
#include "platform/user/caret.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/input.h"
#include "platform/user/internal/control_state.h"
#include "platform/user/internal/edit_view.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

constexpr int kWheelLines = 3;
constexpr int kHorizontalStep = 16;  // pixels per scroll-bar arrow press

bool read_only(HWND hwnd) { return (edit_style(hwnd) & ES_READONLY) != 0; }
// GetKeyState sets the high bit of its SHORT while the key is down, which makes the value
// negative. The toggle state in the low bit does not matter here.
bool key_down(int vk) { return GetKeyState(vk) < 0; }

// Sent, not posted, so the parent's handler has run before this returns. The control's id is in
// the low word of wParam and the code in the high word.
void notify(HWND hwnd, WORD code) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// After the text changed: the window's own text follows it (GetWindowTextW reads that), the
// view is laid out again, and the parent hears of it.
void text_changed(HWND hwnd, EditState& s) {
  // Calls DefWindowProcW directly: sending WM_SETTEXT to the window would reach edit_proc, which
  // calls this function again, without end.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.model.text().c_str()));
  edit_layout(hwnd, s);
  edit_scroll_to_caret(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
  // Comes last, so that a parent that reads the text in its EN_CHANGE handler already gets the new
  // one.
  notify(hwnd, EN_CHANGE);
}

// The text is the same, so neither a new layout nor EN_CHANGE is needed.
void selection_changed(HWND hwnd, EditState& s) {
  edit_scroll_to_caret(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The parent hears EN_CHANGE only when the model reports a change. ES_READONLY is not tested here:
// the user's editing paths test it first, while EM_REPLACESEL does not, so a program can still
// write to a read-only control.
void replace(HWND hwnd, EditState& s, std::u16string_view text) {
  if (s.model.replace_selection(text)) text_changed(hwnd, s);
}

// Without a selection it returns before opening the clipboard, whose contents then stay as they
// were.
void copy(HWND hwnd, EditState& s) {
  if (!s.model.has_selection() || !OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL block = global_from_text(s.model.selected());
  // SetClipboardData takes over the block on success, so it may be freed only when that call
  // fails.
  if (block && !SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  CloseClipboard();
}

void paste(HWND hwnd, EditState& s) {
  if (read_only(hwnd) || !OpenClipboard(hwnd)) return;
  // The text is taken out while the clipboard is open, since the handle belongs to the clipboard.
  // The insertion waits until it is closed, so an EN_CHANGE handler can open it again.
  std::optional<std::u16string> text = global_text(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  if (text) replace(hwnd, s, *text);
}

void clear(HWND hwnd, EditState& s) {
  if (!read_only(hwnd)) replace(hwnd, s, u"");
}

void cut(HWND hwnd, EditState& s) {
  // Tested before copying, so a cut in a read-only control leaves the clipboard alone too.
  if (read_only(hwnd)) return;
  copy(hwnd, s);
  clear(hwnd, s);
}

// Moves the caret to `pos`, keeping the anchor when extending the selection.
void move_caret(HWND hwnd, EditState& s, size_t pos, bool extend, bool keep_goal = false) {
  s.model.select(extend ? s.model.anchor() : pos, pos);
  // -1 means that no column is remembered. Moves other than by line forget it, so the next
  // vertical move starts from the caret's actual x.
  if (!keep_goal) s.goal_x = -1;
  selection_changed(hwnd, s);
}

// Keeps the x at which a run of vertical moves began. From x = 80 through a short line into a long
// one, the caret comes back to 80, because goal_x is measured only while it is negative.
void move_lines(HWND hwnd, EditState& s, int delta, bool extend) {
  const auto& lines = s.model.lines();
  const int line = static_cast<int>(s.model.line_of(s.model.caret()));
  if (s.goal_x < 0) s.goal_x = edit_x_of(hwnd, s, s.model.caret());
  const int target = std::clamp(line + delta, 0, static_cast<int>(lines.size()) - 1);
  move_caret(hwnd, s, edit_position_in_line(hwnd, s, static_cast<size_t>(target), s.goal_x), extend, true);
}

void on_key(HWND hwnd, EditState& s, WPARAM key) {
  const bool shift = key_down(VK_SHIFT);
  const bool ctrl = key_down(VK_CONTROL);
  const EditModel& m = s.model;
  const auto& line = m.lines()[m.line_of(m.caret())];
  // The full lines that fit the text area: 100 pixels at a line height of 16 give 6. The inner max
  // prevents a division by zero, and the outer one makes a page at least one line.
  const int page = std::max(1, (s.area.bottom - s.area.top) / std::max(1, s.line_height));
  switch (key) {
    case VK_LEFT:
      // Without Shift, a selection collapses to its near end instead of the caret moving by one:
      // with 3 to 7 selected, Left goes to 3 and Right to 7.
      move_caret(hwnd, s, m.has_selection() && !shift ? m.sel_begin() : m.prev_pos(m.caret()), shift);
      return;
    case VK_RIGHT:
      move_caret(hwnd, s, m.has_selection() && !shift ? m.sel_end() : m.next_pos(m.caret()), shift);
      return;
    case VK_UP:
    case VK_DOWN:
      if (m.multiline()) move_lines(hwnd, s, key == VK_UP ? -1 : 1, shift);
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (m.multiline()) move_lines(hwnd, s, key == VK_PRIOR ? -page : page, shift);
      return;
    case VK_HOME:
      move_caret(hwnd, s, ctrl ? 0 : line.begin, shift);
      return;
    case VK_END:
      move_caret(hwnd, s, ctrl ? m.text().size() : line.end, shift);
      return;
    case VK_DELETE:
      if (shift) {
        cut(hwnd, s);
      } else if (!read_only(hwnd)) {
        // With nothing selected, the next character is selected first, so one deletion path serves
        // both cases. The read-only test comes earlier so that the selection does not change
        // there.
        if (!m.has_selection()) s.model.select(m.caret(), m.next_pos(m.caret()));
        clear(hwnd, s);
      }
      return;
    case VK_INSERT:
      if (ctrl) copy(hwnd, s);
      if (shift) paste(hwnd, s);
      return;
    default:
      return;
  }
}

// Ctrl with a letter arrives as the letter's place in the alphabet, so Ctrl+A is 1 and Ctrl+X is
// 24. Control codes without a case of their own insert nothing.
void on_char(HWND hwnd, EditState& s, char16_t c) {
  switch (c) {
    case 1:  // Ctrl+A
      s.model.select(0, s.model.text().size());
      selection_changed(hwnd, s);
      return;
    case 3:  // Ctrl+C
      copy(hwnd, s);
      return;
    case 22:  // Ctrl+V
      paste(hwnd, s);
      return;
    case 24:  // Ctrl+X
      cut(hwnd, s);
      return;
    case u'\b':
      // Ctrl+H produces the same code as Backspace, so the code is ignored while Ctrl is down.
      if (read_only(hwnd) || key_down(VK_CONTROL)) return;
      if (!s.model.has_selection()) s.model.select(s.model.prev_pos(s.model.caret()), s.model.caret());
      clear(hwnd, s);
      return;
    case u'\r':
      if (s.model.multiline() && !read_only(hwnd)) replace(hwnd, s, u"\r\n");
      return;
    case u'\t':
      if (s.model.multiline() && !read_only(hwnd)) replace(hwnd, s, u"\t");
      return;
    default:
      // Works on one UTF-16 unit at a time, so a character made of a surrogate pair is inserted in
      // two calls.
      if (c >= 0x20 && c != 0x7F && !read_only(hwnd)) replace(hwnd, s, std::u16string_view(&c, 1));
      return;
  }
}

// The vertical delta counts lines and the horizontal one pixels. An arrow press to the right
// therefore adds 1 * kHorizontalStep = 16, while a horizontal page is in pixels already and is
// added as it is. Parts other than arrows and pages scroll nothing.
void scroll_by_part(HWND hwnd, EditState& s, ScrollBar::Part part, bool vertical) {
  const int page = vertical ? s.vbar.page() : s.hbar.page();
  int delta = 0;
  switch (part) {
    case ScrollBar::Part::kLineBack: delta = -1; break;
    case ScrollBar::Part::kLineForward: delta = 1; break;
    case ScrollBar::Part::kPageBack: delta = -std::max(1, page); break;
    case ScrollBar::Part::kPageForward: delta = std::max(1, page); break;
    default: return;
  }
  if (vertical) {
    edit_scroll_lines(hwnd, s, s.first_line + delta);
  } else {
    edit_scroll_x(hwnd, s, s.x_offset + (part == ScrollBar::Part::kLineBack || part == ScrollBar::Part::kLineForward
                                             ? delta * kHorizontalStep
                                             : delta));
  }
}

void on_button_down(HWND hwnd, EditState& s, POINT p) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  for (ScrollBar* bar : {&s.vbar, &s.hbar}) {
    const ScrollBar::Part part = bar->hit(p);
    if (part == ScrollBar::Part::kNone) {
      if (rect_contains(bar->rect(), p)) return;  // a bar too short for its parts
      continue;
    }
    const bool vertical = bar == &s.vbar;
    if (part == ScrollBar::Part::kThumb) {
      s.drag = vertical ? EditState::Drag::kVThumb : EditState::Drag::kHThumb;
      const int along = vertical ? p.y - bar->rect().top : p.x - bar->rect().left;
      // The distance from the thumb's start to the pointer. With a thickness of 16 and the thumb
      // at offset 30, a press 60 pixels along the bar gives 60 - 16 - 30 = 14. on_mouse_move
      // subtracts it again, so the thumb does not jump to the pointer.
      s.drag_grip = along - ScrollBar::kThickness - bar->thumb_offset();
      SetCapture(hwnd);
    } else {
      scroll_by_part(hwnd, s, part, vertical);
    }
    return;
  }
  // A plain click also sets the anchor here, and the drag that follows extends the selection from
  // it. With Shift the old anchor stays.
  move_caret(hwnd, s, edit_position_at(hwnd, s, p), key_down(VK_SHIFT));
  s.drag = EditState::Drag::kSelect;
  SetCapture(hwnd);
}

void on_mouse_move(HWND hwnd, EditState& s, POINT p) {
  switch (s.drag) {
    case EditState::Drag::kSelect:
      move_caret(hwnd, s, edit_position_at(hwnd, s, p), true);
      return;
    case EditState::Drag::kVThumb:
      edit_scroll_lines(hwnd, s, s.vbar.pos_for_thumb(p.y - s.vbar.rect().top - ScrollBar::kThickness - s.drag_grip));
      return;
    case EditState::Drag::kHThumb:
      edit_scroll_x(hwnd, s, s.hbar.pos_for_thumb(p.x - s.hbar.rect().left - ScrollBar::kThickness - s.drag_grip));
      return;
    case EditState::Drag::kNone:
      return;
  }
}

LRESULT scroll_message(HWND hwnd, EditState& s, WORD code, bool vertical) {
  static const ScrollBar::Part kParts[] = {ScrollBar::Part::kLineBack, ScrollBar::Part::kLineForward,
                                           ScrollBar::Part::kPageBack, ScrollBar::Part::kPageForward};
  // kParts is indexed by the scroll code itself, so its order must match SB_LINEUP 0, SB_LINEDOWN
  // 1, SB_PAGEUP 2 and SB_PAGEDOWN 3. The horizontal codes have the same values.
  if (code <= SB_PAGEDOWN) {
    scroll_by_part(hwnd, s, kParts[code], vertical);
  } else if (code == SB_TOP || code == SB_BOTTOM) {
    const int to = code == SB_TOP ? 0 : 0x3FFFFFFF;
    if (vertical) edit_scroll_lines(hwnd, s, to);
    else edit_scroll_x(hwnd, s, to);
  }
  return 0;
}

LRESULT dialog_code(HWND hwnd, const MSG* msg) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  const DWORD style = edit_style(hwnd);
  // msg is null when the query is not about a particular message. Enter is claimed only by a
  // multi-line control with ES_WANTRETURN; otherwise the dialog may use it for its default button.
  // Tab is not claimed, so it can move the focus.
  if (msg && (style & ES_MULTILINE) && (style & ES_WANTRETURN) && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    code |= DLGC_WANTMESSAGE;
  }
  return code;
}

// Both values are read as signed. A negative start drops the selection and leaves the caret in
// place; a negative end means the end of the text, so (0, -1) selects everything.
LRESULT set_selection(HWND hwnd, EditState& s, WPARAM w, LPARAM l) {
  const auto start = static_cast<intptr_t>(w);
  const auto end = static_cast<intptr_t>(l);
  const size_t size = s.model.text().size();
  if (start < 0) {
    s.model.select(s.model.caret(), s.model.caret());
  } else {
    s.model.select(static_cast<size_t>(start), end < 0 ? size : static_cast<size_t>(end));
  }
  selection_changed(hwnd, s);
  return 0;
}

LRESULT get_selection(const EditState& s, WPARAM w, LPARAM l) {
  const auto b = static_cast<DWORD>(s.model.sel_begin());
  const auto e = static_cast<DWORD>(s.model.sel_end());
  if (auto* out = reinterpret_cast<DWORD*>(w)) *out = b;
  if (auto* out = reinterpret_cast<DWORD*>(l)) *out = e;
  // Each half of the result holds only 16 bits, so larger positions are capped: a selection from
  // 70000 to 70010 returns 65535 twice, while the two optional pointers receive the exact values.
  return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(b, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(e, 0xFFFF))));
}

}  // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  EditState* s = track_control_state<EditState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, w, l);
  // The macros keep the sign, which matters during a captured drag, when the pointer may be left
  // of or above the control.
  const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
      // WM_NCCREATE comes before WM_CREATE, so the model knows whether it is multi-line before it
      // gets its first text.
      s->model = EditModel((cs->style & ES_MULTILINE) != 0);
      return DefWindowProcW(hwnd, msg, w, l);
    }
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
      s->model.set_text(cs->lpszName ? cs->lpszName : u"");
      // Does the storing and layout without text_changed, so the parent gets no EN_CHANGE for the
      // initial text.
      DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->model.text().c_str()));
      edit_layout(hwnd, *s);
      return 0;
    }
    case WM_PAINT:
      edit_paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      edit_layout(hwnd, *s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(w);
      edit_layout(hwnd, *s);
      // The caret's height comes from the font, so it is made anew. A new caret starts hidden and
      // has to be shown again.
      if (s->focused) {
        CreateCaret(hwnd, nullptr, 1, s->line_height);
        ShowCaret(hwnd);
        edit_place_caret(hwnd, *s);
      }
      if (l) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      s->model.set_text(l ? reinterpret_cast<LPCWSTR>(l) : u"");
      s->first_line = s->x_offset = 0;
      text_changed(hwnd, *s);
      return TRUE;
    case WM_SETFOCUS:
      s->focused = true;
      CreateCaret(hwnd, nullptr, 1, s->line_height);
      edit_scroll_to_caret(hwnd, *s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return dialog_code(hwnd, reinterpret_cast<const MSG*>(l));
    case WM_KEYDOWN:
      on_key(hwnd, *s, w);
      return 0;
    case WM_CHAR:
      on_char(hwnd, *s, static_cast<char16_t>(w));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      on_button_down(hwnd, *s, p);
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(hwnd, *s, p);
      return 0;
    case WM_LBUTTONUP:
      if (s->drag != EditState::Drag::kNone) {
        // Cleared before ReleaseCapture, which itself causes a WM_CAPTURECHANGED.
        s->drag = EditState::Drag::kNone;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the capture, so the button-up may never arrive here; without this
      // the drag would go on with the button released.
      if (reinterpret_cast<HWND>(l) != hwnd) s->drag = EditState::Drag::kNone;
      return 0;
    case WM_MOUSEWHEEL:
      if (!s->model.multiline()) return DefWindowProcW(hwnd, msg, w, l);
      // One notch of 120 moves up 120 * 3 / 120 = 3 lines. Multiplying first keeps small turns
      // alive: a delta of 40 still gives 1 line.
      edit_scroll_lines(hwnd, *s, s->first_line - GET_WHEEL_DELTA_WPARAM(w) * kWheelLines / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      return scroll_message(hwnd, *s, LOWORD(w), msg == WM_VSCROLL);
    case WM_CUT:
      cut(hwnd, *s);
      return 0;
    case WM_COPY:
      copy(hwnd, *s);
      return 0;
    case WM_PASTE:
      paste(hwnd, *s);
      return 0;
    case WM_CLEAR:
      clear(hwnd, *s);
      return 0;
    case EM_SETSEL:
      return set_selection(hwnd, *s, w, l);
    case EM_GETSEL:
      return get_selection(*s, w, l);
    case EM_REPLACESEL:
      // A null pointer counts as empty text, which deletes the selection.
      replace(hwnd, *s, l ? std::u16string_view(reinterpret_cast<LPCWSTR>(l)) : std::u16string_view());
      return 0;
    case EM_SCROLLCARET:
      edit_scroll_to_caret(hwnd, *s);
      return TRUE;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(s->model.lines().size());
    case EM_LIMITTEXT:
      s->model.set_limit(static_cast<size_t>(w));
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->model.limit());
    case EM_SETREADONLY: {
      const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      // The flag lives in the window's style, the same ES_READONLY bit that read_only tests, so
      // EditState needs no copy of it.
      SetWindowLongW(hwnd, GWL_STYLE, w ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY)));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace vexo::user
