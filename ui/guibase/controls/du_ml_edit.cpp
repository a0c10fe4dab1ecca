/*
 * Edits multi-line text held as one UTF-16 string, with a table of lines derived from it. Typing,
 * pasting, deleting and SetText change the text through ReplaceSelection, which rebuilds the table
 * in Layout and then scrolls the caret into view; MoveCaret serves moves without a change.
 * sel_end_ is the caret and sel_start_ the anchor, so a selection may run backwards, and SelMin
 * and SelMax put it in order. Hit testing, caret placement and painting use the same line table
 * and character widths, in coordinates relative to the element's corner. OnInit must choose the
 * font and compute the text area before the first layout.
 */
#include "ui/guibase/controls/du_ml_edit.h"

#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/edit_chars.h"
#include "ui/guibase/controls/edit_clipboard.h"
#include "ui/guibase/controls/edit_run.h"
#include "ui/guibase/controls/text_break.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_ml_edit() { return new duMLEdit; }

const PluginClassRegistrar kMLEdit({"mledit", create_ml_edit, nullptr, nullptr});

constexpr UINT kMultiLine = 0x4;
constexpr UINT kAutoVScroll = 0x40;
// Set in style_bits_, this turns wrapping off: Layout then lets lines run past the area and the
// view scrolls sideways.
constexpr UINT kHorzScroll = 0x80;
constexpr UINT kReadOnly = 0x800;
constexpr UINT kDragMs = 100;
// A tab has a fixed width of four spaces wherever it stands; it does not align to tab stops.
constexpr int kTabSpaces = 4;

// GetKeyState sets the high bit of its short result while the key is down, which makes the value
// negative.
bool key_held(int vk) { return GetKeyState(vk) < 0; }

// The break at `pos`: its length (2 CR LF, 3 CR CR LF, 1 lone LF) and ending, or 0.
int break_at(std::u16string_view text, size_t pos, int* ending) {
  if (pos >= text.size()) return 0;
  if (text[pos] == u'\n') {
    *ending = DU_ML_LF;
    return 1;
  }
  if (text[pos] != u'\r') return 0;
  if (pos + 1 < text.size() && text[pos + 1] == u'\n') {
    *ending = DU_ML_CRLF;
    return 2;
  }
  if (pos + 2 < text.size() && text[pos + 1] == u'\r' && text[pos + 2] == u'\n') {
    *ending = DU_ML_CRCRLF;
    return 3;
  }
  return 0;
}

}  // namespace

void duMLEdit::Destroy() {
  // Unhooked before the delete, or the window would go on passing messages to a freed object.
  Plugin_UnHookWindowMessage(this);
  delete this;
}

LPCWSTR duMLEdit::GetType() { return u"duMLEdit"; }
LPCWSTR duMLEdit::GetText() { return text_.c_str(); }

void duMLEdit::OnCreate() {
  AddProperty(u"leftborder", DU_PROPERTY_LONG, &leftborder_);
  AddProperty(u"topborder", DU_PROPERTY_LONG, &topborder_);
  AddProperty(u"rightborder", DU_PROPERTY_LONG, &rightborder_);
  AddProperty(u"bottomborder", DU_PROPERTY_LONG, &bottomborder_);
  AddProperty(u"vertscrollbar", DU_PROPERTY_STRING, vertscrollbar_);
  AddProperty(u"horzscrollbar", DU_PROPERTY_STRING, horzscrollbar_);
  AddProperty(u"font", DU_PROPERTY_FONT, font_);
  AddProperty(u"textcolor", DU_PROPERTY_COLOR, &textcolor_);
  // The system highlight colour is the default, in place before the attribute is registered on the
  // same variable.
  selectcolor_ = GetSysColor(COLOR_HIGHLIGHT);
  AddProperty(u"selectcolor", DU_PROPERTY_COLOR, &selectcolor_);
}

duScroll* duMLEdit::VertBar() { return find_scroll_bar(this, vertscrollbar_); }
duScroll* duMLEdit::HorzBar() { return find_scroll_bar(this, horzscrollbar_); }

// The order counts: the font gives the widths and line height, these give the text area, and the
// area gives the wrap width for Layout. The message hook follows, so a message finds a filled line
// table.
void duMLEdit::OnInit() {
  // Of the bits set earlier just read-only survives, so SetReadOnly also works before
  // initialisation.
  style_bits_ = kMultiLine | kAutoVScroll | (style_bits_ & kReadOnly);
  duScroll* horz = HorzBar();
  // Wrapping is decided here, by whether the horizontal bar is visible at this moment.
  if (horz != nullptr && horz->IsVisible() != 0) style_bits_ |= kHorzScroll;
  limit_ = 65534;
  timer_id_ = AllocTimerId();
  auto* font = static_cast<duFont*>(GetResObj(font_, DU_RES_FONT));
  hfont_ = font != nullptr && font->GetHFont() != nullptr ? font->GetHFont()
                                                          : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  widths_.SetFont(hfont_);
  ScreenTextDc screen(GetHwnd(), hfont_);
  TEXTMETRICW metrics{};
  if (screen.dc() != nullptr) GetTextMetricsW(screen.dc(), &metrics);
  // Line height and character width are divisors later on; the minimum of 1 covers a failed device
  // context, which leaves the metrics at zero.
  line_height_ = std::max<int>(metrics.tmHeight, 1);
  char_width_ = std::max<int>(metrics.tmAveCharWidth, 1);
  ComputeTextArea();
  Layout();
  Plugin_HookWindowMessage(this);
  UpdateScrollBars();
}

// The element less 2 pixels each side, at least one character wide, whole lines high (less a
// visible horizontal bar when both bars exist), then the borders.
void duMLEdit::ComputeTextArea() {
  RECT rect;
  GetRect(&rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  RECT area{2, 2, width - 2, height - 2};
  area.right = std::max<LONG>(area.right, area.left + char_width_);
  int64_t usable = int64_t{height} - 4;
  duScroll* vert = VertBar();
  duScroll* horz = HorzBar();
  if (vert != nullptr && horz != nullptr && horz->IsVisible() != 0) usable -= horz->GetHeight();
  // Example: height 105 and line height 20 leave 101 pixels, so 5 whole lines, and the bottom is
  // 102. With both bars present and a visible horizontal bar 16 high, usable is 85 and the bottom
  // becomes 87, which holds 4 whole lines.
  const int64_t whole = std::max<int64_t>(1, (int64_t{area.bottom} - area.top) / line_height_);
  area.bottom = clamp_to_int(std::min<int64_t>(area.top + whole * line_height_, area.top + std::max<int64_t>(usable, 0)));
  // The borders come off after the rounding to whole lines, so a bottom border can cost a visible
  // line: in the case of 5 lines, a border of 5 leaves 95 pixels and 4 lines.
  area.left += leftborder_;
  area.top += topborder_;
  area.right -= rightborder_;
  area.bottom -= bottomborder_;
  text_area_ = area;
}

void duMLEdit::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  // The font is null until OnInit has run, and without it there are no widths to lay out with.
  if (hfont_ == nullptr) return;  // before OnInit
  ComputeTextArea();
  Layout();
  ScrollCaret();
  UpdateScrollBars();
}

// May be 0 in a very low element; callers that step or page by it raise it to 1.
int duMLEdit::VisibleLines() const { return std::max(0, (text_area_.bottom - text_area_.top) / line_height_); }

// Steps by whole characters, so a surrogate pair is measured once by its code point. An empty
// range has width 0.
int64_t duMLEdit::Extent(size_t from, size_t to) {
  int64_t width = 0;
  const std::u16string_view text(text_);
  for (size_t i = from; i < to && i < text.size(); i = char_after(text, i)) {
    width += text[i] == u'\t' ? int64_t{kTabSpaces} * widths_.Advance(u' ') : widths_.Advance(code_point_at(text, i));
  }
  return width;
}

// Stops at the first character past the limit, so a very long line costs about as much as what
// fits. On false, *width is a partial sum and the caller has to measure again.
bool duMLEdit::ExtentWithin(size_t from, size_t to, int64_t limit, int64_t* width) {
  *width = 0;
  for (size_t i = from; i < to;) {
    const size_t next = char_after(text_, i);
    *width += Extent(i, next);
    if (*width > limit) return false;
    i = next;
  }
  return true;
}

// After the last whole word (with the spaces after it) whose extent fits, else after the last
// character that fits (at least one). Extents are summed as the scan goes.
size_t duMLEdit::WrapPoint(size_t start, size_t end, int64_t available) {
  const std::u16string_view text(text_);
  size_t cut = 0;
  size_t at = start;
  int64_t width = 0;
  while (at < end) {
    size_t word_end = at;
    int64_t w = width;
    while (word_end < end && text[word_end] != u' ') {
      const size_t n = char_after(text, word_end);
      w += Extent(word_end, n);
      word_end = n;
    }
    // Tested before the spaces are added, so spaces after a fitting word may hang over the right
    // edge instead of opening the next line.
    if (w > available) break;
    while (word_end < end && text[word_end] == u' ') {
      w += Extent(word_end, word_end + 1);
      ++word_end;
    }
    cut = at = word_end;
    width = w;
  }
  // Fails in two cases: the first word alone is too wide (cut is still 0), or just trailing spaces
  // overflow (cut equals end). Both fall back to cutting between characters.
  if (cut > start && cut < end) return cut;
  // One character is taken even when it is wider than the area; otherwise Layout would not advance
  // and would loop forever.
  cut = char_after(text, start);
  width = Extent(start, cut);
  while (cut < end) {
    const size_t n = char_after(text, cut);
    width += Extent(cut, n);
    if (width > available) break;
    cut = n;
  }
  return cut;
}

// Lines from the start: each runs to its break or the end; without horizontal scrolling a line
// wider than the area is cut after its last whole word (and the spaces after it) that fits, or
// after the last character that fits (at least one).
void duMLEdit::Layout() {
  const std::u16string_view text(text_);
  const int64_t available = int64_t{text_area_.right} - text_area_.left;
  const bool wrap = (style_bits_ & kHorzScroll) == 0;
  lines_.clear();
  max_line_width_ = 0;
  size_t start = 0;
  while (true) {
    size_t end = start;
    int ending = DU_ML_END_OF_TEXT;
    int brk = 0;
    while (end < text.size() && (brk = break_at(text, end, &ending)) == 0) end = char_after(text, end);
    if (end >= text.size()) ending = DU_ML_END_OF_TEXT;
    size_t next = end + static_cast<size_t>(brk);
    int64_t width = 0;
    const bool fits = wrap ? ExtentWithin(start, end, available, &width) : (width = Extent(start, end), true);
    if (!fits && end > start) {
      const size_t cut = WrapPoint(start, end, available);
      // Not true when a single character is wider than the area; that line keeps its real ending.
      if (cut < end) {
        end = cut;
        // Nothing is skipped at a wrap, so the next line starts at the cut and length equals net
        // length.
        next = cut;
        ending = DU_ML_WRAPPED;
      }
      // Measured again, because ExtentWithin stopped early with a partial width.
      width = Extent(start, end);
    }
    const int net = static_cast<int>(end - start);
    lines_.push_back({static_cast<int>(next - start), net, ending, clamp_to_int(width), static_cast<int>(start)});
    max_line_width_ = std::max(max_line_width_, clamp_to_int(width));
    if (ending == DU_ML_END_OF_TEXT) break;
    start = next;
  }
}

int duMLEdit::LineOf(size_t index) const {
  const auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                                   [](size_t i, const duMLLine& line) { return i < static_cast<size_t>(line.index); });
  return static_cast<int>(std::max<ptrdiff_t>(0, it - lines_.begin() - 1));
}

// At a wrap one index has two places: the end of the upper line and the start of the lower one.
// after_wrap chooses the upper.
POINT duMLEdit::PosFromChar(size_t index, bool after_wrap) {
  index = std::min(index, text_.size());
  int line = LineOf(index);
  if (after_wrap && line > 0 && static_cast<size_t>(lines_[static_cast<size_t>(line)].index) == index &&
      lines_[static_cast<size_t>(line) - 1].ending == DU_ML_WRAPPED) {
    --line;
  }
  const duMLLine& l = lines_[static_cast<size_t>(line)];
  const int64_t x = int64_t{text_area_.left} + Extent(static_cast<size_t>(l.index), index) - x_offset_;
  const int64_t y = int64_t{text_area_.top} + int64_t{line_height_} * (line - first_visible_);
  return POINT{clamp_to_int(x), clamp_to_int(y)};
}

size_t duMLEdit::CharFromPos(int64_t x, int64_t y, bool* after_wrap) {
  *after_wrap = false;
  // Points above the first or below the last line are clamped to that line, which lets paging run
  // past either end of the text.
  const int64_t row = (y - text_area_.top) / line_height_ + first_visible_;
  const int line = static_cast<int>(std::clamp<int64_t>(row, 0, static_cast<int64_t>(lines_.size()) - 1));
  const duMLLine& l = lines_[static_cast<size_t>(line)];
  const size_t begin = static_cast<size_t>(l.index);
  const size_t end = begin + static_cast<size_t>(l.netLength);
  const int64_t along = x + x_offset_ - text_area_.left;
  if (along >= l.width) {
    *after_wrap = l.ending == DU_ML_WRAPPED;
    return end;
  }
  if (along <= 0) return begin;
  size_t lower = begin;
  int64_t lower_x = 0;
  for (size_t i = begin; i < end;) {
    const size_t next = char_after(text_, i);
    const int64_t next_x = Extent(begin, next);
    if (next_x > along) {
      // Picks the nearer edge of the character. For one reaching from 0 to 10, along = 5 compares
      // 6 with 5 and stays left; along = 6 compares 5 with 6 and goes right.
      return next_x - along + 1 <= along - lower_x ? next : lower;
    }
    lower = next;
    lower_x = next_x;
    i = next;
  }
  return lower;
}

POINT duMLEdit::CaretPoint() { return PosFromChar(static_cast<size_t>(sel_end_), after_wrap_); }

// One character left or right; a line break pair (CR LF, CR CR LF) and a surrogate pair are one.
size_t duMLEdit::StepLeft(size_t index) {
  if (index == 0) return 0;
  const std::u16string_view text(text_);
  int ending = 0;
  // Longest break first: after CR CR LF, testing one unit first would match the LF alone and split
  // the break. The length must equal the distance back, so a break ending earlier does not count.
  for (size_t back = 3; back >= 1; --back) {
    if (index >= back && break_at(text, index - back, &ending) == static_cast<int>(back)) return index - back;
  }
  return char_before(text, index);
}

size_t duMLEdit::StepRight(size_t index) {
  int ending = 0;
  const int brk = break_at(text_, index, &ending);
  return brk > 0 ? index + static_cast<size_t>(brk) : char_after(text_, index);
}

// Replaces the selected range, or inserts at the caret when the range is empty, and leaves the
// caret after the new text. It does not repaint unless scrolling moves the view; callers do that.
void duMLEdit::ReplaceSelection(std::u16string_view text, bool honour_limit) {
  const size_t s = SelMin();
  const size_t e = SelMax();
  if (s == e && text.empty()) return;
  const size_t remaining = text_.size() - (e - s);
  if (honour_limit) {
    // Example: a limit of 65534 with 65530 units remaining leaves room for 4. Text set without the
    // limit may already be longer; the comparison keeps the unsigned subtraction from wrapping and
    // gives 0.
    const size_t room = remaining < static_cast<size_t>(limit_) ? limit_ - remaining : 0;
    text = cut_to_units(text, room);
  }
  text_.replace(s, e - s, text);
  // The line table must match the text before ScrollCaret looks the caret's line up in it.
  Layout();
  sel_start_ = sel_end_ = static_cast<int>(s + text.size());
  after_wrap_ = false;
  ScrollCaret();
  UpdateScrollBars();
}

void duMLEdit::SetText(LPCWSTR text) {
  // Selecting everything turns the call into an ordinary replacement, here without the length
  // limit.
  sel_start_ = 0;
  sel_end_ = static_cast<int>(text_.size());
  ReplaceSelection(text != nullptr ? std::u16string_view(text) : std::u16string_view(), false);
  // If the old text was empty too, ReplaceSelection returned without doing anything, so layout and
  // caret are brought up to date here.
  if (text == nullptr || text[0] == 0) {
    Layout();
    ScrollCaret();
  }
  UpdateScrollBars();
  Repaint();
}

// Follows the same wrap rule as PosFromChar, so the line scrolled into view is the one the caret
// is drawn on.
int duMLEdit::CaretLine() const {
  const size_t caret = static_cast<size_t>(sel_end_);
  const int line = LineOf(caret);
  const bool at_wrapped_end = after_wrap_ && line > 0 && static_cast<size_t>(lines_[static_cast<size_t>(line)].index) == caret &&
                              lines_[static_cast<size_t>(line) - 1].ending == DU_ML_WRAPPED;
  return at_wrapped_end ? line - 1 : line;
}

// The caret's line into view (and empty space below the last line scrolled away), its x a third
// (or two thirds) of the width in when it left the area sideways.
void duMLEdit::ScrollCaret() {
  const int line = CaretLine();
  const int visible = std::max(VisibleLines(), 1);
  int64_t first = first_visible_;
  if (line < first) {
    first = line;
  } else if (line >= first + visible) {
    first = line - visible + 1;
  }
  const int64_t width = int64_t{text_area_.right} - text_area_.left;
  const int64_t x = CaretPoint().x;
  int64_t offset = x_offset_;
  if (x < text_area_.left) {
    // Example: width 300, character width 8, offset 400 and the caret 50 pixels left of the area
    // give 400 - 50 - 96 = 254, which puts the caret 96 pixels in. The jump leaves room, so the
    // view does not scroll at each further step.
    offset = x_offset_ + (x - text_area_.left) - (width / 3 / char_width_ * char_width_);
  } else if (x > text_area_.right) {
    offset = x_offset_ + (x - text_area_.left) - (2 * width / 3 / char_width_ * char_width_);
  }
  // Called even when the caret is in view, since its clamping pulls the view back after lines were
  // deleted at the end.
  LineScroll(first, offset);
  PlaceCaret();
}

void duMLEdit::LineScroll(int64_t first, int64_t x_offset) {
  const int64_t width = int64_t{text_area_.right} - text_area_.left;
  // With 12 lines and 5 visible, the first visible line is at most 7.
  const int64_t max_first = std::max<int64_t>(0, static_cast<int64_t>(lines_.size()) - VisibleLines());
  first = std::clamp<int64_t>(first, 0, max_first);
  x_offset = std::clamp<int64_t>(x_offset, 0, std::max<int64_t>(0, max_line_width_ - width));
  // No repaint when nothing moves; a caller that changed text or selection has to repaint itself.
  if (first == first_visible_ && x_offset == x_offset_) return;
  first_visible_ = static_cast<int>(first);
  x_offset_ = static_cast<int>(x_offset);
  UpdateScrollBars();
  Repaint();
}

// The vertical bar counts lines and the horizontal one pixels, the units of first_visible_ and
// x_offset_. Hidden bars are left as they are.
void duMLEdit::UpdateScrollBars() {
  duScroll* vert = VertBar();
  if (vert != nullptr && vert->IsVisible() != 0) {
    vert->SetMaxPos(static_cast<int>(lines_.size()));
    vert->SetPage(VisibleLines());
    vert->SetPos(first_visible_);
  }
  duScroll* horz = HorzBar();
  if (horz != nullptr && horz->IsVisible() != 0) {
    horz->SetMaxPos(max_line_width_);
    horz->SetPage(text_area_.right - text_area_.left);
    horz->SetPos(x_offset_);
  }
}

void duMLEdit::OnVScroll(int code, int position) {
  // The caret's point depends on the first visible line, so it is placed again before the repaint.
  take_scroll_code(code, position, &first_visible_, false, [this] {
    PlaceCaret();
    Repaint();
  });
}

void duMLEdit::OnHScroll(int code, int position) {
  take_scroll_code(code, position, &x_offset_, false, [this] {
    PlaceCaret();
    Repaint();
  });
}

void duMLEdit::PlaceCaret() {
  if (!focused_ || !caret_shown_) return;
  duCtrlManager* manager = GetCtrlManager(GetHwnd());
  if (manager == nullptr) return;
  RECT rect;
  GetRect(&rect);
  // The limits keep the caret from being drawn over the bars; their sizes come off just when both
  // bars exist. CaretPoint is relative to the element, so the element's corner is added at the
  // end.
  int64_t right = int64_t{rect.right} - rect.left;
  int64_t bottom = int64_t{rect.bottom} - rect.top;
  duScroll* vert = VertBar();
  duScroll* horz = HorzBar();
  if (vert != nullptr && horz != nullptr) {
    if (vert->IsVisible() != 0) right -= vert->GetWidth();
    if (horz->IsVisible() != 0) bottom -= horz->GetHeight();
  }
  const POINT at = CaretPoint();
  manager->SetCaretPos(clamp_to_int(rect.left + std::min<int64_t>(at.x, right)),
                       clamp_to_int(rect.top + std::min<int64_t>(at.y, bottom)));
}

// The caret is hidden while the element paints under it, and shown again afterwards only if the
// element is still live. Without a shown caret the manager stays null and both steps are skipped.
void duMLEdit::Repaint() {
  duCtrlManager* manager = caret_shown_ ? GetCtrlManager(GetHwnd()) : nullptr;
  if (manager != nullptr) manager->HideCaret();
  Plugin_Redraw(this, 0);
  if (manager != nullptr && is_live(this)) manager->ShowCaret();
}

void duMLEdit::MoveCaret(size_t index, bool after_wrap, bool extend) {
  sel_end_ = static_cast<int>(std::min(index, text_.size()));
  after_wrap_ = after_wrap;
  // Without extend the anchor follows the caret and the selection becomes empty; with it the
  // anchor stays, so the range grows or shrinks from there.
  if (!extend) sel_start_ = sel_end_;
  ScrollCaret();
}

void duMLEdit::SetSel(int start, int end, int after_wrap) {
  const int length = static_cast<int>(text_.size());
  // A start of -1 collapses the selection onto the caret and ignores `end`. Other values are
  // clamped, so an end of -1 means 0, not the end of the text.
  if (start == -1) {
    sel_start_ = sel_end_;
  } else {
    sel_start_ = std::clamp(start, 0, length);
    sel_end_ = std::clamp(end, 0, length);
  }
  after_wrap_ = after_wrap != 0;
}

int duMLEdit::GetSel(int* start, int* end) {
  if (start != nullptr) *start = static_cast<int>(SelMin());
  if (end != nullptr) *end = static_cast<int>(SelMax());
  // Example: a selection from 3 to 10 returns 0x000A0003. Positions above 65535 do not fit the
  // packed value; the pointers receive them in full.
  return static_cast<int>((static_cast<uint32_t>(SelMin()) & 0xFFFF) | (static_cast<uint32_t>(SelMax()) << 16));
}

void duMLEdit::SetHorzScrollBar(LPCWSTR name) {
  // Stores the name and no more: lines are not laid out again and the choice of wrapping made in
  // OnInit stands.
  if (name == nullptr) {
    horzscrollbar_[0] = 0;
  } else {
    duCopyName(horzscrollbar_, DU_NAME_SIZE, name);
  }
}

void duMLEdit::SetVertScrollBar(LPCWSTR name) {
  if (name == nullptr) {
    vertscrollbar_[0] = 0;
  } else {
    duCopyName(vertscrollbar_, DU_NAME_SIZE, name);
  }
}

void duMLEdit::SetReadOnly(int flag) {
  if (flag != 0) {
    style_bits_ |= kReadOnly;
  } else {
    style_bits_ &= ~kReadOnly;
  }
}

void duMLEdit::Copy() {
  // An empty selection leaves the clipboard as it is.
  if (SelMin() == SelMax()) return;
  put_clipboard_text(GetHwnd(), std::u16string_view(text_).substr(SelMin(), SelMax() - SelMin()));
}

// Pasted text keeps its line breaks and tabs; other control characters and lone surrogates go.
void duMLEdit::Paste() {
  if (ReadOnly()) return;
  const std::optional<std::u16string> pasted = clipboard_text(GetHwnd());
  if (!pasted) return;
  std::u16string kept;
  size_t start = 0;
  const std::u16string_view all(*pasted);
  // Runs one step past the last unit so that the piece after the final break is kept as well. In
  // "ab" CR LF "c" the pieces are "ab", an empty one between CR and LF, and "c".
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == u'\r' || all[i] == u'\n' || all[i] == u'\t') {
      kept += typable_only(all.substr(start, i - start), false);
      if (i < all.size()) kept.push_back(all[i]);
      start = i + 1;
    }
  }
  // Text that filters down to nothing still removes the selection, as any replacement does.
  ReplaceSelection(kept, true);
}

void duMLEdit::TypeUnit(char16_t unit) {
  // WM_CHAR delivers UTF-16 units one at a time, so a character outside the basic plane comes as
  // two messages. The high half waits here; any unit other than the matching low half discards it.
  if (is_high_surrogate(unit)) {
    pending_high_ = unit;
    return;
  }
  const char16_t high = pending_high_;
  pending_high_ = 0;
  const bool ro = ReadOnly();
  switch (unit) {
    // Control characters as the keyboard delivers them: 1 is Ctrl+A, 3 Ctrl+C, 8 Backspace, 13
    // Enter, 22 Ctrl+V and 24 Ctrl+X.
    case 1:
      sel_start_ = 0;
      sel_end_ = static_cast<int>(text_.size());
      return;
    case 3:
      Copy();
      return;
    case 8:
      // Ctrl+H also arrives as 8; the key test keeps it from deleting.
      if (key_held(VK_CONTROL) || ro) return;
      // Selects back by one step, so a CR LF pair goes in a single press. At the start of the text
      // the range stays empty and nothing is replaced.
      if (SelMin() == SelMax()) sel_start_ = static_cast<int>(StepLeft(static_cast<size_t>(sel_end_)));
      ReplaceSelection({}, true);
      return;
    case 10:
    case 13:
      if (ro) {
        const int line = LineOf(static_cast<size_t>(sel_end_));
        // In read-only text Enter moves the caret to the start of the next line, and on the last
        // line it does nothing.
        if (static_cast<size_t>(line) + 1 < lines_.size()) MoveCaret(lines_[static_cast<size_t>(line) + 1].index, false, false);
      } else {
        ReplaceSelection(u"\r\n", true);
      }
      return;
    case 22:
      Paste();
      return;
    case 24:
      if (ro) return;
      Copy();
      ReplaceSelection({}, true);
      return;
    default:
      break;
  }
  if (ro) return;
  if (is_low_surrogate(unit)) {
    // A low half without its high half would leave a broken character in the text, so it is
    // dropped.
    if (high == 0) return;
    const char16_t pair[2] = {high, unit};
    ReplaceSelection(std::u16string_view(pair, 2), true);
    return;
  }
  if (typable(unit, false)) ReplaceSelection(std::u16string_view(&unit, 1), true);
}

LRESULT duMLEdit::OnWindowMessage(HWND, UINT msg, WPARAM w, LPARAM) {
  // Characters come in through the message hook, which sees the whole window's input; the focus
  // test keeps text meant for other elements out.
  if (!focused_ || msg != WM_CHAR) return 0;
  TypeUnit(static_cast<char16_t>(w));
  if (is_live(this)) Repaint();
  return 0;
}

void duMLEdit::DeleteKey(bool shift, bool ctrl) {
  // Shift and Ctrl together do nothing. With a selection, Shift+Delete cuts; without one it
  // deletes the character before the caret, Ctrl deletes to the end of the line, and plain Delete
  // takes the character after it.
  if (ReadOnly() || (shift && ctrl)) return;
  if (SelMin() != SelMax()) {
    if (shift) Copy();
    ReplaceSelection({}, true);
    return;
  }
  const size_t caret = static_cast<size_t>(sel_end_);
  if (shift) {
    sel_start_ = static_cast<int>(StepLeft(caret));
  } else if (ctrl) {
    const duMLLine& line = lines_[static_cast<size_t>(LineOf(caret))];
    // The net length stops before the break, so at the end of a line this range is empty and lines
    // are not joined.
    sel_end_ = line.index + line.netLength;
  } else {
    sel_end_ = static_cast<int>(StepRight(caret));
  }
  ReplaceSelection({}, true);
}

void duMLEdit::OnKeyDown(UINT key, UINT, UINT) {
  if (key_held(VK_MENU)) return;
  const bool shift = key_held(VK_SHIFT);
  const bool ctrl = key_held(VK_CONTROL);
  const size_t caret = static_cast<size_t>(sel_end_);
  const int line = LineOf(caret);
  // A reference into lines_, which Layout rebuilds; the paste and delete cases below must not use
  // it after changing the text.
  const duMLLine& current = lines_[static_cast<size_t>(line)];
  const POINT at = CaretPoint();
  bool wrap = false;
  switch (key) {
    case VK_RETURN:
      SendMessageW(::GetParent(GetHwnd()), WM_USER, 0, 0);
      // SendMessage returns after the parent has handled the message, and its handler may have
      // destroyed this element. The break itself is inserted by the WM_CHAR that follows.
      if (!is_live(this)) return;
      break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: {
      const int64_t lines = key == VK_PRIOR || key == VK_NEXT ? std::max(VisibleLines(), 1) : 1;
      // Example: Page Down with 5 visible lines of height 20 moves the point by 100 pixels. The x
      // comes from the caret's present place, so passing through a short line loses the earlier
      // column.
      const int64_t dy = (key == VK_PRIOR || key == VK_UP ? -lines : lines) * line_height_;
      const size_t index = CharFromPos(at.x, int64_t{at.y} + dy, &wrap);
      MoveCaret(index, wrap, shift);
      break;
    }
    case VK_HOME:
      MoveCaret(ctrl ? 0 : static_cast<size_t>(current.index), false, shift);
      break;
    case VK_END:
      if (ctrl) {
        MoveCaret(text_.size(), false, shift);
      } else {
        // On a wrapped line this index is also the next line's start; the flag holds the caret at
        // the end of the current line.
        MoveCaret(static_cast<size_t>(current.index + current.netLength), current.ending == DU_ML_WRAPPED, shift);
      }
      break;
    case VK_LEFT:
      // The word search sees one line and works with offsets inside it, so the line's index is
      // taken off and added back. At the line's start the plain step is used, which crosses the
      // break.
      if (ctrl && caret > static_cast<size_t>(current.index)) {
        const int at_word = DefaultWordBreakProc(text_.c_str() + current.index, static_cast<int>(caret) - current.index,
                                                 current.netLength, 0);
        MoveCaret(static_cast<size_t>(current.index + at_word), false, shift);
      } else {
        MoveCaret(StepLeft(caret), false, shift);
      }
      break;
    case VK_RIGHT:
      if (ctrl && caret < static_cast<size_t>(current.index + current.netLength)) {
        const int at_word = DefaultWordBreakProc(text_.c_str() + current.index,
                                                 static_cast<int>(caret) - current.index + 1, current.netLength, 1);
        MoveCaret(static_cast<size_t>(current.index + at_word), false, shift);
      } else {
        MoveCaret(StepRight(caret), false, shift);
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
    // Other keys leave without a repaint; printable ones reach the text as WM_CHAR.
    default:
      return;
  }
  if (is_live(this)) Repaint();
}

POINT duMLEdit::ClampedToArea(int x, int y, int* direction) {
  RECT rect;
  GetRect(&rect);
  const int64_t ex = int64_t{x} - rect.left;
  const int64_t ey = int64_t{y} - rect.top;
  // The inner max keeps the upper bound from falling below the lower one when borders use up the
  // area, which std::clamp does not allow.
  const int64_t cx = std::clamp<int64_t>(ex, text_area_.left, std::max(text_area_.left, text_area_.right - 1));
  const int64_t cy = std::clamp<int64_t>(ey, text_area_.top, std::max(text_area_.top, text_area_.bottom - 1));
  // Taken from the point before clamping. For an area from 2 to 198, x = 198 gives direction 1
  // while the clamped x is 197.
  if (direction != nullptr) *direction = ex < text_area_.left ? -1 : (ex >= text_area_.right ? 1 : 0);
  return POINT{static_cast<LONG>(cx), static_cast<LONG>(cy)};
}

void duMLEdit::OnMouseLDown(int x, int y) {
  tracking_ = true;
  // Capture brings mouse moves here even outside the element, which dragging a selection needs.
  Plugin_SetCapture(this);
  const POINT at = ClampedToArea(x, y, nullptr);
  bool wrap = false;
  const size_t index = CharFromPos(at.x, at.y, &wrap);
  MoveCaret(index, wrap, false);
  drag_direction_ = 0;
  Plugin_KillTimer(this, static_cast<UINT_PTR>(timer_id_));
  Plugin_SetTimer(this, static_cast<UINT_PTR>(timer_id_), kDragMs);
  // After MoveCaret, so that OnSetFocus places the new caret at the clicked position.
  if (!focused_) ::SetFocus(GetHwnd());
  if (is_live(this)) Repaint();
}

void duMLEdit::OnMouseMove(int x, int y) {
  if (!tracking_ || Plugin_GetCapture(this) != this) return;
  const POINT at = ClampedToArea(x, y, &drag_direction_);
  bool wrap = false;
  // Sets the caret end directly instead of through MoveCaret, so mouse moves do not scroll;
  // scrolling past the sides is left to the timer and its steady pace.
  sel_end_ = static_cast<int>(CharFromPos(at.x, at.y, &wrap));
  after_wrap_ = wrap;
  PlaceCaret();
  Repaint();
}

void duMLEdit::OnTimer(UINT id) {
  if (id != static_cast<UINT>(timer_id_) || drag_direction_ == 0) return;
  const size_t caret = static_cast<size_t>(sel_end_);
  // While the mouse is held beyond a side, the selection grows by one character per tick and the
  // view follows. At 100 ms that is about ten characters a second.
  MoveCaret(drag_direction_ < 0 ? StepLeft(caret) : StepRight(caret), false, true);
  Repaint();
}

void duMLEdit::OnMouseLUp(int, int) {
  if (tracking_) {
    Plugin_KillTimer(this, static_cast<UINT_PTR>(timer_id_));
    // Released just when this element still holds it, so a capture taken by another element is not
    // ended.
    if (Plugin_GetCapture(this) == this) Plugin_ReleaseCapture(this);
  }
  tracking_ = false;
  drag_direction_ = 0;
  Repaint();
}

void duMLEdit::OnMouseWheel(int keys, int delta, int x, int y) {
  if (duScroll* bar = VertBar()) bar->OnMouseWheel(keys, delta, x, y);
}

int duMLEdit::OnSetFocus(duPlugin*) {
  // Both flags are set first because PlaceCaret returns early without them, and the caret is
  // placed before it is shown so that it does not flash at an old spot.
  focused_ = true;
  caret_shown_ = true;
  if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) {
    manager->CreateCaret(1, line_height_);
    PlaceCaret();
    manager->ShowCaret();
  }
  return 0;
}

int duMLEdit::OnKillFocus(duPlugin*) {
  focused_ = false;
  // Half of a surrogate pair must not wait for a low half typed after the focus returns.
  pending_high_ = 0;
  if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) manager->DestroyCaret();
  caret_shown_ = false;
  return 0;
}

int duMLEdit::OnSetCursor() {
  POINT point{0, 0};
  GetCursorPos(&point);
  ScreenToClient(GetHwnd(), &point);
  RECT rect;
  GetRect(&rect);
  // The text area is relative to the element, so the corner is subtracted; over the borders and
  // bars the arrow is shown.
  const bool inside = duRect(text_area_).PtInRect(point.x - rect.left, point.y - rect.top);
  ::SetCursor(LoadCursorW(nullptr, inside ? IDC_IBEAM : IDC_ARROW));
  return 1;
}

// Only whole visible lines are drawn, clipped to the text area, so the border and the bars
// never get text over them.
void duMLEdit::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), nullptr, GetAlpha());
  if (text_.empty()) return;
  ClipToRect clip(dc, text_area_);
  if (!clip.visible()) return;
  const int last = std::min<int>(first_visible_ + VisibleLines(), static_cast<int>(lines_.size())) - 1;
  std::vector<int64_t> offsets;
  std::u16string shown;
  for (int i = first_visible_; i <= last; ++i) {
    const duMLLine& line = lines_[static_cast<size_t>(i)];
    const size_t begin = static_cast<size_t>(line.index);
    const size_t end = begin + static_cast<size_t>(line.netLength);
    if (begin == end) continue;
    size_t cuts[4] = {begin, end, end, end};  // before, inside, after the selection
    // Each line is split in three by clamping the selection to it. For units 0 to 10 and a
    // selection from 4 to 7 the parts are 0-4, 4-7 and 7-10; when the selection lies outside the
    // line the middle part is empty. Without focus the line is drawn in one piece.
    if (focused_ && SelMin() != SelMax()) {
      cuts[1] = std::clamp(SelMin(), begin, end);
      cuts[2] = std::clamp(SelMax(), begin, end);
    }
    const int64_t y = int64_t{text_area_.top} + int64_t{line_height_} * (i - first_visible_);
    for (int part = 0; part < 3; ++part) {
      const size_t a = cuts[part];
      const size_t b = cuts[part + 1];
      if (a >= b) continue;
      shown.assign(text_, a, b - a);
      // A tab is drawn as a space, but its width is measured from text_ below and stays four
      // spaces.
      std::replace(shown.begin(), shown.end(), u'\t', u' ');
      // One entry more than there are units: each gives a unit's x from the part's start, and the
      // last is the total width. For widths 10, a pair of 20, and 10, the entries are 0, 10, 10,
      // 30, 40.
      offsets.assign(b - a + 1, 0);
      for (size_t k = a; k < b;) {
        const size_t next = char_after(text_, k);
        const int64_t w = Extent(k, next);
        for (size_t m = k + 1; m < next; ++m) offsets[m - a] = offsets[k - a];  // inside a pair
        offsets[next - a] = offsets[k - a] + w;
        k = next;
      }
      // Measured from the line's start, so the selected part begins exactly where the part before
      // it ends.
      const int64_t x = int64_t{text_area_.left} + Extent(begin, a) - x_offset_;
      EditRun run{shown, offsets.data(), clamp_to_int(x), clamp_to_int(y), line_height_, u'\0',
                  textcolor_, part == 1, selectcolor_, text_area_.left, text_area_.right};
      draw_edit_run(dc, hfont_, run);
    }
  }
}
