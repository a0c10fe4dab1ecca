#include "ui/guibase/core/du_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shared/skin_events.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::clamp_to_int;

namespace {

duPlugin* create_scroll() { return new duScroll; }

const vexo::guibase::PluginClassRegistrar kScroll({"scrollbar", create_scroll, nullptr, nullptr});

constexpr UINT kRepeatMs = 100;
constexpr int kDefaultMinThumb = 10;

// A span along the bar, [start, end).
struct Span {
  int64_t start;
  int64_t end;
};

// A double brought to int64 without overflow (NaN reads as 0).
int64_t to_int64(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

}  // namespace

namespace vexo::guibase {

duScrollRects scroll_rects(int width, int height, bool vert, int maxpos, int page, int pos, int arrow,
                           int min_thumb) {
  const int64_t length = vert ? height : width;
  auto to_rect = [&](Span s) {
    return vert ? RECT{0, clamp_to_int(s.start), width, clamp_to_int(s.end)}
                : RECT{clamp_to_int(s.start), 0, clamp_to_int(s.end), height};
  };
  duScrollRects out{};
  const Span up{0, arrow};
  const Span down{length - arrow, length};
  out.up = to_rect(up);
  out.down = to_rect(down);
  // Without a range, or with everything on one page, there is no thumb to place (and the
  // placement below would divide by maxpos - page).
  if (maxpos <= 0 || page >= maxpos) return out;
  const float track = static_cast<float>(std::max<int64_t>(0, length - 2 * int64_t{arrow}));
  const float thumb = static_cast<float>(static_cast<double>(std::max(page, 0)) / maxpos * track);
  const double range = static_cast<double>(maxpos) - page;
  Span t;
  t.start = up.end + to_int64(static_cast<double>(pos) / range * (static_cast<double>(track) - thumb));
  t.end = t.start + to_int64(std::ceil(static_cast<double>(thumb)));
  if (t.end - t.start < min_thumb) t.end = t.start + min_thumb;
  if (t.end > down.start) {
    t.end = down.start;
    t.start = down.start - min_thumb;
  }
  out.thumb = to_rect(t);
  out.page_up = to_rect(Span{up.end, t.start});
  out.page_down = to_rect(Span{t.end, down.start});
  return out;
}

}  // namespace vexo::guibase

void duScroll::Destroy() { delete this; }

LPCWSTR duScroll::GetType() { return u"duScroll"; }

void duScroll::OnCreate() {
  AddProperty(u"maxpos", DU_PROPERTY_LONG, &maxpos_);
  AddProperty(u"pos", DU_PROPERTY_LONG, &pos_);
  AddProperty(u"page", DU_PROPERTY_LONG, &page_);
  AddProperty(u"arrowheight", DU_PROPERTY_LONG, &arrow_);
  AddProperty(u"upstyle", DU_PROPERTY_STYLEGROUP, up_style_);
  AddProperty(u"downstyle", DU_PROPERTY_STYLEGROUP, down_style_);
  AddProperty(u"thumbstyle", DU_PROPERTY_STYLEGROUP, thumb_style_);
  AddProperty(u"vert", DU_PROPERTY_BOOL, &vert_);
  AddProperty(u"step", DU_PROPERTY_LONG, &step_);
  AddProperty(u"minthumbsize", DU_PROPERTY_LONG, &min_thumb_);
}

void duScroll::OnInit() {
  if (min_thumb_ <= 0) min_thumb_ = kDefaultMinThumb;
  UpdateRects();
  timer_id_ = static_cast<UINT>(AllocTimerId());
}

void duScroll::Resize(const RECT* parent_rect) {
  duPlugin::Resize(parent_rect);
  UpdateRects();
}

void duScroll::UpdateRects() {
  RECT r;
  GetRect(&r);
  rects_ = vexo::guibase::scroll_rects(r.right - r.left, r.bottom - r.top, vert_ != 0, maxpos_, page_, pos_, arrow_,
                                       min_thumb_);
}

float duScroll::TrackLength() {
  RECT r;
  GetRect(&r);
  const int64_t length = vert_ != 0 ? int64_t{r.bottom} - r.top : int64_t{r.right} - r.left;
  return static_cast<float>(std::max<int64_t>(0, length - 2 * int64_t{arrow_}));
}

float duScroll::ThumbLength() {
  if (maxpos_ <= 0) return 0;
  return static_cast<float>(static_cast<double>(std::max(page_, 0)) / maxpos_ * TrackLength());
}

int duScroll::MaxScroll() const { return clamp_to_int(std::max<int64_t>(0, int64_t{maxpos_} - page_)); }

int duScroll::HitTest(int x, int y) const {
  const struct {
    const RECT* rect;
    int part;
  } order[] = {{&rects_.up, DU_SCROLL_UPARROW},
               {&rects_.page_up, DU_SCROLL_PAGEUP},
               {&rects_.page_down, DU_SCROLL_PAGEDOWN},
               {&rects_.thumb, DU_SCROLL_THUMB},
               {&rects_.down, DU_SCROLL_DOWNARROW}};
  for (const auto& entry : order) {
    if (duRect(*entry.rect).PtInRect(x, y)) return entry.part;
  }
  return DU_SCROLL_NONE;
}

RECT duScroll::GetPartRect(int part) const {
  switch (part) {
    case DU_SCROLL_UPARROW:
      return rects_.up;
    case DU_SCROLL_PAGEUP:
      return rects_.page_up;
    case DU_SCROLL_THUMB:
      return rects_.thumb;
    case DU_SCROLL_PAGEDOWN:
      return rects_.page_down;
    case DU_SCROLL_DOWNARROW:
      return rects_.down;
    default:
      return RECT{0, 0, 0, 0};
  }
}

int duScroll::GetPartState(int part) const {
  switch (part) {
    case DU_SCROLL_UPARROW:
      return up_state_;
    case DU_SCROLL_THUMB:
      return thumb_state_;
    case DU_SCROLL_DOWNARROW:
      return down_state_;
    default:
      return 0;
  }
}

int duScroll::MoveFor(int part) {
  const int64_t pos = pos_;
  const int64_t max = MaxScroll();
  // page * k is the first position of the pointer's page: page scrolling stops there, so the
  // thumb halts under the pointer. A tiny thumb makes k huge; the product stays in the range.
  const int64_t pointer_page = std::clamp<int64_t>(int64_t{page_} * page_index_, 0, max);
  switch (part) {
    case DU_SCROLL_UPARROW:
      return clamp_to_int(std::max<int64_t>(0, pos - step_));
    case DU_SCROLL_PAGEUP:
      return clamp_to_int(std::max(pos - page_, pointer_page));
    case DU_SCROLL_PAGEDOWN:
      return clamp_to_int(std::min({max, pointer_page, pos + page_}));
    case DU_SCROLL_DOWNARROW:
      return clamp_to_int(std::min(max, pos + step_));
    default:
      return pos_;
  }
}

void duScroll::TellParent(int code) {
  duPlugin* parent = GetParent();
  if (Plugin_IsValid(parent) == 0) return;
  if (vert_ != 0) {
    parent->OnVScroll(code, pos_);
  } else {
    parent->OnHScroll(code, pos_);
  }
}

void duScroll::ApplyMove(int pos, int code) {
  pos_ = pos;
  UpdateRects();
  TellParent(code);
}

void duScroll::StartRepeat() {
  Plugin_KillTimer(this, timer_id_);
  Plugin_SetTimer(this, timer_id_, kRepeatMs);
}

void duScroll::StopRepeat() { Plugin_KillTimer(this, timer_id_); }

void duScroll::OnMouseMove(int x, int y) {
  RECT r;
  GetRect(&r);
  const int px = x - r.left;
  const int py = y - r.top;
  if (dragging_ != 0) {
    TrackThumb(Along(px, py));
    return;
  }
  if (!duRect(r).PtInRect(x, y)) return;
  if (page_ != 0) {
    const int up_end = vert_ != 0 ? rects_.up.bottom : rects_.up.right;
    const double k = std::trunc((static_cast<double>(Along(px, py)) - up_end) / ThumbLength());
    page_index_ = std::isnan(k) ? 0 : static_cast<int>(std::clamp(k, 0.0, 2147483647.0));
  }
  const int part = HitTest(px, py);
  if (part == hot_part_) return;
  if (hot_part_ == DU_SCROLL_UPARROW) up_state_ = DU_STATE_NORMAL;
  if (hot_part_ == DU_SCROLL_THUMB) thumb_state_ = DU_STATE_NORMAL;
  if (hot_part_ == DU_SCROLL_DOWNARROW) down_state_ = DU_STATE_NORMAL;
  StopRepeat();
  if (part == DU_SCROLL_UPARROW) up_state_ = DU_STATE_OVER;
  if (part == DU_SCROLL_THUMB) thumb_state_ = DU_STATE_OVER;
  if (part == DU_SCROLL_DOWNARROW) down_state_ = DU_STATE_OVER;
  hot_part_ = part;
  Plugin_Redraw(this, 1);
}

void duScroll::TrackThumb(int along) {
  const double range = static_cast<double>(maxpos_) - page_;
  const double free = static_cast<double>(TrackLength()) - ThumbLength();
  int pos = 0;
  // A bar no longer than its arrows has no free track: every pointer position maps to 0.
  if (range > 0 && free > 0) {
    const double start_along = vert_ != 0 ? drag_start_.y : drag_start_.x;
    const double pixel = std::trunc(drag_start_pos_ / range * free) + (along - start_along);
    pos = static_cast<int>(std::trunc(std::clamp(pixel * range / free, 0.0, std::min(range, 2147483647.0))));
  }
  pos_ = pos;
  UpdateRects();
  TellParent(DUSB_THUMBTRACK);
  Plugin_Redraw(this, 1);
}

void duScroll::OnMouseLDown(int x, int y) {
  RECT r;
  GetRect(&r);
  if (page_ >= maxpos_ || dragging_ != 0 || !duRect(r).PtInRect(x, y)) return;
  switch (hot_part_) {
    case DU_SCROLL_UPARROW:
      up_state_ = DU_STATE_PRESS;
      StartRepeat();
      ApplyMove(MoveFor(DU_SCROLL_UPARROW), DUSB_LINEUP);
      break;
    case DU_SCROLL_PAGEUP:
      StartRepeat();
      ApplyMove(MoveFor(DU_SCROLL_PAGEUP), DUSB_PAGEUP);
      break;
    case DU_SCROLL_THUMB:
      thumb_state_ = DU_STATE_PRESS;
      dragging_ = 1;
      drag_start_ = POINT{x - r.left, y - r.top};
      drag_start_pos_ = pos_;
      Plugin_Redraw(this, 1);
      Plugin_SetCapture(this);
      break;
    case DU_SCROLL_PAGEDOWN:
      StartRepeat();
      ApplyMove(MoveFor(DU_SCROLL_PAGEDOWN), DUSB_PAGEDOWN);
      break;
    case DU_SCROLL_DOWNARROW:
      down_state_ = DU_STATE_PRESS;
      StartRepeat();
      ApplyMove(MoveFor(DU_SCROLL_DOWNARROW), DUSB_LINEDOWN);
      break;
    default:
      break;
  }
}

void duScroll::OnMouseLUp(int x, int y) {
  StopRepeat();
  // A drag always ends here, also when the host changed the range meanwhile: the capture must
  // not stay with the bar.
  if (dragging_ != 0) {
    dragging_ = 0;
    thumb_state_ = DU_STATE_NORMAL;
    hot_part_ = DU_SCROLL_NONE;
    Plugin_ReleaseCapture(this);
    Plugin_Redraw(this, 1);
    return;
  }
  RECT r;
  GetRect(&r);
  if (page_ >= maxpos_ || !duRect(r).PtInRect(x, y)) return;
  if (hot_part_ == DU_SCROLL_UPARROW) up_state_ = DU_STATE_OVER;
  if (hot_part_ == DU_SCROLL_THUMB) thumb_state_ = DU_STATE_OVER;
  if (hot_part_ == DU_SCROLL_DOWNARROW) down_state_ = DU_STATE_OVER;
  Plugin_Redraw(this, 1);
}

void duScroll::OnMouseLeave(int, int) {
  StopRepeat();
  if (dragging_ != 0) return;
  up_state_ = down_state_ = thumb_state_ = DU_STATE_NORMAL;
  hot_part_ = DU_SCROLL_NONE;
  Plugin_Redraw(this, 1);
}

void duScroll::OnTimer(UINT id) {
  if (id != timer_id_ || page_ >= maxpos_) return;
  switch (hot_part_) {
    case DU_SCROLL_UPARROW:
      ApplyMove(MoveFor(hot_part_), DUSB_LINEUP);
      break;
    case DU_SCROLL_PAGEUP:
      ApplyMove(MoveFor(hot_part_), DUSB_PAGEUP);
      break;
    case DU_SCROLL_PAGEDOWN:
      ApplyMove(MoveFor(hot_part_), DUSB_PAGEDOWN);
      break;
    case DU_SCROLL_DOWNARROW:
      ApplyMove(MoveFor(hot_part_), DUSB_LINEDOWN);
      break;
    default:
      break;
  }
}

void duScroll::OnMouseWheel(int, int delta, int, int) {
  if (page_ >= maxpos_) return;
  const int64_t notches = std::abs(delta / 120);
  const int64_t pos = pos_;
  const int64_t moved = int64_t{step_} * notches;
  int code;
  int new_pos;
  if (delta > 0) {
    code = DUSB_WHEELUP;
    new_pos = clamp_to_int(std::max<int64_t>(0, pos - moved));
  } else {
    code = DUSB_WHEELDOWN;
    new_pos = clamp_to_int(std::min<int64_t>(MaxScroll(), pos + moved));
  }
  ApplyMove(new_pos, code);
  NotifyUser(vert_ != 0 ? DUM_VSCROLL : DUM_HSCROLL, code, new_pos);
}

void duScroll::DrawObject(HDC dc) {
  DrawOwnStyle(dc);
  const int alpha = GetAlpha();
  const struct {
    const WCHAR* style;
    const RECT* rect;
    int state;
  } parts[] = {{up_style_, &rects_.up, up_state_},
               {down_style_, &rects_.down, down_state_},
               {thumb_style_, &rects_.thumb, thumb_state_}};
  for (const auto& part : parts) {
    if (duRect(*part.rect).IsEmpty()) continue;
    DrawByStyle(this, part.style, dc, part.rect, static_cast<UINT>(part.state), nullptr, alpha);
  }
}

int duScroll::GetMaxPos() { return maxpos_; }

void duScroll::SetMaxPos(int maxpos) {
  if (maxpos < 0) return;
  maxpos_ = maxpos;
  UpdateRects();
}

int duScroll::GetPos() { return pos_; }

void duScroll::SetPos(int pos) {
  if (pos < 0) return;
  pos_ = pos;
  UpdateRects();
}

int duScroll::GetPage() { return page_; }

void duScroll::SetPage(int page) {
  if (page < 0) return;
  page_ = page;
  UpdateRects();
}

int duScroll::GetArrowHeight() { return arrow_; }

void duScroll::SetArrowHeight(int arrow) {
  if (arrow < 0) return;
  arrow_ = arrow;
  UpdateRects();
}

int duScroll::IsVert() { return vert_; }

void duScroll::SetVert(int vert) {
  vert_ = vert;
  UpdateRects();
}

int duScroll::GetStep() { return step_; }

void duScroll::SetStep(int step) {
  if (step >= 0) step_ = step;
}

LPCWSTR duScroll::GetUpStyle() { return up_style_; }
void duScroll::SetUpStyle(LPCWSTR style) { duCopyName(up_style_, DU_NAME_SIZE, style); }
LPCWSTR duScroll::GetDownStyle() { return down_style_; }
void duScroll::SetDownStyle(LPCWSTR style) { duCopyName(down_style_, DU_NAME_SIZE, style); }
LPCWSTR duScroll::GetThumbStyle() { return thumb_style_; }
void duScroll::SetThumbStyle(LPCWSTR style) { duCopyName(thumb_style_, DU_NAME_SIZE, style); }
