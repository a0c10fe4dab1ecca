// The "tooltips_class32" class: tools, relayed mouse messages, delays on the platform clock,
// tracking tools, and the tip window itself.
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/user/commctrl.h"
#include "platform/user/frame.h"
#include "platform/user/input.h"
#include "platform/user/internal/control_state.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/paint.h"
#include "platform/user/screen.h"

namespace vexo::user {
namespace {

// Shows one tip at a time for a list of tools, driven by mouse messages the owner relays with
// TTM_RELAYEVENT. A relayed move picks the tool under the pointer and makes it pending; the show
// timer turns pending into shown, and the hide timer, a button message or leaving the tool takes
// the tip down. Tracking tools skip both timers: TTM_TRACKACTIVATE raises and drops them, and
// TTM_TRACKPOSITION places them. The state sits in one TooltipState per window, which tooltip_proc
// fetches for each message and hands to the helpers.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr int kBelowCursor = 20;
// In milliseconds, and the base of the other defaults: 500 gives an autopop of 5000 and a reshow
// of 100.
constexpr int kDefaultInitial = 500;

// A tool is identified by the pair of hwnd and id. Its rect is in client coordinates of hwnd, and
// is ignored under TTF_IDISHWND, where id is itself a window handle.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
  LPARAM param = 0;
  bool same(HWND h, UINT_PTR i) const { return hwnd == h && id == i; }
};

// The state remembers tools by key, not by pointer, because adding or deleting a tool moves the
// elements of the vector.
struct ToolKey {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  bool operator==(const ToolKey&) const = default;
};

struct TooltipState {
  std::vector<Tool> tools;
  bool active = true;
  int initial = kDefaultInitial;
  int autopop = kDefaultInitial * 10;
  int reshow = kDefaultInitial / 5;
  // Negative: one line of any width. Zero or more: the width at which the text wraps.
  int max_width = -1;
  COLORREF background = GetSysColor(COLOR_INFOBK);
  COLORREF foreground = GetSysColor(COLOR_INFOTEXT);
  HFONT font = nullptr;
  std::optional<ToolKey> shown;      // the tool whose tip is up
  bool shown_tracking = false;
  std::optional<ToolKey> pending;    // the tool waiting for its delay
  std::optional<ToolKey> suppressed; // shown and gone: not again until the pointer leaves it
  // Screen coordinates for a tracking tip. They can be set before the tip is activated.
  POINT track_pos{};
  std::u16string text;               // the tip's text while shown
};

// Returns the first match, since adding does not refuse duplicates. The pointer holds only until
// `tools` changes.
Tool* find_tool(TooltipState& s, const ToolKey& key) {
  for (Tool& t : s.tools) {
    if (t.same(key.hwnd, key.id)) return &t;
  }
  return nullptr;
}

// Reads a caller's tool record: only within the sizes the layer knows.
std::optional<Tool> read_tool(LPARAM l) {
  const auto* ti = reinterpret_cast<const TOOLINFOW*>(l);
  // The size is checked before any other field is read; a null or unknown record makes the calling
  // message return FALSE.
  if (!ti || (ti->cbSize != TTTOOLINFOW_V1_SIZE && ti->cbSize != sizeof(TOOLINFOW))) return std::nullopt;
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  // A text pointer of -1 is the "ask the parent" marker, not an address, so it must not be
  // dereferenced; such a tool gets empty text.
  if (ti->lpszText && reinterpret_cast<intptr_t>(ti->lpszText) != -1) t.text = ti->lpszText;
  // The V1 record ends before lParam, so reading it there would run past the caller's memory.
  if (ti->cbSize == sizeof(TOOLINFOW)) t.param = ti->lParam;
  return t;
}

// Used for both measuring and painting, so that lines break at the same places in each.
UINT text_format(HWND hwnd, const TooltipState& s) {
  UINT f = s.max_width >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
  if (GetWindowLongW(hwnd, GWL_STYLE) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  return f;
}

// Measures the text, then adds the padding and a one-pixel border on both sides: text of 60 x 15
// gives a tip of 70 x 21. paint_tip takes off the same margins, so the two must change together.
SIZE tip_size(HWND hwnd, const TooltipState& s, const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : menu_font());
  RECT r{0, 0, s.max_width >= 0 ? s.max_width : 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | text_format(hwnd, s));
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{r.right - r.left + 2 * kPadX + 2, r.bottom - r.top + 2 * kPadY + 2};
}

// Takes the nearest monitor, so a point outside every screen still gives a usable rectangle.
RECT monitor_of(POINT p) {
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

// Leaves `pending` and `suppressed` to the callers. As it empties `shown`, a caller that wants to
// suppress the tool must copy the key first.
void hide(HWND hwnd, TooltipState& s) {
  KillTimer(hwnd, kHideTimer);
  if (!s.shown) return;
  s.shown.reset();
  s.shown_tracking = false;
  ShowWindow(hwnd, SW_HIDE);
}

void cancel_pending(HWND hwnd, TooltipState& s) {
  KillTimer(hwnd, kShowTimer);
  s.pending.reset();
}

// Also called for a tip that is already up, to give it new text, size or position.
void show(HWND hwnd, TooltipState& s, const Tool& tool, bool tracking) {
  s.text = tool.text;
  const SIZE size = tip_size(hwnd, s, s.text);
  POINT at = s.track_pos;
  if (!tracking) {
    GetCursorPos(&at);
    at.y += kBelowCursor;
  }
  const RECT mon = monitor_of(at);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; a tip wider than the monitor starts at its left edge. Vertically, a pointer at y
  // 1070 on a 1080-pixel screen asks for 1090, and a tip 21 high lands at 1059.
  at.x = std::clamp<LONG>(at.x, mon.left, std::max<LONG>(mon.left, mon.right - size.cx));
  at.y = std::clamp<LONG>(at.y, mon.top, std::max<LONG>(mon.top, mon.bottom - size.cy));
  s.shown = ToolKey{tool.hwnd, tool.id};
  s.shown_tracking = tracking;
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A tip that keeps its size and place would not otherwise be repainted with its new text.
  InvalidateRect(hwnd, nullptr, FALSE);
  // Showing again restarts the time, as SetTimer replaces a timer with the same id. With an
  // autopop of 0 the tip has no time limit.
  if (!tracking && s.autopop > 0) SetTimer(hwnd, kHideTimer, static_cast<UINT>(s.autopop), nullptr);
}

// The tool (not a tracking one) under a point of a window.
std::optional<ToolKey> tool_at(const TooltipState& s, HWND hwnd, POINT p) {
  // Where areas overlap, the tool added first wins.
  for (const Tool& t : s.tools) {
    if (t.flags & TTF_TRACK) continue;
    RECT area = t.rect;
    if (t.flags & TTF_IDISHWND) {  // the tool is the window uId names, all of it
      if (reinterpret_cast<HWND>(t.id) != hwnd) continue;
      GetClientRect(hwnd, &area);
    } else if (t.hwnd != hwnd) {
      continue;
    }
    if (rect_contains(area, p)) return ToolKey{t.hwnd, t.id};
  }
  return std::nullopt;
}

void relay(HWND hwnd, TooltipState& s, const MSG* m) {
  if (!m || !s.active) return;
  if (m->message != WM_MOUSEMOVE) {
    // This range holds the down, up and double-click messages of the left, right and middle
    // buttons. Other messages leave the tip alone.
    if (m->message >= WM_LBUTTONDOWN && m->message <= WM_MBUTTONDBLCLK) {
      if (s.shown && !s.shown_tracking) s.suppressed = s.shown;
      if (!s.shown_tracking) hide(hwnd, s);
      cancel_pending(hwnd, s);
    }
    return;
  }
  const std::optional<ToolKey> under = tool_at(s, m->hwnd, POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)});
  // Moving to another tool, or to none, ends the suppression, so coming back can show the tip
  // again.
  if (under != s.suppressed) s.suppressed.reset();
  if (!under || under == s.suppressed) {
    if (!s.shown_tracking) hide(hwnd, s);
    cancel_pending(hwnd, s);
    return;
  }
  // Further moves within the same tool must not restart the timer, or a pointer that keeps moving
  // would never get its tip.
  if (under == s.shown || under == s.pending) return;
  // Going straight from a visible tip to another tool waits only the reshow time, by default 100
  // ms instead of 500. It is worked out before hide() clears `shown`.
  const bool switching = s.shown && !s.shown_tracking;
  if (switching) hide(hwnd, s);
  s.pending = under;
  SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(switching ? s.reshow : s.initial, 0)), nullptr);
}

void on_timer(HWND hwnd, TooltipState& s, UINT_PTR id) {
  // WM_TIMER repeats until killed, so this makes both timers fire once.
  KillTimer(hwnd, id);
  if (id == kHideTimer) {
    // Without this the next small move over the same tool would bring the expired tip back.
    if (s.shown && !s.shown_tracking) s.suppressed = s.shown;
    if (!s.shown_tracking) hide(hwnd, s);
    return;
  }
  if (id != kShowTimer || !s.pending) return;
  const Tool* tool = find_tool(s, *s.pending);
  // Dropped even if no tip follows, so that a later move over the tool can start a new delay.
  s.pending.reset();
  if (tool && s.active && !s.shown_tracking) show(hwnd, s, *tool, false);
}

void set_delay(TooltipState& s, WPARAM kind, LPARAM l) {
  // The low word is read as signed, and a negative value restores the default. TTDT_AUTOMATIC with
  // 200 sets initial 200, autopop 2000 and reshow 40.
  const int ms = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l)));
  switch (kind) {
    case TTDT_AUTOMATIC: {
      const int base = ms < 0 ? kDefaultInitial : ms;
      s.initial = base;
      s.autopop = base * 10;
      s.reshow = base / 5;
      return;
    }
    case TTDT_RESHOW: s.reshow = ms < 0 ? kDefaultInitial / 5 : ms; return;
    case TTDT_AUTOPOP: s.autopop = ms < 0 ? kDefaultInitial * 10 : ms; return;
    case TTDT_INITIAL: s.initial = ms < 0 ? kDefaultInitial : ms; return;
    default: return;
  }
}

LRESULT get_delay(const TooltipState& s, WPARAM kind) {
  switch (kind) {
    case TTDT_RESHOW: return s.reshow;
    case TTDT_AUTOPOP: return s.autopop;
    case TTDT_INITIAL: return s.initial;
    default: return 0;
  }
}

void paint_tip(HWND hwnd, const TooltipState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  fill_rect(dc, r, s.background);
  frame_rect(dc, r, s.foreground);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : menu_font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, s.foreground);
  RECT text{r.left + 1 + kPadX, r.top + 1 + kPadY, r.right - 1 - kPadX, r.bottom - 1 - kPadY};
  DrawTextW(dc, s.text.c_str(), static_cast<int>(s.text.size()), &text, text_format(hwnd, s));
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// The caller's record serves only as a key; the TTF_TRACK flag tested is that of the stored tool.
// Switching off hides the tip only if it belongs to this tool.
LRESULT track_activate(HWND hwnd, TooltipState& s, WPARAM on, LPARAM l) {
  std::optional<Tool> key = read_tool(l);
  if (!key) return FALSE;
  Tool* tool = find_tool(s, ToolKey{key->hwnd, key->id});
  if (!tool || !(tool->flags & TTF_TRACK)) return FALSE;
  if (on) {
    cancel_pending(hwnd, s);
    if (s.active) show(hwnd, s, *tool, true);
  } else if (s.shown == ToolKey{tool->hwnd, tool->id}) {
    hide(hwnd, s);
  }
  return TRUE;
}

LRESULT tool_message(HWND hwnd, TooltipState& s, UINT msg, LPARAM l) {
  std::optional<Tool> given = read_tool(l);
  if (!given) return FALSE;
  const ToolKey key{given->hwnd, given->id};
  if (msg == TTM_ADDTOOLW) {
    s.tools.push_back(std::move(*given));
    return TRUE;
  }
  auto it = std::find_if(s.tools.begin(), s.tools.end(), [&](const Tool& t) { return t.same(key.hwnd, key.id); });
  if (it == s.tools.end()) return FALSE;
  switch (msg) {
    case TTM_DELTOOLW:
      s.tools.erase(it);
      // With duplicates, another tool may still answer to the key; the tip and the delay end only
      // when the last one is gone.
      if (!find_tool(s, key)) {
        if (s.shown == key) hide(hwnd, s);
        if (s.pending == key) cancel_pending(hwnd, s);
      }
      return TRUE;
    case TTM_NEWTOOLRECTW:
      it->rect = given->rect;
      return TRUE;
    default:  // TTM_UPDATETIPTEXTW
      it->text = given->text;
      // The tip has to be measured again for the new text; a tip that is not tracking also moves
      // to the current pointer position.
      if (s.shown == key) show(hwnd, s, *it, s.shown_tracking);
      return TRUE;
  }
}

}  // namespace

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  TooltipState* s = track_control_state<TooltipState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, w, l);
  switch (msg) {
    case WM_CREATE:
      SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_TOOLWINDOW));
      return 0;
    case WM_PAINT:
      paint_tip(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase, because paint_tip fills the whole client area; this avoids flicker.
      return 1;
    case WM_NCHITTEST:
      // Lets mouse messages through to the tool's window below, even when clamping has put the tip
      // under the pointer.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_TIMER:
      on_timer(hwnd, *s, w);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(w);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case TTM_ACTIVATE:
      s->active = w != 0;
      if (!s->active) {
        hide(hwnd, *s);
        cancel_pending(hwnd, *s);
      }
      return 0;
    case TTM_RELAYEVENT:
      relay(hwnd, *s, reinterpret_cast<const MSG*>(l));
      return 0;
    case TTM_ADDTOOLW:
    case TTM_DELTOOLW:
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW:
      return tool_message(hwnd, *s, msg, l);
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s->tools.size());
    case TTM_TRACKACTIVATE:
      return track_activate(hwnd, *s, w, l);
    case TTM_TRACKPOSITION:
      s->track_pos = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (s->shown && s->shown_tracking) {
        if (const Tool* tool = find_tool(*s, *s->shown)) show(hwnd, *s, *tool, true);
      }
      return 0;
    // Takes down a tracking tip too, and suppresses nothing, so the next move over a tool starts
    // its delay again.
    case TTM_POP:
      hide(hwnd, *s);
      cancel_pending(hwnd, *s);
      return 0;
    case TTM_SETDELAYTIME:
      set_delay(*s, w, l);
      return 0;
    case TTM_GETDELAYTIME:
      return get_delay(*s, w);
    case TTM_SETMAXTIPWIDTH: {
      const int previous = s->max_width;
      // Takes effect the next time the tip is shown; a visible one is not measured again here.
      s->max_width = static_cast<int>(l);
      return previous;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->max_width;
    case TTM_SETTIPBKCOLOR:
      s->background = static_cast<COLORREF>(w);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      s->foreground = static_cast<COLORREF>(w);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return static_cast<LRESULT>(s->background);
    case TTM_GETTIPTEXTCOLOR:
      return static_cast<LRESULT>(s->foreground);
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace vexo::user
