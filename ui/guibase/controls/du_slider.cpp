/*
 * Keeps a slider's position as a pixel offset along its track and derives both the whole position
 * and the painted rectangles from it. OnInit and Resize measure the track and turn pos_ into the
 * offset pixel_. A mouse point instead sets pixel_ first, GetPos rounds it to a position, and
 * SetPos snaps it back to that position's exact offset before the host is notified. UpdateRects
 * then rebuilds fore_ and thumb_, which hit testing and painting both read, so it has to run after
 * a change of offset or thumb size.
 */
#include "ui/guibase/controls/du_slider.h"

#include <algorithm>

#include "ui/guibase/controls/value_math.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_slider() { return new duSlider; }

const PluginClassRegistrar kSlider({"slider", create_slider, nullptr, nullptr});

// An axis of the thumb: `size` centred on `at`, moved inside [low, high) when it sticks out.
void place_along(int64_t at, int64_t size, int64_t low, int64_t high, LONG* start, LONG* end) {
  // With at 95, size 20 and the range 0 to 100, s starts at 85, would end at 105, and is pulled
  // back to 80. The low test comes last, so a thumb longer than the track starts at low and sticks
  // out at the high end.
  int64_t s = at - size / 2;
  if (s + size > high) s = high - size;
  if (s < low) s = low;
  *start = clamp_to_int(s);
  *end = clamp_to_int(s + size);
}

}  // namespace

void duSlider::Destroy() { delete this; }

LPCWSTR duSlider::GetType() { return u"duSlider"; }

void duSlider::OnCreate() {
  AddProperty(u"maxpos", DU_PROPERTY_LONG, &maxpos_);
  AddProperty(u"pos", DU_PROPERTY_LONG, &pos_);
  AddProperty(u"thumbwidth", DU_PROPERTY_LONG, &thumbwidth_);
  AddProperty(u"thumbheight", DU_PROPERTY_LONG, &thumbheight_);
  AddProperty(u"thumbstyle", DU_PROPERTY_STRING, thumbstyle_);
  AddProperty(u"forestyle", DU_PROPERTY_STRING, forestyle_);
  AddProperty(u"vert", DU_PROPERTY_BOOL, &vert_);
}

int duSlider::MaxPos() const { return std::max(maxpos_, 0); }

// A pos_ of 30 with maxpos 100 on a 200 pixel track gives an offset of 60. The position is clamped
// for this calculation only, and a maxpos of 0 is caught before the division.
void duSlider::TakeTrackLength() {
  RECT rect;
  GetRect(&rect);
  track_ = static_cast<float>(vert_ != 0 ? int64_t{rect.bottom} - rect.top : int64_t{rect.right} - rect.left);
  const int maxpos = MaxPos();
  const int pos = std::clamp(pos_, 0, maxpos);
  pixel_ = maxpos == 0 ? 0.0f : static_cast<float>(static_cast<double>(track_) * pos / maxpos);
}

void duSlider::OnInit() {
  TakeTrackLength();
  UpdateRects();
}

// The base class places the element first, because the track is measured from the new rectangle.
// SetPos returns early when maxpos is 0, so the closing UpdateRects is what refreshes the
// rectangles in that case.
void duSlider::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  TakeTrackLength();
  pos_ = GetPos();
  SetPos(pos_);
  UpdateRects();
}

// Reads the offset, not pos_: 33 pixels of 200 with maxpos 10 is 1.65, plus 0.5 is 2.15, giving 2.
int duSlider::GetPos() {
  if (track_ == 0) return 0;
  return truncate_to_int(static_cast<double>(pixel_) / track_ * MaxPos() + 0.5);
}

void duSlider::SetPos(int pos) {
  const int maxpos = MaxPos();
  if (pos < 0 || pos > maxpos || maxpos == 0) return;
  pixel_ = static_cast<float>(static_cast<double>(pos) / maxpos * track_);
  pos_ = pos;
  UpdateRects();
}

void duSlider::UpdateRects() {
  RECT rect;
  GetRect(&rect);
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  const int64_t offset = track_ == 0 ? 0 : truncate_to_int(finite_clamp(pixel_, 0, track_));
  fore_ = own;
  if (vert_ != 0) {
    fore_.bottom = clamp_to_int(own.top + offset);
  } else {
    fore_.right = clamp_to_int(own.left + offset);
  }
  thumb_ = RECT{0, 0, 0, 0};
  // An empty thumb_ contains no point, so without a thumb size a press still moves the position
  // but cannot start a drag.
  if (thumbwidth_ <= 0 || thumbheight_ <= 0) return;
  const int64_t across_centre = vert_ != 0 ? (int64_t{fore_.left} + fore_.right) / 2 : (int64_t{fore_.top} + fore_.bottom) / 2;
  const int64_t across_size = vert_ != 0 ? thumbwidth_ : thumbheight_;
  // Across the track the thumb is centred but not held inside: a height of 30 on a 20 pixel high
  // horizontal slider runs from -5 to 25.
  const int64_t across_start = across_centre - across_size / 2;
  if (vert_ != 0) {
    place_along(fore_.bottom, thumbheight_, own.top, own.bottom, &thumb_.top, &thumb_.bottom);
    thumb_.left = clamp_to_int(across_start);
    thumb_.right = clamp_to_int(across_start + across_size);
  } else {
    place_along(fore_.right, thumbwidth_, own.left, own.right, &thumb_.left, &thumb_.right);
    thumb_.top = clamp_to_int(across_start);
    thumb_.bottom = clamp_to_int(across_start + across_size);
  }
}

bool duSlider::Inside(int x, int y) {
  RECT rect;
  GetRect(&rect);
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// For an element at left 100 with a 200 pixel track and maxpos 10, x 133 gives offset 33 and
// position 2, and SetPos moves the offset on to 40. The notification comes last and is sent even
// when the position has not changed, so callers must check that the element still exists before
// touching it.
void duSlider::PointToPosition(int x, int y) {
  RECT rect;
  GetRect(&rect);
  const int64_t along = vert_ != 0 ? std::clamp<int64_t>(y, rect.top, rect.bottom) - rect.top
                                   : std::clamp<int64_t>(x, rect.left, rect.right) - rect.left;
  pixel_ = static_cast<float>(finite_clamp(static_cast<double>(along), 0, track_));
  const int pos = GetPos();
  SetPos(pos);
  NotifyUser(DUM_SLIDERCHANGED, pos, MaxPos());
}

void duSlider::OnMouseLDown(int x, int y) {
  if (dragging_ != 0 || !Inside(x, y)) return;
  RECT rect;
  GetRect(&rect);
  const int px = x - rect.left;
  const int py = y - rect.top;
  // The thumb is tested where it stood before the press, since PointToPosition below moves it. A
  // press elsewhere on the track jumps there without starting a drag.
  if (px >= thumb_.left && px < thumb_.right && py >= thumb_.top && py < thumb_.bottom) {
    thumb_state_ = 4;
    dragging_ = 1;
    Plugin_SetCapture(this);
  }
  PointToPosition(x, y);
  if (Plugin_IsValid(this) != 0) Plugin_Redraw(this, 1);
}

void duSlider::OnMouseMove(int x, int y) {
  if (dragging_ != 0) {
    PointToPosition(x, y);
    if (Plugin_IsValid(this) != 0) Plugin_Redraw(this, 1);
    return;
  }
  if (!Inside(x, y)) return;
  RECT rect;
  GetRect(&rect);
  const int px = x - rect.left;
  const int py = y - rect.top;
  // This is reached only when no drag is running, so the pressed look is kept during one.
  // Repainting is limited to real changes of state.
  const int state = px >= thumb_.left && px < thumb_.right && py >= thumb_.top && py < thumb_.bottom ? 2 : 1;
  if (state == thumb_state_) return;
  thumb_state_ = state;
  Plugin_Redraw(this, 1);
}

// No notification is sent here; the press and each dragged move have already reported their
// positions.
void duSlider::OnMouseLUp(int, int) {
  if (dragging_ == 0) return;
  Plugin_ReleaseCapture(this);
  dragging_ = 0;
  thumb_state_ = 1;
  Plugin_Redraw(this, 1);
}

void duSlider::OnMouseLeave(int, int) {
  thumb_state_ = 1;
  Plugin_Redraw(this, 1);
}

// Painted back to front: the track, the fore, then the thumb on top. The thumb uses its own state,
// so it can look hovered or pressed independently of the element.
void duSlider::DrawObject(HDC dc) {
  DrawOwnStyle(dc);
  const UINT state = static_cast<UINT>(GetState());
  DrawByStyle(this, forestyle_, dc, &fore_, state, nullptr, GetAlpha());
  DrawByStyle(this, thumbstyle_, dc, &thumb_, static_cast<UINT>(thumb_state_), nullptr, GetAlpha());
}

// Returns the value as stored, so a negative maxpos comes back negative although the calculations
// count it as 0.
int duSlider::GetMaxPos() { return maxpos_; }

void duSlider::SetMaxPos(int maxpos) {
  maxpos_ = maxpos;
  UpdateRects();
}

int duSlider::GetThumbWidth() { return thumbwidth_; }

void duSlider::SetThumbWidth(int width) {
  thumbwidth_ = width;
  UpdateRects();
}

int duSlider::GetThumbHeight() { return thumbheight_; }

void duSlider::SetThumbHeight(int height) {
  thumbheight_ = height;
  UpdateRects();
}

int duSlider::IsVert() { return vert_; }

void duSlider::SetVert(int vert) {
  vert_ = vert;
  UpdateRects();
}

LPCWSTR duSlider::GetForeStyle() { return forestyle_; }
void duSlider::SetForeStyle(LPCWSTR style) { duCopyName(forestyle_, DU_NAME_SIZE, style); }
LPCWSTR duSlider::GetThumbStyle() { return thumbstyle_; }
void duSlider::SetThumbStyle(LPCWSTR style) { duCopyName(thumbstyle_, DU_NAME_SIZE, style); }
