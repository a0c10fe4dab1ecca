// duEdit: the text area, positions and scrolling, focus and caret, the mouse, the font and
// drawing. The text and its changes are in du_edit.cpp.
#include <algorithm>

#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_edit.h"
#include "ui/guibase/controls/edit_chars.h"
#include "ui/guibase/controls/edit_run.h"
#include "ui/guibase/controls/text_break.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

// Maps between character indexes and pixels, and uses that mapping to scroll, place the caret,
// select with the mouse and draw. Geometry is relative to the element: TakeFont supplies line
// height and margins, ComputeTextArea derives text_area_ from them, and XOf and IndexAtX convert
// using widths_ and scroll_index_, the first character in view. A caret move sets sel_end_, then
// scrolls, then repaints, because placing and drawing depend on the scroll. A press starts a drag
// that captures the mouse; moves extend the selection, and a timer continues it while the pointer
// is outside the area.
constexpr UINT kDragMs = 100;
// Its width is the least room that must remain between the margins before they are applied.
constexpr char16_t kMarginSample[] = u"'**'";

// Clamps instead of wrapping, so 40000 becomes 32767 and not a negative number.
int16_t to_short(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

// Left and top are 0, so right and bottom are also the width and height.
RECT duEdit::OwnRect() {
  RECT rect;
  GetRect(&rect);
  return RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
}

duFont* duEdit::FontResource() { return static_cast<duFont*>(GetResObj(font_, DU_RES_FONT)); }

// Takes the font resource's handle (or the default GUI font) with its metrics and margins; the
// text area and the positions follow.
void duEdit::TakeFont(bool recompute) {
  duFont* font = FontResource();
  // The default also serves when the resource exists but has no handle. The handle is borrowed in
  // both cases, and the edit does not free it.
  hfont_ = font != nullptr && font->GetHFont() != nullptr ? font->GetHFont()
                                                          : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Font first, then the rebuild, which measures with it.
  widths_.SetFont(hfont_);
  RebuildDisplay();
  if (!recompute) return;
  ScreenTextDc screen(GetHwnd(), hfont_);
  // Zeroed, so that without a screen DC the line height and character width become 0 instead of
  // stray values.
  TEXTMETRICW metrics{};
  SIZE sample{0, 0};
  if (screen.dc() != nullptr) {
    GetTextMetricsW(screen.dc(), &metrics);
    GetTextExtentPoint32W(screen.dc(), kMarginSample, 4, &sample);
  }
  line_height_ = metrics.tmHeight;
  char_width_ = metrics.tmAveCharWidth;
  const int margin = char_width_ / 2;
  // With an average width of 7 the margin is 3; if the sample is 20 wide, the element needs 26. A
  // narrower element keeps the margins it had, which are 0 at first.
  if (OwnRect().right >= 2 * int64_t{margin} + sample.cx) left_margin_ = right_margin_ = margin;
  ComputeTextArea();
  // The caret is as tall as a line, so a new font needs a new caret, placed again in the new text
  // area.
  if (caret_shown_) {
    if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) {
      manager->CreateCaret(1, line_height_);
      manager->ShowCaret();
    }
    PlaceCaret();
  }
}

void duEdit::UpdateFont() {
  duFont* font = FontResource();
  hfont_ = font != nullptr && font->GetHFont() != nullptr ? font->GetHFont()
                                                          : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // The positions follow the font the text is drawn with.
  widths_.SetFont(hfont_);
  RebuildDisplay();
}

void duEdit::RebuildDisplay() {
  // A mask of 0 measures the characters themselves. The mask must be set before the rebuild.
  // Ordinary text changes use widths_.Update instead; this full pass is for a new font or mask.
  widths_.SetMask((style_bits_ & DU_ES_PASSWORD) != 0 ? password_char_ : u'\0');
  widths_.Rebuild(text_);
}

// One line from the top border: left and right margins, at least one average character wide,
// one line high (cut to the element), then the borders.
void duEdit::ComputeTextArea() {
  const RECT own = OwnRect();
  RECT area = own;
  area.left += left_margin_;
  area.right -= right_margin_;
  // Keeps a narrow element from getting an inverted area before the borders are taken off.
  area.right = std::max<LONG>(area.right, area.left + char_width_);
  area.bottom = area.top + line_height_;
  area.top += topborder_;
  area.right -= rightborder_;
  // The top border is added to both top and bottom, so the line keeps its height. Example: element
  // 100 by 30, margins 3, line height 16, borders left 2, top 4 and right 5 give left 5, top 4,
  // right 92, bottom 20.
  area.bottom = std::min(area.bottom, own.bottom) + topborder_;
  area.left += leftborder_;
  text_area_ = area;
}

void duEdit::Resize(const RECT* parent_rect) {
  // The base class goes first, since the area is computed from the element's new rectangle.
  duPlugin::Resize(parent_rect);
  ComputeTextArea();
}

int64_t duEdit::XOf(size_t index) {
  // With the area at 5, the first visible character starting at 21 and the wanted one at 35, the
  // result is 19. Text scrolled out to the left gives values below the area's left edge. The sum
  // is 64-bit, so long texts do not overflow.
  return int64_t{text_area_.left} + widths_.At(index) - widths_.At(static_cast<size_t>(scroll_index_));
}

void duEdit::PosFromChar(int index, POINT* point) {
  if (point == nullptr) return;
  const size_t clamped = index < 0 ? 0 : std::min(static_cast<size_t>(index), Length());
  point->x = to_short(XOf(clamped));
  point->y = to_short(text_area_.top);
}

// The nearest boundary: the upper one unless it is more than one pixel farther than the lower.
size_t duEdit::IndexAtX(int64_t x) {
  if (x == text_area_.left) return static_cast<size_t>(scroll_index_);
  // From a place on the screen to a distance from the start of the whole text, the unit widths_
  // works in.
  const int64_t along = x - text_area_.left + widths_.At(static_cast<size_t>(scroll_index_));
  if (along <= 0) return 0;
  // The boundary found could lie between the two halves of a pair; snapping moves it to a
  // character start.
  const size_t lower = snap_to_char(text_, widths_.IndexAtOrBefore(along));
  if (lower >= Length()) return Length();
  const size_t upper = char_after(text_, lower);
  const int64_t below = along - widths_.At(lower);
  const int64_t above = widths_.At(upper) - along;
  // For a character from 20 to 30, 24 gives 6 above and 4 below, so the lower boundary; 25 gives 5
  // and 5, so the upper.
  return above > below + 1 ? lower : upper;
}

int duEdit::CharFromPos(int x, int) { return static_cast<int>(IndexAtX(x)); }

// The caret a third of the width inside the edge it moved toward; the end of the text never
// scrolls left of the right edge.
void duEdit::ScrollCaret() {
  // The text may have become shorter than the old scroll position, or that position may now lie
  // inside a pair.
  scroll_index_ = static_cast<int>(snap_to_char(text_, std::min(static_cast<size_t>(scroll_index_), Length())));
  const size_t caret = static_cast<size_t>(sel_end_);
  const int64_t third = (int64_t{text_area_.right} - text_area_.left) / 3;
  const int before = scroll_index_;
  if (XOf(caret) < text_area_.left) {
    // With an area from 0 to 90 and characters of 10 pixels, a caret at index 9 with scroll 10 is
    // at -10; the loop ends at scroll 6, with the caret at 30.
    while (scroll_index_ > 0 && XOf(caret) < text_area_.left + third) {
      scroll_index_ = static_cast<int>(char_before(text_, static_cast<size_t>(scroll_index_)));
    }
  } else if (XOf(caret) > text_area_.right) {
    // Same sizes, caret at index 10 and scroll 0: in a long text the scroll goes to 4 and the
    // caret to 60. If the text ends at 10, the second condition stops at scroll 1 with the caret
    // at the right edge, as when typing at the end.
    while (XOf(caret) > text_area_.right - third && XOf(Length()) > text_area_.right &&
           static_cast<size_t>(scroll_index_) < Length()) {
      scroll_index_ = static_cast<int>(char_after(text_, static_cast<size_t>(scroll_index_)));
    }
  }
  if (scroll_index_ != before) Repaint();
  // Needed without a scroll too, since the caret may have moved within the view.
  PlaceCaret();
}

int duEdit::caret_x() {
  const RECT own = OwnRect();
  // Limited to the element's right edge, as a caret after an insertion can lie beyond it until the
  // text is scrolled.
  return static_cast<int>(std::min<int64_t>(XOf(static_cast<size_t>(sel_end_)), own.right));
}

void duEdit::PlaceCaret() {
  // The text of an edit without the focus can change as well, and must not move a caret that
  // another element is using.
  if (!focused_ || !caret_shown_) return;
  duCtrlManager* manager = GetCtrlManager(GetHwnd());
  if (manager == nullptr) return;
  RECT rect;
  GetRect(&rect);
  manager->SetCaretPos(clamp_to_int(int64_t{rect.left} + caret_x()), clamp_to_int(int64_t{rect.top} + text_area_.top));
}

void duEdit::Repaint() {
  if (!redraw_enabled_) return;
  duCtrlManager* manager = caret_shown_ ? GetCtrlManager(GetHwnd()) : nullptr;
  // The caret is hidden while the pixels under it change, and each hide is matched by one show.
  // The redraw may destroy the edit, hence the test before the show.
  if (manager != nullptr) manager->HideCaret();
  Plugin_Redraw(this, 0);
  if (manager != nullptr && is_live(this)) manager->ShowCaret();
}

void duEdit::MoveCaret(size_t index, bool extend) {
  sel_end_ = static_cast<int>(snap_to_char(text_, index));
  if (!extend) sel_start_ = sel_end_;
  ScrollCaret();
  // ScrollCaret repaints only after a scroll, but the selection may look different without one.
  Repaint();
}

// Caret on the selection's active end (not under the pointer: the caret shows where typing
// goes); the selection is kept.
int duEdit::OnSetFocus(duPlugin*) {
  // Both flags must be set before PlaceCaret, which otherwise returns at once. The caret is shown
  // last, so it does not flash at an old place.
  focused_ = true;
  caret_shown_ = true;
  if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) {
    manager->CreateCaret(1, line_height_);
    PlaceCaret();
    manager->ShowCaret();
  }
  return 0;
}

int duEdit::OnKillFocus(duPlugin*) {
  focused_ = false;
  // Half of a pair must not join with a character typed after the focus returns.
  pending_high_ = 0;
  if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) manager->DestroyCaret();
  caret_shown_ = false;
  // The selection is drawn only with the focus, so it has to disappear now.
  Plugin_Redraw(this, 0);
  return 0;
}

bool duEdit::InTextArea(int x, int y) {
  RECT rect;
  GetRect(&rect);
  return duRect(text_area_).PtInRect(x - rect.left, y - rect.top);
}

POINT duEdit::ClampedToArea(int x, int y, int* direction) {
  RECT rect;
  GetRect(&rect);
  const int64_t ex = int64_t{x} - rect.left;
  const int64_t ey = int64_t{y} - rect.top;
  // The right edge is exclusive, hence the 1; the max keeps the bounds in order for an empty area,
  // which std::clamp requires. With an area from 5 to 92, x = 120 becomes 91 with direction 1, and
  // x = 2 becomes 5 with direction -1.
  const int64_t cx = std::clamp<int64_t>(ex, text_area_.left, std::max(text_area_.left, text_area_.right - 1));
  const int64_t cy = std::clamp<int64_t>(ey, text_area_.top, std::max(text_area_.top, text_area_.bottom - 1));
  if (direction != nullptr) *direction = ex < cx ? -1 : (ex > cx ? 1 : 0);
  return POINT{static_cast<LONG>(cx), static_cast<LONG>(cy)};
}

void duEdit::StartDrag() {
  Plugin_SetCapture(this);
  dragging_ = true;
  // Direction 0 makes OnTimer idle until a move finds the pointer outside the area.
  drag_direction_ = 0;
  Plugin_KillTimer(this, static_cast<UINT_PTR>(drag_timer_id_));
  Plugin_SetTimer(this, static_cast<UINT_PTR>(drag_timer_id_), kDragMs);
  if (!focused_) ::SetFocus(GetHwnd());
}

void duEdit::PressAt(int x, int y) {
  const POINT at = ClampedToArea(x, y, nullptr);
  // Anchor and caret both go to the pressed character; the drag then moves only the caret.
  MoveCaret(IndexAtX(at.x), false);
  StartDrag();
}

void duEdit::OnMouseLDown(int x, int y) { PressAt(x, y); }

void duEdit::OnMouseMove(int x, int y) {
  if (!dragging_ || Plugin_GetCapture(this) != this) return;
  // Updates the direction before the early return below, so a pointer held still outside the area
  // keeps the timer selecting.
  const POINT at = ClampedToArea(x, y, &drag_direction_);
  const size_t index = IndexAtX(at.x);
  if (static_cast<int>(index) == sel_end_) return;
  sel_end_ = static_cast<int>(index);
  // No scroll here: the clamped point is inside the area, and moving beyond it is left to the
  // timer.
  PlaceCaret();
  Repaint();
}

void duEdit::OnTimer(UINT id) {
  if (id != static_cast<UINT>(drag_timer_id_) || drag_direction_ == 0) return;
  const size_t caret = static_cast<size_t>(sel_end_);
  // One character per tick, so ten a second; the anchor stays, and the selection grows or shrinks.
  sel_end_ = static_cast<int>(drag_direction_ < 0 ? char_before(text_, caret) : char_after(text_, caret));
  ScrollCaret();
  Repaint();
}

void duEdit::OnMouseLUp(int, int) {
  if (!dragging_) return;
  dragging_ = false;
  drag_direction_ = 0;
  Plugin_KillTimer(this, static_cast<UINT_PTR>(drag_timer_id_));
  // The capture may have gone to another element meanwhile, and then it is not ours to release.
  if (Plugin_GetCapture(this) == this) Plugin_ReleaseCapture(this);
}

void duEdit::OnMouseDbClick(int, int) {
  const int length = static_cast<int>(Length());
  // Starts from the caret that the first click of the pair has set, so the point is not used.
  const int start = DefaultWordBreakProc(text_.c_str(), sel_end_, length, 0);
  const int end = DefaultWordBreakProc(text_.c_str(), sel_end_, length, 1);
  sel_start_ = start;
  sel_end_ = end;
  ScrollCaret();
  Repaint();
  // With the button still down, moving the mouse goes on selecting from the start of the word.
  StartDrag();
}

int duEdit::OnSetCursor() {
  POINT point{0, 0};
  GetCursorPos(&point);
  // GetCursorPos gives screen coordinates, while InTextArea expects a point in the window.
  ScreenToClient(GetHwnd(), &point);
  ::SetCursor(LoadCursorW(nullptr, InTextArea(point.x, point.y) ? IDC_IBEAM : IDC_ARROW));
  return 1;
}

void duEdit::DrawText(HDC dc) {
  if (text_.empty()) return;
  ClipToRect clip(dc, text_area_);
  if (!clip.visible()) return;
  // Only the characters in view are drawn: from the first visible one to the first past the
  // right edge.
  const size_t first = static_cast<size_t>(scroll_index_);
  // The distance along the text at which the right edge falls: a first character at 21 and an area
  // 87 wide give 108.
  const int64_t right_along = widths_.At(first) + (int64_t{text_area_.right} - text_area_.left);
  // One character further, so that one cut by the right edge is still drawn in part.
  const size_t last = char_after(text_, snap_to_char(text_, widths_.IndexAtOrBefore(right_along)));
  struct Span {
    size_t begin;
    size_t end;
    bool selected;
  };
  Span spans[3] = {{first, last, false}, {0, 0, false}, {0, 0, false}};
  int count = 1;
  if (focused_ && HasSelection()) {
    // The selection is cut to the view. With 3 to 15 visible and 1 to 6 selected, the spans are 3
    // to 3, which is skipped, 3 to 6 selected, and 6 to 15.
    const size_t a = std::clamp(SelMin(), first, last);
    const size_t b = std::clamp(SelMax(), first, last);
    spans[0] = {first, a, false};
    spans[1] = {a, b, true};
    spans[2] = {b, last, false};
    count = 3;
  }
  // Selected text is drawn in the complement of the selection colour.
  const COLORREF complement = RGB(255 - GetRValue(selectcolor_), 255 - GetGValue(selectcolor_), 255 - GetBValue(selectcolor_));
  std::vector<int64_t> offsets;
  for (int i = 0; i < count; ++i) {
    const Span& span = spans[i];
    if (span.begin >= span.end) continue;
    // One entry more than there are units: the first is 0 and the last is the width of the span.
    // The run gets a plain pointer to them, so the vector must stay unchanged until the run is
    // drawn.
    offsets.resize(span.end - span.begin + 1);
    // Taken from the same positions as the caret, so splitting the text at a selection does not
    // shift any character.
    for (size_t k = span.begin; k <= span.end; ++k) offsets[k - span.begin] = widths_.At(k) - widths_.At(span.begin);
    EditRun run{std::u16string_view(text_).substr(span.begin, span.end - span.begin),
                offsets.data(),
                clamp_to_int(XOf(span.begin)),
                text_area_.top,
                line_height_,
                (style_bits_ & DU_ES_PASSWORD) != 0 ? password_char_ : u'\0',
                span.selected ? complement : textcolor_,
                span.selected,
                selectcolor_,
                text_area_.left,
                text_area_.right};
    draw_edit_run(dc, hfont_, run);
  }
}

void duEdit::DrawObject(HDC dc) {
  const RECT own = OwnRect();
  // Without a style group only the text is drawn. The looks come first because the text lies on
  // top.
  if (auto* group = static_cast<duStyleGroup*>(GetResObj(GetStyle(), DU_RES_STYLEGROUP))) {
    group->DrawNoText(dc, &own, static_cast<UINT>(GetState()), nullptr, GetAlpha());
  }
  DrawText(dc);
}

LPCWSTR duEdit::GetFont() { return font_; }

void duEdit::SetFont(LPCWSTR name) {
  if (name == nullptr) {
    font_[0] = 0;
    return;
  }
  duCopyName(font_, DU_NAME_SIZE, name);
  // An unknown name is kept while the old handle stays in use; UpdateFont looks the name up again.
  if (FontResource() == nullptr) return;
  TakeFont(true);
  ScrollCaret();
  Repaint();
}

COLORREF duEdit::GetTextColor() { return textcolor_; }
// DrawText reads the colour at each draw, so the next repaint shows it.
void duEdit::SetTextColor(COLORREF color) { textcolor_ = color; }
COLORREF duEdit::GetSelectColor() { return selectcolor_; }
void duEdit::SetSelectColor(COLORREF color) { selectcolor_ = color; }
int duEdit::GetLeftBorder() { return leftborder_; }
void duEdit::SetLeftBorder(int border) { leftborder_ = border; }
int duEdit::GetTopBorder() { return topborder_; }
void duEdit::SetTopBorder(int border) { topborder_ = border; }
int duEdit::GetRightBorder() { return rightborder_; }
void duEdit::SetRightBorder(int border) { rightborder_ = border; }
int duEdit::GetBottomBorder() { return bottomborder_; }
void duEdit::SetBottomBorder(int border) { bottomborder_ = border; }
