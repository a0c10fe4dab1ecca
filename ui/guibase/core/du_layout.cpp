#include "ui/guibase/core/du_layout.h"

#include <algorithm>
#include <vector>

#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using vexo::guibase::clamp_to_int;

namespace {

duPlugin* create_layout() { return new duLayout; }

const vexo::guibase::PluginClassRegistrar kLayout({"layout", create_layout, nullptr, nullptr});

std::vector<duPlugin*> visible_children(duPlugin* parent) {
  std::vector<duPlugin*> out;
  for (duPlugin* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->IsVisible() != 0) out.push_back(child);
  }
  return out;
}

RECT rect_of(duPlugin* plugin) {
  RECT r;
  plugin->GetRect(&r);
  return r;
}

// The near and far edge of a rectangle along the axis, and its position attribute.
LONG near_edge(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
LONG far_edge(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }

void set_position(duPlugin* child, bool vertical, int64_t position) {
  if (vertical) {
    child->SetTop(clamp_to_int(position));
    child->SetVertAnchor(0);
  } else {
    child->SetLeft(clamp_to_int(position));
    child->SetHorzAnchor(0);
  }
}

}  // namespace

void duLayout::Destroy() { delete this; }

LPCWSTR duLayout::GetType() { return u"duLayout"; }

void duLayout::OnCreate() {
  AddProperty(u"type", DU_PROPERTY_LONG, &type_);
  AddProperty(u"startx", DU_PROPERTY_LONG, &start_x_);
  AddProperty(u"starty", DU_PROPERTY_LONG, &start_y_);
  AddProperty(u"xspace", DU_PROPERTY_LONG, &x_space_);
  AddProperty(u"yspace", DU_PROPERTY_LONG, &y_space_);
  AddProperty(u"alwayshot", DU_PROPERTY_BOOL, &always_hot_);
}

void duLayout::OnInit() {
  Relayout();
  if (always_hot_ != 0) Plugin_HookWindowMessage(this);
}

void duLayout::DrawObject(HDC dc) { DrawOwnStyle(dc); }

void duLayout::Resize(const RECT* parent_rect) {
  PlaceSelf(parent_rect);
  if (type_ >= DU_LAYOUT_LEFTTORIGHT && type_ <= DU_LAYOUT_FLOW) {
    Relayout();
    return;
  }
  for (duPlugin* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) child->Resize(nullptr);
}

void duLayout::Relayout() {
  const RECT area = rect_of(this);
  switch (type_) {
    case DU_LAYOUT_LEFTTORIGHT:
      PlaceInRow(area, false);
      break;
    case DU_LAYOUT_RIGHTTOLEFT:
      PlaceBackwards(area, false);
      break;
    case DU_LAYOUT_TOPTOBOTTOM:
      PlaceInRow(area, true);
      break;
    case DU_LAYOUT_BOTTOMTOTOP:
      PlaceBackwards(area, true);
      break;
    case DU_LAYOUT_EQUALWIDTH:
      PlaceEqually(area, false);
      break;
    case DU_LAYOUT_EQUALHEIGHT:
      PlaceEqually(area, true);
      break;
    case DU_LAYOUT_FLOW:
      PlaceFlow(area);
      break;
    default:
      break;
  }
}

void duLayout::PlaceInRow(const RECT& area, bool vertical) {
  const int start = vertical ? start_y_ : start_x_;
  const int space = vertical ? y_space_ : x_space_;
  duPlugin* previous = nullptr;
  for (duPlugin* child : visible_children(this)) {
    const int64_t position = previous == nullptr
                                 ? start
                                 : int64_t{far_edge(rect_of(previous), vertical)} - near_edge(area, vertical) + space;
    set_position(child, vertical, position);
    child->Resize(&area);
    previous = child;
  }
}

void duLayout::PlaceBackwards(const RECT& area, bool vertical) {
  const int start = vertical ? start_y_ : start_x_;
  const int space = vertical ? y_space_ : x_space_;
  const std::vector<duPlugin*> children = visible_children(this);
  duPlugin* following = nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    duPlugin* child = *it;
    const int64_t size = vertical ? child->GetHeight() : child->GetWidth();
    // The last child's far edge lies `start` pixels inside the layout's far edge (a negative
    // position is measured from there); the others follow it with the gap.
    const int64_t position = following == nullptr
                                 ? -size - start
                                 : int64_t{vertical ? following->GetTop() : following->GetLeft()} - space - size;
    set_position(child, vertical, position);
    child->Resize(&area);
    following = child;
  }
}

void duLayout::PlaceEqually(const RECT& area, bool vertical) {
  const std::vector<duPlugin*> children = visible_children(this);
  const int64_t n = static_cast<int64_t>(children.size());
  if (n == 0) return;
  const int start = vertical ? start_y_ : start_x_;
  const int space = vertical ? y_space_ : x_space_;
  const int64_t avail = int64_t{far_edge(area, vertical)} - near_edge(area, vertical) - (n - 1) * space - start;
  const int64_t each = avail / n;
  int64_t rest = avail % n;
  duPlugin* previous = nullptr;
  for (duPlugin* child : children) {
    const int64_t position = previous == nullptr
                                 ? start
                                 : int64_t{far_edge(rect_of(previous), vertical)} - near_edge(area, vertical) + space;
    set_position(child, vertical, position);
    const int size = clamp_to_int(rest > 0 ? each + 1 : each);
    if (vertical) {
      child->SetHeight(size);
    } else {
      child->SetWidth(size);
    }
    child->Resize(&area);
    if (rest > 0) --rest;
    previous = child;
  }
}

void duLayout::PlaceFlow(const RECT& area) {
  int64_t row_bottom = int64_t{area.top} + start_y_;
  duPlugin* previous = nullptr;
  for (duPlugin* child : visible_children(this)) {
    if (previous != nullptr) {
      const RECT p = rect_of(previous);
      child->SetTop(clamp_to_int(int64_t{p.top} - area.top));
      child->SetLeft(clamp_to_int(int64_t{p.right} - area.left + x_space_));
    } else {
      child->SetTop(start_y_);
      child->SetLeft(start_x_);
    }
    child->Resize(&area);
    if (rect_of(child).right > area.right) {
      // Wraps to a new row under everything placed so far.
      child->SetHorzAnchor(0);
      child->SetVertAnchor(0);
      child->SetTop(clamp_to_int(previous == nullptr ? row_bottom - area.top : row_bottom + y_space_ - area.top));
      child->SetLeft(start_x_);
      child->Resize(&area);
    }
    row_bottom = std::max<int64_t>(row_bottom, rect_of(child).bottom);
    previous = child;
  }
}

void duLayout::OnChildShow(duPlugin* child, int) {
  if (vexo::guibase::is_live(child) && child->GetParent() == this) Relayout();
}

void duLayout::OnChildSize(duPlugin* child) {
  if (!vexo::guibase::is_live(child) || child->GetParent() != this) return;
  Relayout();
  Plugin_Redraw(this, 1);
}

LRESULT duLayout::OnWindowMessage(HWND, UINT msg, WPARAM, LPARAM l) {
  if (always_hot_ == 0 || msg != WM_MOUSEMOVE || !vexo::guibase::visible_with_ancestors(this)) return 0;
  const duPoint point(l);
  const bool inside = duRect(rect_of(this)).PtInRect(point.x, point.y);
  const int state = GetState();
  if (state == static_cast<int>(DU_STATE_NORMAL) && inside) {
    SetState(DU_STATE_OVER);
    Plugin_Redraw(this, 1);
  } else if (state == static_cast<int>(DU_STATE_OVER) && !inside) {
    SetState(DU_STATE_NORMAL);
    Plugin_Redraw(this, 1);
  }
  return 0;
}

int duLayout::GetLayoutType() { return type_; }
void duLayout::SetLayoutType(int type) { type_ = type; }
int duLayout::GetStartX() { return start_x_; }
void duLayout::SetStartX(int x) { start_x_ = x; }
int duLayout::GetStartY() { return start_y_; }
void duLayout::SetStartY(int y) { start_y_ = y; }
int duLayout::GetXSpace() { return x_space_; }
void duLayout::SetXSpace(int space) { x_space_ = space; }
int duLayout::GetYSpace() { return y_space_; }
void duLayout::SetYSpace(int space) { y_space_ = space; }
int duLayout::IsAlwaysHot() { return always_hot_; }

void duLayout::SetAlwaysHot(int always_hot) {
  if (always_hot == always_hot_) return;
  always_hot_ = always_hot;
  if (always_hot != 0) {
    Plugin_HookWindowMessage(this);
  } else {
    Plugin_UnHookWindowMessage(this);
  }
}
