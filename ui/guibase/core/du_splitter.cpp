#include "ui/guibase/core/du_splitter.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/draw.h"
#include "platform/user/user.h"
#include "shared/skin_events.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::clamp_to_int;
using vexo::guibase::is_live;

namespace {

duPlugin* create_splitter() { return new duSplitter; }

const vexo::guibase::PluginClassRegistrar kSplitter({"splitter", create_splitter, nullptr, nullptr});

// Anchor rules along an axis (du_geometry.h): fixed size, percentage of the parent, stretch.
constexpr int kAnchorPercent = 1;
constexpr int kAnchorStretch = 2;
constexpr int kAnchorFixed = 0;

RECT rect_of(duPlugin* plugin) {
  RECT r;
  plugin->GetRect(&r);
  return r;
}

// The element's edges, position attribute, anchor, size and far margin along the split axis.
int64_t start_of(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
int64_t end_of(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }
int position_of(duPlugin* p, bool vertical) { return vertical ? p->GetTop() : p->GetLeft(); }
int anchor_of(duPlugin* p, bool vertical) { return vertical ? p->GetVertAnchor() : p->GetHorzAnchor(); }

void set_position(duPlugin* p, bool vertical, int64_t value) {
  if (vertical) {
    p->SetTop(clamp_to_int(value));
  } else {
    p->SetLeft(clamp_to_int(value));
  }
}

void set_size(duPlugin* p, bool vertical, int64_t value) {
  if (vertical) {
    p->SetHeight(clamp_to_int(value));
  } else {
    p->SetWidth(clamp_to_int(value));
  }
}

void set_margin(duPlugin* p, bool vertical, int64_t value) {
  if (vertical) {
    p->SetBottom(clamp_to_int(value));
  } else {
    p->SetRight(clamp_to_int(value));
  }
}

// The rounded percentage of the parent's extent that gives `extent` pixels.
int64_t percent_of(int64_t extent, int64_t parent_extent) {
  if (parent_extent <= 0) return 0;
  return std::llround(static_cast<double>(extent) * 100.0 / static_cast<double>(parent_extent));
}

// A pane's new extent written by its anchor rule: the size (0), the percentage (1) or the far
// margin that puts its far edge at `far_edge` (2).
void set_extent(duPlugin* pane, bool vertical, int64_t extent, int64_t far_edge, const RECT& parent) {
  const int64_t parent_extent = end_of(parent, vertical) - start_of(parent, vertical);
  switch (anchor_of(pane, vertical)) {
    case kAnchorFixed:
      set_size(pane, vertical, extent);
      break;
    case kAnchorPercent:
      set_size(pane, vertical, percent_of(extent, parent_extent));
      break;
    case kAnchorStretch:
      set_margin(pane, vertical, end_of(parent, vertical) - far_edge);
      break;
    default:
      break;
  }
}

// The second pane starts at the bar's end edge (a position measured from the parent's far edge
// stays in that form) and keeps its old end edge.
void follow_bar(duPlugin* second, bool vertical, const RECT& bar, const RECT& parent, bool fixed_only) {
  const RECT old = rect_of(second);
  const int64_t parent_extent = end_of(parent, vertical) - start_of(parent, vertical);
  const int64_t start = std::max<int64_t>(0, end_of(bar, vertical) - start_of(parent, vertical));
  if (position_of(second, vertical) < 0) {
    set_position(second, vertical, std::min<int64_t>(0, start - parent_extent));
  } else {
    set_position(second, vertical, start);
  }
  const int anchor = anchor_of(second, vertical);
  if (fixed_only && anchor != kAnchorFixed && anchor != kAnchorPercent) return;
  set_extent(second, vertical, end_of(old, vertical) - end_of(bar, vertical), end_of(old, vertical), parent);
}

}  // namespace

void duSplitter::Destroy() { delete this; }

LPCWSTR duSplitter::GetType() { return u"duSplitter"; }

void duSplitter::OnCreate() {
  AddProperty(u"firstpluginname", DU_PROPERTY_STRING, first_name_);
  AddProperty(u"secondpluginname", DU_PROPERTY_STRING, second_name_);
  AddProperty(u"firstminpixel", DU_PROPERTY_LONG, &first_min_);
  AddProperty(u"secondminpixel", DU_PROPERTY_LONG, &second_min_);
  AddProperty(u"vert", DU_PROPERTY_BOOL, &vert_);
}

void duSplitter::OnInit() {}

void duSplitter::DrawObject(HDC dc) { DrawOwnStyle(dc); }

duSplitter::Panes duSplitter::FindPanes() {
  duPlugin* first = first_name_[0] != 0 ? GetPluginByName(first_name_) : nullptr;
  duPlugin* second = second_name_[0] != 0 ? GetPluginByName(second_name_) : nullptr;
  if (!is_live(first) || !is_live(second)) return Panes{nullptr, nullptr};
  return Panes{first, second};
}

void duSplitter::Resize(const RECT* parent_rect) {
  const Panes panes = FindPanes();
  duPlugin* parent = GetParent();
  const bool vertical = vert_ != 0;
  if (panes.first != nullptr && is_live(parent)) {
    const RECT p = rect_of(parent);
    set_position(this, vertical, end_of(rect_of(panes.first), vertical) - start_of(p, vertical));
    duPlugin::Resize(parent_rect);
    follow_bar(panes.second, vertical, rect_of(this), p, true);
    panes.second->Resize(nullptr);
  }
  duPlugin::Resize(parent_rect);
}

int duSplitter::MoveHorz(int delta) { return Move(delta, false); }
int duSplitter::MoveVert(int delta) { return Move(delta, true); }

int duSplitter::Move(int delta, bool vertical) {
  const Panes panes = FindPanes();
  duPlugin* parent = GetParent();
  if (panes.first == nullptr || !is_live(parent)) return 0;
  const RECT p = rect_of(parent);
  const RECT first = rect_of(panes.first);
  const int64_t first_extent = end_of(first, vertical) - start_of(first, vertical) - delta;
  set_extent(panes.first, vertical, first_extent, start_of(first, vertical) + first_extent, p);
  Plugin_Resize(panes.first, nullptr);

  const RECT me = rect_of(this);
  if (anchor_of(this, vertical) != kAnchorFixed) {
    if (vertical) {
      SetVertAnchor(kAnchorFixed);
    } else {
      SetHorzAnchor(kAnchorFixed);
    }
    set_size(this, vertical, end_of(me, vertical) - start_of(me, vertical));
  }
  set_position(this, vertical, end_of(rect_of(panes.first), vertical) - start_of(p, vertical));
  duPlugin::Resize(nullptr);

  follow_bar(panes.second, vertical, rect_of(this), p, false);
  Plugin_Resize(panes.second, nullptr);
  return static_cast<int>(
      NotifyUser(DUM_SPLITTERMOVED, reinterpret_cast<intptr_t>(panes.first), reinterpret_cast<intptr_t>(panes.second)));
}

void duSplitter::OnMouseLDown(int x, int y) {
  if (!duRect(rect_of(this)).PtInRect(x, y) || FindPanes().first == nullptr) return;
  press_ = POINT{x, y};
  ghost_ = RECT{0, 0, 0, 0};
  dragging_ = 1;
  SetState(DU_STATE_PRESS);
  Plugin_SetCapture(this);
  Plugin_Redraw(this, 1);
}

void duSplitter::OnMouseMove(int x, int y) {
  if (GetState() == static_cast<int>(DU_STATE_NORMAL)) {
    SetState(DU_STATE_OVER);
    Plugin_Redraw(this, 1);
  }
  if (dragging_ == 0) return;
  const Panes panes = FindPanes();
  if (panes.first == nullptr) return;
  const bool vertical = vert_ != 0;
  const RECT me = rect_of(this);
  int64_t shift = vertical ? int64_t{y} - press_.y : int64_t{x} - press_.x;
  shift = std::max(shift, start_of(rect_of(panes.first), vertical) + first_min_ - start_of(me, vertical));
  shift = std::min(shift, end_of(rect_of(panes.second), vertical) - second_min_ - end_of(me, vertical));
  duRect ghost(me);
  ghost.Offset(vertical ? 0 : clamp_to_int(shift), vertical ? clamp_to_int(shift) : 0);
  if (ghost.left == ghost_.left && ghost.top == ghost_.top && ghost.right == ghost_.right &&
      ghost.bottom == ghost_.bottom) {
    return;
  }
  // Inverting twice restores the screen: the old ghost goes, the new one shows.
  if (!duRect(ghost_).IsEmpty()) InvertGhost(ghost_);
  InvertGhost(ghost);
  ghost_ = ghost;
}

void duSplitter::OnMouseLUp(int x, int y) {
  if (dragging_ != 0) {
    dragging_ = 0;
    Plugin_ReleaseCapture(this);
    const Panes panes = FindPanes();
    if (panes.first != nullptr) {
      const bool vertical = vert_ != 0;
      const RECT me = rect_of(this);
      const int64_t press = vertical ? press_.y : press_.x;
      int64_t p = vertical ? y : x;
      p = std::max(p, press + first_min_ + (start_of(rect_of(panes.first), vertical) - start_of(me, vertical)));
      if (p > press) {
        p = std::min(p, press + (end_of(rect_of(panes.second), vertical) - second_min_ - end_of(me, vertical)));
      }
      const int delta = clamp_to_int(press - p);
      if (vertical) {
        MoveVert(delta);
      } else {
        MoveHorz(delta);
      }
      if (!is_live(this)) return;
    }
  }
  ghost_ = RECT{0, 0, 0, 0};
  SetState(DU_STATE_NORMAL);
  InvalidateRect(duPlugin::GetHwnd(), nullptr, TRUE);
}

void duSplitter::OnMouseLeave(int, int) {
  SetState(DU_STATE_NORMAL);
  // While dragging the ghost lies inverted on the screen; a repaint under it would leave the
  // next inversion in the wrong place, so the release repaints instead.
  if (dragging_ == 0) Plugin_Redraw(this, 1);
}

void duSplitter::InvertGhost(const RECT& ghost) {
  static constexpr WORD kCheckerboard[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kCheckerboard);
  if (pattern == nullptr) return;
  HBRUSH brush = CreatePatternBrush(pattern);
  HDC screen = GetDC(nullptr);
  if (brush != nullptr && screen != nullptr) {
    POINT origin{0, 0};
    ClientToScreen(duPlugin::GetHwnd(), &origin);
    HGDIOBJ old = SelectObject(screen, brush);
    PatBlt(screen, origin.x + ghost.left, origin.y + ghost.top, ghost.right - ghost.left, ghost.bottom - ghost.top,
           PATINVERT);
    SelectObject(screen, old);
  }
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (brush != nullptr) DeleteObject(brush);
  DeleteObject(pattern);
}

int duSplitter::GetFirstMinPixel() { return first_min_; }
void duSplitter::SetFirstMinPixel(int pixels) { first_min_ = pixels; }
int duSplitter::GetSecondMinPixel() { return second_min_; }
void duSplitter::SetSecondMinPixel(int pixels) { second_min_ = pixels; }
