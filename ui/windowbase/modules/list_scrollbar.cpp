// The grid lists' owner-drawn scroll bar.
#include "ui/windowbase/modules/list_scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/draw.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/internal/memory_dc.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

// Turns a range, position and page into bar geometry, and mouse input over that geometry into
// posted position requests. Update stores the numbers; Draw then works out the rectangles, the
// thumb length and the pixels per unit, and the mouse handlers read those results, so input is
// matched against the last Draw. OnMouseMove keeps hotPart, which picks the face colours in Draw
// and decides what a press, a release or a timer tick acts on. The handlers leave position alone:
// a new value comes in through Update.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Takes the handle by reference so that it ends up null: build_faces makes a face only where the
// handle is null, and a second Release finds nothing to delete.
void drop(HBITMAP& b) {
  if (b) DeleteObject(b);
  b = nullptr;
}

// A square-cornered face: a one-pixel frame around a gradient from `from` to `to` running across
// the columns (`down` 0) or down the rows.
HBITMAP face(int w, int h, COLORREF frame, COLORREF from, COLORREF to, int down) {
  return vexoMakeRoundedGradientBitmap(w, h, frame, frame, 0, to, from, to, from, 1, down);
}

}  // namespace

// The header gives the colour arrays no initial values, so they are filled here before a Draw can
// read them.
ListScrollBar::ListScrollBar() {
  std::fill(std::begin(trackFrame), std::end(trackFrame), 0x2B2B2B);
  std::fill(std::begin(trackFrom), std::end(trackFrom), 0x202020);
  std::fill(std::begin(trackTo), std::end(trackTo), 0x202020);
  std::fill(std::begin(partFrame), std::end(partFrame), 0x202020);
  std::fill(std::begin(partFrom), std::end(partFrom), 0x5A5A5A);
  std::fill(std::begin(partTo), std::end(partTo), 0x5A5A5A);
  std::fill(std::begin(arrowColor), std::end(arrowColor), 0xFAFAFA);
}

ListScrollBar::~ListScrollBar() { Release(); }

void ListScrollBar::Release() {
  for (HBITMAP& b : trackBitmap) drop(b);
  for (HBITMAP& b : arrowBitmap) drop(b);
  for (HBITMAP& b : arrowBitmap2) drop(b);
  for (HBITMAP& b : thumbBitmap) drop(b);
  for (HPEN& p : arrowPen) {
    if (p) DeleteObject(p);
    p = nullptr;
  }
  thumbLength = 0;
}

// The colour setters only store values. Track faces, arrow faces and pens that already exist keep
// their old colours until Release drops them, while Draw remakes the thumb faces whenever page is
// not 0.
void ListScrollBar::SetTrackFrameColor(COLORREF normal, COLORREF hot) {
  trackFrame[0] = normal;
  trackFrame[1] = hot;
}

void ListScrollBar::SetTrackColor(COLORREF fromNormal, COLORREF fromHot, COLORREF toNormal, COLORREF toHot) {
  trackFrom[0] = fromNormal;
  trackFrom[1] = fromHot;
  trackTo[0] = toNormal;
  trackTo[1] = toHot;
}

void ListScrollBar::SetPartFrameColor(COLORREF c0, COLORREF c1, COLORREF c2) {
  partFrame[0] = c0;
  partFrame[1] = c1;
  partFrame[2] = c2;
}

void ListScrollBar::SetPartColor(COLORREF from0, COLORREF from1, COLORREF from2, COLORREF to0, COLORREF to1,
                                 COLORREF to2) {
  partFrom[0] = from0;
  partFrom[1] = from1;
  partFrom[2] = from2;
  partTo[0] = to0;
  partTo[1] = to1;
  partTo[2] = to2;
}

void ListScrollBar::SetArrowColor(COLORREF c0, COLORREF c1, COLORREF c2) {
  arrowColor[0] = c0;
  arrowColor[1] = c1;
  arrowColor[2] = c2;
}

// COLORREF is 0x00BBGGRR, so 0xE5E1E1 has blue E5 and green and red E1. Equal values for each
// state mean that hovering changes no colour.
void ListScrollBar::SetLightColors() {
  SetTrackFrameColor(0xE5E1E1, 0xE5E1E1);
  SetTrackColor(0xE5E1E1, 0xE5E1E1, 0xE5E1E1, 0xE5E1E1);
  SetPartFrameColor(0xB8B3AF, 0xB8B3AF, 0xB8B3AF);
  SetPartColor(0xEFEEEE, 0xEFEEEE, 0xEFEEEE, 0xEFEEEE, 0xEFEEEE, 0xEFEEEE);
  SetArrowColor(0x8C7268, 0x8C7268, 0x8C7268);
}

// The old position is saved before it is overwritten because place_thumb compares the two during a
// drag. The sum is done in 64 bits so that a large position plus page cannot overflow.
int ListScrollBar::Update(int new_total, int new_minimum, int new_position, int new_page) {
  lastPosition = position;
  total = new_total;
  minimum = new_minimum;
  position = new_position;
  page = new_page;
  if (disabled) return 0;
  return (position <= minimum && int64_t{position} + page >= total) ? 0 : 1;
}

// What is left between the two arrow buttons, each a square of the bar's thickness: a height of
// 236 with thickness 18 gives 200. It is zero or negative on a bar too short for both.
int ListScrollBar::track_length() const { return (horizontal ? width : height) - 2 * thickness; }

bool ListScrollBar::movable() const {
  const int64_t range = int64_t{total} - minimum;
  return range > 0 && track_length() > thumbLength && int64_t{total} - page - minimum > 0;
}

// Gives the index into the three-entry colour and face arrays: 0 when the mouse is off the bar, 1
// when it is on another part, 2 for the hot part. A dragged thumb stays at 2.
int ListScrollBar::part_state(int part) const {
  if (hotPart == kNone && !dragging) return 0;
  return (hotPart == part || (part == kThumb && dragging)) ? 2 : 1;
}

// Makes only what is missing, so after the first Draw this costs nothing until Release. The arrow
// faces are t - 2 wide and high, which leaves a one-pixel rim of the track visible around them.
void ListScrollBar::build_faces() {
  const int t = thickness;
  const int down = horizontal ? 1 : 0;  // the gradient runs across the bar's axis
  for (int s = 0; s < 2; ++s) {
    if (!trackBitmap[s]) trackBitmap[s] = face(t, t, trackFrame[s], trackFrom[s], trackTo[s], down);
  }
  for (int s = 0; s < 3; ++s) {
    if (!arrowBitmap[s]) arrowBitmap[s] = face(t - 2, t - 2, partFrame[s], partFrom[s], partTo[s], down);
    if (!arrowBitmap2[s]) arrowBitmap2[s] = face(t - 2, t - 2, partFrame[s], partFrom[s], partTo[s], down);
    if (!arrowPen[s]) arrowPen[s] = CreatePen(PS_SOLID, 1, arrowColor[s]);
  }
}

// Unlike the other faces these are replaced on each call, since the thumb's length follows the
// range and page.
void ListScrollBar::build_thumb_faces() {
  const int t = thickness;
  for (int s = 0; s < 3; ++s) {
    drop(thumbBitmap[s]);
    thumbBitmap[s] = horizontal ? face(thumbLength, t - 2, partFrame[s], partFrom[s], partTo[s], 1)
                                : face(t - 2, thumbLength, partFrame[s], partFrom[s], partTo[s], 0);
  }
}

void ListScrollBar::place_thumb(int x, int y) {
  const int t = thickness;
  const int64_t range = int64_t{total} - minimum;
  const int track = track_length();
  if (horizontal) {
    int64_t left = x + t;
    // The thumb's start is the position's share of the whole track: position 10 of 0 to 100 on a
    // 200-pixel track gives 20. A range of zero never reaches the division, because movable is
    // false then.
    if (movable()) left += (int64_t{position} - minimum) * track / range;
    // Needed when the thumb was held at its minimum length. With page 5 of 100, track 200 and a
    // 36-pixel thumb, position 95 gives 190, which is pulled back to 164 so the thumb stays off
    // the second arrow.
    left = std::clamp<int64_t>(left, x + t, int64_t{x} + width - t - thumbLength);
    thumbRect = RECT{static_cast<LONG>(left), y + 1, static_cast<LONG>(left + thumbLength), y + t - 2};
    return;
  }
  int64_t top;
  // While a vertical drag is changing the position, the thumb follows the mouse pixel by pixel
  // from where it was picked up, not in jumps of one unit.
  if (dragging && position != lastPosition && int64_t{position} <= int64_t{total} - page) {
    top = int64_t{dragThumb.y} + dragDelta;
  } else if (position <= minimum || pixelsPerUnit <= 0) {
    top = y + t;
  } else {
    // Capping at 1e9 keeps the conversion to an integer in range; the clamp below then brings the
    // result back into the track.
    top = y + t + static_cast<int64_t>(std::floor(std::min((position - minimum) * pixelsPerUnit, 1e9)));
  }
  top = std::clamp<int64_t>(top, y + t, std::max<int64_t>(y + t, int64_t{y} + height - t - thumbLength));
  thumbRect = RECT{x + 1, static_cast<LONG>(top), x + t - 2, static_cast<LONG>(top + thumbLength)};
}

void ListScrollBar::draw_glyph(HDC dc, int state, const POINT points[3]) {
  HBRUSH brush = CreateSolidBrush(arrowColor[state]);
  HGDIOBJ old_pen = SelectObject(dc, arrowPen[state]);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  Polygon(dc, points, 3);
  // The old objects go back in first, because GDI does not delete a brush that is still selected.
  // The pen is cached in arrowPen and is kept.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(brush);
  std::copy(points, points + 3, glyph);
}

void ListScrollBar::Draw(HDC dc, int x, int y, int bar_width, int bar_height, int bar_offset) {
  width = bar_width;
  height = bar_height;
  offset = bar_offset;
  const int t = thickness;
  const int64_t range = int64_t{total} - minimum;
  const int track = track_length();
  // A bar without range or track is not needed: not drawn, not offered the mouse.
  if (range <= 0 || track <= 0 || t < 3) {
    barRect = firstArrowRect = secondArrowRect = thumbRect = RECT{};
    return;
  }
  barRect = RECT{x, y, x + width, y + height};
  firstArrowRect = RECT{x, y, x + t, y + t};
  secondArrowRect = RECT{x + width - t, y + height - t, x + width, y + height};
  if (page != 0) {
    // Worked example: track 200, range 0 to 100 and page 25 give 50 pixels. The length is at least
    // two thicknesses, here 36, but never more than the track.
    const int64_t wanted = static_cast<int64_t>(std::ceil(static_cast<double>(track) * (int64_t{page} - minimum) / range));
    thumbLength = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(2 * t, wanted), 1, track));
    build_thumb_faces();
    const int64_t units = int64_t{total} - page - minimum;
    // The pixels the thumb can travel divided by the positions it can take: (200 - 50) / (100 -
    // 25) = 2. Zero marks a bar with nowhere to go, which place_thumb and OnMouseMove test before
    // using it.
    pixelsPerUnit = units > 0 ? static_cast<double>(track - thumbLength) / static_cast<double>(units) : 0;
  }
  // The bar is composed off screen in its own coordinates, starting at (0, 0), and reaches `dc` in
  // one blend. thumbRect is in owner coordinates, hence the subtraction of x and y below.
  vexo::windowbase::MemoryDC memory(vexo::windowbase::MemoryDC::Dib{}, width, height);
  if (!memory.ok()) return;
  build_faces();
  HDC m = memory.dc();
  const int hot = hotPart != kNone ? 1 : 0;
  vexoDrawNineGrid(m, 0, 0, width, height, 1, 1, 1, 1, trackBitmap[hot], 0, t, t, 1);
  const int c = t / 2;
  const int first_state = part_state(kFirstArrow);
  vexoDrawBitmap(m, arrowBitmap[first_state], 1, 1, t - 2, t - 2);
  const POINT first[3] = {horizontal ? POINT{c + 1, c - 4} : POINT{c - 4, c + 2}, horizontal ? POINT{c - 3, c} : POINT{c, c - 2},
                          horizontal ? POINT{c + 1, c + 4} : POINT{c + 4, c + 2}};
  draw_glyph(m, first_state, first);
  place_thumb(x, y);
  if (thumbLength > 0) {
    vexoDrawBitmap(m, thumbBitmap[part_state(kThumb)], thumbRect.left - x, thumbRect.top - y,
                   thumbRect.right - thumbRect.left, thumbRect.bottom - thumbRect.top);
  }
  const int second_state = part_state(kSecondArrow);
  vexoDrawBitmap(m, arrowBitmap2[second_state], width - t + 1, height - t + 1, t - 2, t - 2);
  const POINT second[3] = {
      horizontal ? POINT{width - c - 3, c - 4} : POINT{c - 4, height - c - 2},
      horizontal ? POINT{width - c + 1, c} : POINT{c, height - c + 2},
      horizontal ? POINT{width - c - 3, c + 4} : POINT{c + 4, height - c - 2}};
  draw_glyph(m, second_state, second);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha[hot], 0};
  AlphaBlend(dc, x, y, width, height, m, 0, 0, width, height, blend);
}

// The track is whatever the arrows and thumb leave over, so it is tested last.
int ListScrollBar::part_at(POINT p) const {
  if (!inside(barRect, p)) return kNone;
  if (inside(firstArrowRect, p)) return kFirstArrow;
  if (inside(secondArrowRect, p)) return kSecondArrow;
  if (inside(thumbRect, p)) return kThumb;
  return kTrack;
}

void ListScrollBar::post(UINT msg, WPARAM w, LPARAM l) const {
  if (owner) PostMessageW(owner, msg, w, l);
}

void ListScrollBar::request(int new_position) const {
  post(WM_VEXO_LIST_SCROLLBAR, static_cast<WPARAM>(horizontal), static_cast<LPARAM>(new_position));
}

// Acts on hotPart from the last OnMouseMove, not on a fresh test of the point. With no hot part it
// returns 0 and the press is left to the owner.
int ListScrollBar::OnLButtonDown(POINT point) {
  const int t = thickness;
  switch (hotPart) {
    case kFirstArrow:
      if (position > minimum) request(position - 1);
      break;
    case kSecondArrow:
      if (horizontal ? position < total : int64_t{position} + page < total) request(position + 1);
      break;
    case kThumb:
      dragging = 1;
      dragPosition = position;
      // Movement is measured from this fixed start and not from the previous event, so rounding
      // does not add up during a drag.
      dragStart = lastDragPoint = point;
      dragThumb = POINT{thumbRect.left, thumbRect.top};
      dragDelta = 0;
      break;
    case kTrack: {
      const int64_t range = int64_t{total} - minimum;
      int64_t wanted;
      if (horizontal) {
        const int64_t length = width - 2 * t;
        if (length <= 0) break;
        wanted = range * (point.x - barRect.left - t) / length;
      } else {
        // A thumb that fills the track leaves nowhere to go.
        const int64_t length = int64_t{height} - 2 * t - thumbLength;
        if (length <= 0) break;
        // With height 236, thickness 18, a 50-pixel thumb, range 100 and page 25, a click 60
        // pixels below the first arrow asks for 75 * 60 / 150 = 30.
        wanted = (range - page) * (point.y - barRect.top - t) / length;
      }
      if (wanted + page > range) wanted = int64_t{total} - page;
      request(static_cast<int>(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX)));
      if (!horizontal) post(WM_VEXO_LIST_SCROLL_STEP, 0, 0);
      break;
    }
    default:
      return 0;
  }
  // The press has already requested one step; the timer repeats it through OnTimer while the
  // button is held.
  if ((hotPart == kFirstArrow || hotPart == kSecondArrow) && owner) SetTimer(owner, timer_id(), kListScrollRepeatMs, nullptr);
  return 1;
}

int ListScrollBar::OnLButtonUp(POINT) {
  if (dragging) {
    dragging = 0;
    post(WM_VEXO_LIST_SCROLL_END, 0, 0);
  }
  if (hotPart == kFirstArrow || hotPart == kSecondArrow) {
    if (owner) KillTimer(owner, timer_id());
    post(WM_VEXO_LIST_SCROLL_END, 0, 0);
  }
  return hotPart != kNone ? 1 : 0;
}

// During a drag the hot part is not re-tested, so the thumb stays hot even when the pointer strays
// off the bar.
int ListScrollBar::OnMouseMove(POINT point) {
  if (dragging) {
    const int track = track_length();
    if (track <= thumbLength || pixelsPerUnit <= 0) return 1;
    const int64_t range = int64_t{total} - minimum;
    const int movement = horizontal ? point.x - dragStart.x : point.y - dragStart.y;
    const int64_t scaled = int64_t{movement} * range / (track - thumbLength);
    const int since_last = std::abs(horizontal ? point.x - lastDragPoint.x : point.y - lastDragPoint.y);
    // Small moves are skipped to avoid a flood of requests: at 2 pixels per unit the pointer must
    // be 3 pixels from the last accepted point.
    if (scaled == 0 || since_last < pixelsPerUnit + 1) return 1;
    // At 2 pixels per unit, a drag of 30 pixels from position 10 asks for 25.
    int64_t wanted = dragPosition + static_cast<int64_t>(std::floor(movement / pixelsPerUnit));
    if (wanted + page > range) wanted = range - page;
    if (wanted + page <= range) request(static_cast<int>(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX)));
    lastDragPoint = point;
    dragDelta = movement;
    return 1;
  }
  if (disabled) return 0;
  const int part = part_at(point);
  if (part != hotPart) {
    if (hotPart == kNone && owner) {
      // With the capture held, moves outside the owner's window still arrive, so the bar notices
      // the pointer leaving and can drop its hot look.
      SetCapture(owner);
      SetCursor(SharedCursors.arrow);
    } else if (part == kNone) {
      // The capture is released only if the owner still holds it, so one taken by another window
      // is not disturbed.
      if (owner && GetCapture() == owner) ReleaseCapture();
      if (owner) KillTimer(owner, timer_id());
    }
    hotPart = part;
    if (owner) InvalidateRect(owner, &barRect, FALSE);
  }
  return hotPart != kNone ? 1 : 0;
}

// The owner offers its timer ticks to the bar; a foreign id returns 0, which keeps a horizontal
// and a vertical bar on one owner apart. The limits are tested on each tick, so repeating stops at
// the ends.
int ListScrollBar::OnTimer(UINT_PTR id) {
  if (id != timer_id()) return 0;
  if (hotPart == kFirstArrow) {
    if (position > minimum) request(position - 1);
    return 1;
  }
  if (hotPart == kSecondArrow) {
    if (int64_t{position} + page < total) request(position + 1);
    return 1;
  }
  return 0;
}
