// The Edit control's view: text area, layout, scrolling, caret, hit tests and painting.
#include "platform/user/internal/edit_view.h"

#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/region.h"
#include "platform/user/caret.h"
#include "platform/user/controls.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

// Turns the edit model's text into pixels, and client points back into text positions. edit_layout
// must run first: it measures the font, splits the client area between text and bars, and has the
// model break its lines; the other functions read what it leaves in EditState. Vertical scrolling
// reads its position back from the scroll bar, which clamps it. Painting and hit tests share the
// origin area.left - x_offset and measure from the line's start, so a click finds the character
// drawn there.
constexpr int kMarginX = 2;
constexpr int kMarginY = 1;

// A memory DC with the edit's font selected, for measuring.
class FontDC {
 public:
  // dc_ is declared before old_, so it exists when SelectObject uses it. A null font falls back to
  // the one edit_paint also uses, so measured and painted widths agree.
  explicit FontDC(HFONT font) : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, font ? font : default_control_font())) {}
  ~FontDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

int text_width(HDC dc, const std::u16string& text, size_t begin, size_t end) {
  if (end <= begin) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str() + begin, static_cast<int>(end - begin), &size);
  return size.cx;
}

bool wraps(DWORD style) { return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL)); }

// Counts whole lines, at least one: 50 pixels at 16 a line give 3, and edit_paint adds the cut-off
// fourth itself.
int visible_lines(const EditState& s) { return std::max(1, rect_height(s.area) / std::max(1, s.line_height)); }

// The top of a visual line in client coordinates.
int line_top(const EditState& s, size_t line) {
  if (!s.model.multiline()) return s.area.top + (rect_height(s.area) - s.line_height) / 2;
  return s.area.top + (static_cast<int>(line) - s.first_line) * s.line_height;
}

void sync_bars(EditState& s, HDC dc) {
  s.vbar.set_range(static_cast<int>(s.model.lines().size()), visible_lines(s));
  // The range must be set first because set_pos clamps to it: with 10 lines and 4 visible, a
  // first_line of 9 comes back as 6.
  s.vbar.set_pos(s.first_line);
  s.first_line = s.vbar.pos();
  int widest = 0;
  if (s.hbar.shown()) {
    for (const EditModel::Line& line : s.model.lines()) widest = std::max(widest, text_width(dc, s.model.text(), line.begin, line.end));
  }
  // The extra pixel leaves room for the caret after the widest line: 300 wide in an area of 100
  // scrolls to 201 at most, putting the caret at 99, the last column.
  s.hbar.set_range(widest + 1, rect_width(s.area));
}

}  // namespace

DWORD edit_style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

void edit_layout(HWND hwnd, EditState& s) {
  const DWORD style = edit_style(hwnd);
  FontDC dc(s.font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.get(), &tm);
  s.line_height = std::max<int>(1, tm.tmHeight);
  RECT client;
  GetClientRect(hwnd, &client);
  const int bar = ScrollBar::kThickness;
  const bool v = (style & WS_VSCROLL) != 0;
  const bool h = (style & WS_HSCROLL) != 0;
  // With both bars, each stops short of the corner: a 200 x 100 client puts the vertical one at x
  // 183 to 200, y 0 to 83.
  s.vbar.set_rect(v ? RECT{client.right - bar, client.top, client.right, client.bottom - (h ? bar : 0)} : RECT{});
  s.hbar.set_rect(h ? RECT{client.left, client.bottom - bar, client.right - (v ? bar : 0), client.bottom} : RECT{});
  s.area = RECT{client.left + kMarginX, client.top + kMarginY, client.right - kMarginX - (v ? bar : 0),
                client.bottom - (h ? bar : 0)};
  if (s.area.right < s.area.left) s.area.right = s.area.left;
  if (s.area.bottom < s.area.top) s.area.bottom = s.area.top;
  const std::u16string& text = s.model.text();
  s.model.layout([&](size_t b, size_t e) { return text_width(dc.get(), text, b, e); },
                 wraps(style) ? rect_width(s.area) : 0);
  sync_bars(s, dc.get());
}

int edit_x_of(HWND, EditState& s, size_t pos) {
  FontDC dc(s.font);
  const EditModel::Line& line = s.model.lines()[s.model.line_of(pos)];
  // Counts from the line's start without x_offset; a position past line.end measures as the line's
  // end.
  return text_width(dc.get(), s.model.text(), line.begin, std::min(pos, line.end));
}

void edit_place_caret(HWND hwnd, EditState& s) {
  // A thread has one caret, so moving it without the focus could disturb another window's.
  if (!s.focused) return;
  const size_t line = s.model.line_of(s.model.caret());
  SetCaretPos(s.area.left - s.x_offset + edit_x_of(hwnd, s, s.model.caret()), line_top(s, line));
}

void edit_scroll_lines(HWND hwnd, EditState& s, int line) {
  s.vbar.set_pos(line);
  // Compared after clamping, so scrolling on at either end repaints nothing.
  if (s.vbar.pos() == s.first_line) return;
  s.first_line = s.vbar.pos();
  InvalidateRect(hwnd, nullptr, FALSE);
  edit_place_caret(hwnd, s);
}

void edit_scroll_x(HWND hwnd, EditState& s, int x) {
  x = std::max(0, x);
  if (s.hbar.shown()) {
    s.hbar.set_pos(x);
    x = s.hbar.pos();
  }
  if (x == s.x_offset) return;
  s.x_offset = x;
  InvalidateRect(hwnd, nullptr, FALSE);
  edit_place_caret(hwnd, s);
}

void edit_scroll_to_caret(HWND hwnd, EditState& s) {
  const int line = static_cast<int>(s.model.line_of(s.model.caret()));
  if (s.model.multiline()) {
    const int visible = visible_lines(s);
    if (line < s.first_line) edit_scroll_lines(hwnd, s, line);
    if (line >= s.first_line + visible) edit_scroll_lines(hwnd, s, line - visible + 1);
  }
  if (!wraps(edit_style(hwnd))) {
    const int x = edit_x_of(hwnd, s, s.model.caret());
    const int width = rect_width(s.area);
    if (x < s.x_offset) edit_scroll_x(hwnd, s, x - width / 3);
    // Overshoots by a third of the width so that typing on does not scroll at each character: with
    // width 90 and offset 0, a caret at 100 scrolls to 40 and shows at 60.
    if (x >= s.x_offset + width) edit_scroll_x(hwnd, s, x - width + width / 3);
  }
  edit_place_caret(hwnd, s);
}

size_t edit_position_in_line(HWND, EditState& s, size_t line_index, int x) {
  FontDC dc(s.font);
  const EditModel::Line& line = s.model.lines()[line_index];
  const std::u16string& text = s.model.text();
  size_t pos = line.begin;
  while (pos < line.end) {
    const size_t next = std::min(s.model.next_pos(pos), line.end);
    const int left = text_width(dc.get(), text, line.begin, pos);
    const int right = text_width(dc.get(), text, line.begin, next);
    // Splits at the character's middle: for one from 10 to 18, x 13 stays before it and x 14
    // passes it.
    if (x < (left + right) / 2) break;
    pos = next;
  }
  return pos;
}

size_t edit_position_at(HWND hwnd, EditState& s, POINT p) {
  size_t line = 0;
  if (s.model.multiline()) {
    const int row = (p.y - s.area.top) / std::max(1, s.line_height) + s.first_line;
    // A point below the text takes the last line. The model must hold at least one line for the
    // clamp's bounds to be in order.
    line = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(s.model.lines().size()) - 1));
  }
  return edit_position_in_line(hwnd, s, line, p.x - s.area.left + s.x_offset);
}

void edit_paint(HWND hwnd, EditState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  const DWORD style = edit_style(hwnd);
  const bool grey_face = (style & (ES_READONLY | WS_DISABLED)) != 0;
  RECT client;
  GetClientRect(hwnd, &client);
  fill_rect(dc, client, GetSysColor(grey_face ? COLOR_BTNFACE : COLOR_WINDOW));
  HRGN clip = CreateRectRgn(s.area.left, s.area.top, s.area.right, s.area.bottom);
  SelectClipRgn(dc, clip);
  // Selecting a clip region copies it, so this one can go at once.
  DeleteObject(clip);
  HGDIOBJ old_font = SelectObject(dc, s.font ? s.font : default_control_font());
  SetBkMode(dc, TRANSPARENT);
  const COLORREF text_color = GetSysColor((style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  const bool show_selection = s.model.has_selection() && (s.focused || (style & ES_NOHIDESEL));
  const size_t sb = s.model.sel_begin();
  const size_t se = s.model.sel_end();
  const std::u16string& text = s.model.text();
  const auto& lines = s.model.lines();
  const size_t first = s.model.multiline() ? static_cast<size_t>(s.first_line) : 0;
  const size_t last = std::min(lines.size(), first + static_cast<size_t>(visible_lines(s)) + 1);
  for (size_t i = first; i < last; ++i) {
    const EditModel::Line& line = lines[i];
    const int y = line_top(s, i);
    const int x0 = s.area.left - s.x_offset;
    // Three runs: before, inside and after the selection.
    const size_t cuts[4] = {line.begin, std::clamp(sb, line.begin, line.end), std::clamp(se, line.begin, line.end), line.end};
    for (int run = 0; run < 3; ++run) {
      // A line of 10 to 20 with selection 15 to 30 has cuts 10, 15, 20, 20, so its third run is
      // empty; a line outside the selection keeps at most one run.
      if (cuts[run + 1] <= cuts[run]) continue;
      const int left = x0 + text_width(dc, text, line.begin, cuts[run]);
      const bool selected = run == 1 && show_selection;
      if (selected) {
        const int right = x0 + text_width(dc, text, line.begin, cuts[run + 1]);
        fill_rect(dc, RECT{left, y, right, y + s.line_height}, GetSysColor(COLOR_HIGHLIGHT));
      }
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
      TextOutW(dc, left, y, text.c_str() + cuts[run], static_cast<UINT>(cuts[run + 1] - cuts[run]));
    }
  }
  SelectObject(dc, old_font);
  // The clip must be lifted before the bars are painted, since they lie outside the text area.
  SelectClipRgn(dc, nullptr);
  s.vbar.paint(dc);
  s.hbar.paint(dc);
  if (s.vbar.shown() && s.hbar.shown()) {
    fill_rect(dc, RECT{s.vbar.rect().left, s.hbar.rect().top, s.vbar.rect().right, s.hbar.rect().bottom},
              GetSysColor(COLOR_BTNFACE));
  }
  EndPaint(hwnd, &ps);
}

}  // namespace vexo::user
