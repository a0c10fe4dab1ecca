// The tree control's rows on screen: geometry, painting (row looks, indent lines in the
// colour's alpha with their dash style, expand boxes, connectors, icons, texts) and the mouse.
// Every walk covers the rows in view (and the ancestors of the first one, whose lines cross it).
#include <algorithm>

#include "platform/gdi/graphics.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "ui/guibase/controls/du_tree_ctrl.h"
#include "ui/guibase/controls/offscreen_surface.h"
#include "ui/guibase/core/draw_text_alpha.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

// These numbers go to the host as an argument of the click and hover notifications, so changing
// them changes what its handlers receive.
constexpr int kPartNone = 1;
constexpr int kPartExpand = 3;
constexpr int kPartIcon = 5;
constexpr int kPartText = 7;

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The length of one dash pattern in pen widths (solid: 1).
int pattern_length(int dash) {
  switch (dash) {
    case vexo::kDashDash:
      return 4;
    case vexo::kDashDot:
      return 2;
    case vexo::kDashDashDot:
      return 6;
    case vexo::kDashDashDotDot:
      return 8;
    default:
      return 1;
  }
}

// A vertical line from y1 to y2 cut to the rows painted (-pen .. height + pen), its start moved
// by whole patterns so the dashes keep their places: a line across a long tree costs its part
// in view.
void draw_vertical(vexo::Graphics& graphics, vexo::ARGB colour, int pen, int dash, float x, int64_t y1, int64_t y2,
                   int height) {
  const int64_t period = int64_t{pattern_length(dash)} * std::max(pen, 1);
  const int64_t low = -int64_t{std::max(pen, 1)} - period;
  // The division rounds down, so the start stays at or above `low`, out of view. With pen 1 and
  // dashes the period is 4 and `low` is -5: a start of -103 moves by 98 / 4 = 24 patterns to -7.
  if (y1 < low) y1 += (low - y1) / period * period;
  y2 = std::min<int64_t>(y2, int64_t{height} + std::max(pen, 1));
  if (y2 < y1) return;
  graphics.draw_line(colour, static_cast<float>(pen), dash, x, static_cast<float>(y1), x, static_cast<float>(y2));
}

// The dash style of a linetype keyword; anything unknown (the empty default too) is dash.
int dash_style(const WCHAR* keyword) {
  static const struct {
    const char16_t* name;
    int style;
  } kStyles[] = {{u"solid", vexo::kDashSolid},
                 {u"dash", vexo::kDashDash},
                 {u"dot", vexo::kDashDot},
                 {u"dashdot", vexo::kDashDashDot},
                 {u"dashnotdot", vexo::kDashDashDotDot}};
  // The comparison ignores case; the keyword must not be null.
  for (const auto& s : kStyles) {
    if (_wcsicmp(keyword, s.name) == 0) return s.style;
  }
  return vexo::kDashDash;
}

}  // namespace

duTreeCtrl::RowBoxes duTreeCtrl::BoxesOf(const duTreeItem* item, int top) {
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  int content_width = 0;
  int content_height = 0;
  GetViewSize(&content_width, &content_height);
  // Levels count from 1: a level 1 item starts at startx_, a level 3 item two Delta() steps
  // further right. The sums are done in 64 bits and clamped at the end, so large sizes or scroll
  // offsets cannot overflow an int.
  const int64_t x = int64_t{startx_} + int64_t{Delta()} * (item->level - 1) - offset.x;
  RowBoxes boxes;
  // Centres the box in the row: height 20 and a box of 9 give (20 - 9) / 2 = 5 pixels above it.
  const int64_t expand_top = top + (int64_t{itemheight_} - indentheight_) / 2;
  boxes.expand = {clamp_to_int(x), clamp_to_int(expand_top), clamp_to_int(x + indentwidth_),
                  clamp_to_int(expand_top + indentheight_)};
  const int64_t icon_left = x + indentwidth_ + indenticonspace_;
  const int64_t icon_top = top + (int64_t{itemheight_} - iconheight_) / 2;
  boxes.icon = {clamp_to_int(icon_left), clamp_to_int(icon_top), clamp_to_int(icon_left + iconwidth_),
                clamp_to_int(icon_top + iconheight_)};
  // The icon's width is left free whether or not the item has an icon, so the texts of one level
  // line up. The text box runs on to the scrolled right edge of the content.
  boxes.text = {clamp_to_int(icon_left + iconwidth_ + icontextspace_), top,
                clamp_to_int(int64_t{content_width} - offset.x), clamp_to_int(int64_t{top} + itemheight_)};
  return boxes;
}

duTreeItem* duTreeCtrl::HitTest(POINT point) {
  // Also keeps the division below from meeting a row height of zero.
  if (visible_.empty() || itemheight_ <= 0) return nullptr;
  RECT r;
  GetRect(&r);
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  int content_width = 0;
  int content_height = 0;
  GetViewSize(&content_width, &content_height);
  const int64_t x = int64_t{point.x} - r.left;
  const int64_t y = int64_t{point.y} - r.top;
  if (y < 0 || y >= int64_t{r.bottom} - r.top) return nullptr;
  // The whole width of the content belongs to the row, including the indent left of the boxes.
  if (x < -int64_t{offset.x} || x >= int64_t{content_width} - offset.x) return nullptr;
  // Scrolled down by 47 with rows of 20, y 5 gives 52 / 20 = 2, the third row. Below the last row
  // the result is null.
  const int64_t row = (y + offset.y) / itemheight_;
  return row >= 0 && row < static_cast<int64_t>(visible_.size()) ? visible_[static_cast<size_t>(row)] : nullptr;
}

void duTreeCtrl::SetHover(duTreeItem* item) {
  if (item == hover_) return;
  hover_ = item;
  HideShownToolTip();
  Plugin_Redraw(this, 1);
}

void duTreeCtrl::OnMouseMove(int x, int y) {
  duTreeItem* item = HitTest(POINT{x, y});
  SetHover(item);
  // Hiding the tooltip and asking for a redraw come before this; if the element is gone
  // afterwards, no member may be touched.
  if (!is_live(this)) return;
  hover_part_ = kPartNone;
  if (item == nullptr) {
    HideShownToolTip();
    return;
  }
  RECT r;
  GetRect(&r);
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  const int top = clamp_to_int(static_cast<int64_t>(IndexOf(item)) * itemheight_ - offset.y);
  const RowBoxes boxes = BoxesOf(item, top);
  const int px = x - r.left;
  const int py = y - r.top;
  // The box counts only when the item has children. Where boxes overlap the later test wins: text
  // before icon, icon before expand box.
  if (item->first_child != nullptr && inside(boxes.expand, px, py)) hover_part_ = kPartExpand;
  if (inside(boxes.icon, px, py)) hover_part_ = kPartIcon;
  if (inside(boxes.text, px, py)) hover_part_ = kPartText;
}

void duTreeCtrl::OnMouseLeave(int, int) {
  hover_part_ = kPartNone;
  if (hover_ == nullptr) return;
  hover_ = nullptr;
  Plugin_Redraw(this, 1);
}

// Works on the item and part found by the last OnMouseMove, not on the coordinates of the press.
// Either button toggles an item whose box is hit. A press on empty space clears the selection and
// notifies nobody.
void duTreeCtrl::Press(int code) {
  duTreeItem* item = hover_;
  if (item != nullptr && hover_part_ == kPartExpand) ExpandItem(item, item->expanded != 0 ? 0 : 1);
  // Has to be worked out before selected_ takes the new item, or a changed selection would go
  // unnoticed.
  const bool changed = selected_ != item || hover_part_ == kPartExpand;
  selected_ = item;
  if (item != nullptr) {
    // Sent after the item is toggled and selected, so the handler finds the new state in place.
    NotifyUser(code, reinterpret_cast<intptr_t>(item), hover_part_);
    // The host may have deleted the tree or the item in its handler.
    if (!is_live(this)) return;
  }
  if (changed || item != nullptr) Plugin_Redraw(this, 1);
}

void duTreeCtrl::OnMouseLDown(int, int) { Press(DUM_TREEITEMCLICK); }
void duTreeCtrl::OnMouseRDown(int, int) { Press(DUM_TREEITEMRBTNCLICK); }

// A double click toggles an item with children wherever on its row the pointer is, and it sends 0
// in place of the part.
void duTreeCtrl::OnMouseDbClick(int, int) {
  duTreeItem* item = hover_;
  selected_ = item;
  if (item != nullptr && item->first_child != nullptr) ExpandItem(item, item->expanded != 0 ? 0 : 1);
  if (item != nullptr) {
    NotifyUser(DUM_TREEITEMDBCLICK, reinterpret_cast<intptr_t>(item), 0);
    if (!is_live(this)) return;
  }
  Plugin_Redraw(this, 1);
}

void duTreeCtrl::OnMouseHover(int, int) {
  duTreeItem* item = hover_;
  if (item == nullptr) return;
  NotifyUser(DUM_TREEITEMHOVER, reinterpret_cast<intptr_t>(item), hover_part_);
  // The handler may have deleted the tree or just this item. The tree is tested first, since
  // looking up the item reads the tree; only then may the item's text be used.
  if (!is_live(this) || Live(item) == nullptr) return;
  if (btooltip_ == 0 || tooltip_shown_ != 0) return;
  if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) manager->ShowToolTip(item->text.c_str());
  tooltip_shown_ = 1;
}

void duTreeCtrl::DrawObject(HDC dc) {
  RECT r;
  GetRect(&r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  OffscreenSurface surface(width, height);
  if (!surface.ok()) return;
  // The surface starts as a copy of what is already there, so that translucent looks, lines and
  // texts blend with the real background.
  surface.CopyFrom(dc, 0, 0);
  DrawOwnStyle(surface.dc());
  if (!visible_.empty() && itemheight_ > 0) {
    POINT offset{0, 0};
    GetScrollOffset(&offset);
    // Scrolled by 47 with rows of 20, the first row is 2 and its top is 40 - 47 = -7, so a row cut
    // by the upper edge is still painted.
    const size_t first = static_cast<size_t>(std::max<int64_t>(offset.y, 0) / itemheight_);
    const int first_top = clamp_to_int(static_cast<int64_t>(first) * itemheight_ - offset.y);
    RECT view;
    GetViewRect(&view);
    DrawRows(surface.dc(), first, first_top, view.right, height);
  }
  surface.BlendOnto(dc, 0, 0, 0, width);
}

// Paints in three passes, row looks, then lines, then items, so that no row's background covers a
// line and the boxes, icons and texts end up on top.
void duTreeCtrl::DrawRows(HDC dc, size_t first, int first_top, int right, int height) {
  POINT offset{0, 0};
  GetScrollOffset(&offset);
  size_t last = first;
  // Counts a row as long as its top is above the lower edge, which includes one that is cut off
  // there.
  for (int64_t top = first_top; last < visible_.size() && top < height; top += itemheight_) ++last;
  if (auto* look = static_cast<duStyleGroup*>(GetResObj(itemstyle_, DU_RES_STYLEGROUP))) {
    int64_t top = first_top;
    for (size_t k = first; k < last; ++k, top += itemheight_) {
      duTreeItem* item = visible_[k];
      // Selection wins over hover when one item has both.
      const UINT state = item == selected_ ? DU_STATE_PRESS : item == hover_ ? DU_STATE_OVER : DU_STATE_NORMAL;
      const RECT row{-offset.x, clamp_to_int(top), right, clamp_to_int(top + itemheight_)};
      look->Draw(dc, &row, state, nullptr, GetAlpha());
    }
  }
  if (showline_ != 0) DrawLines(dc, first, last, first_top, height);
  int64_t top = first_top;
  for (size_t k = first; k < last; ++k, top += itemheight_) DrawItem(dc, visible_[k], clamp_to_int(top));
}

void duTreeCtrl::DrawLines(HDC dc, size_t first, size_t last, int first_top, int height) {
  // visible_[first] is read further down, and scrolling can leave `first` past the end.
  if (first >= visible_.size()) return;
  vexo::Graphics graphics(dc);
  // color_ holds red in its low byte, while ARGB wants it at bit 16, so red and blue change
  // places: 0x0000FF at full alpha becomes 0xFFFF0000.
  const vexo::ARGB colour = static_cast<vexo::ARGB>(GetAlpha() & 0xFF) << 24 | (color_ & 0xFF) << 16 |
                            (color_ & 0xFF00) | (color_ >> 16 & 0xFF);
  const int dash = dash_style(linetype_);
  // Also used for rows above the first one, so the difference is taken with signs: with `first` 5,
  // row 3 lies two row heights above first_top. Unsigned indices would wrap around.
  const auto row_top = [&](size_t k) {
    return clamp_to_int(int64_t{first_top} + (static_cast<int64_t>(k) - static_cast<int64_t>(first)) * itemheight_);
  };
  // The line of the top level: below the first top-level box to the last top-level item.
  {
    duTreeItem* last_top = root_->last_child;
    const RowBoxes head = BoxesOf(visible_[0], row_top(0));
    const RowBoxes tail = BoxesOf(last_top, row_top(IndexOf(last_top)));
    const float x = static_cast<float>(head.expand.left + indentwidth_ / 2);
    // Stops just above the last item's expand box, or without one goes down to the middle, where
    // that item's connector starts.
    const int end = last_top->first_child != nullptr ? tail.expand.top - 1 : tail.expand.top + indentheight_ / 2;
    draw_vertical(graphics, colour, linewidth_, dash, x, head.expand.bottom + 1, end, height);
  }
  // The line of each open parent: those in view, and the ancestors of the first row, whose
  // lines cross the view from above.
  std::vector<duTreeItem*> parents;
  // Ancestors come before the first row in the order, so the loop over the rows in view cannot add
  // them again. A line painted twice would look darker in a translucent colour. An open parent
  // above the view that is no ancestor has its whole subtree above too.
  for (duTreeItem* up = visible_[first]->parent; up != nullptr && up != root_.get(); up = up->parent) {
    parents.push_back(up);
  }
  for (size_t k = first; k < last; ++k) {
    if (visible_[k]->first_child != nullptr && visible_[k]->expanded != 0) parents.push_back(visible_[k]);
  }
  for (duTreeItem* parent : parents) {
    const RowBoxes child = BoxesOf(parent->first_child, row_top(IndexOf(parent->first_child)));
    const RowBoxes last_child = BoxesOf(parent->last_child, row_top(IndexOf(parent->last_child)));
    const float x = static_cast<float>(child.expand.left + indentwidth_ / 2);
    // Begins just under the parent's box: with rows of 20 and boxes of 9 the parent's box spans 5
    // to 14, the child's box starts at 25, and the line at 25 - 10 + 1 = 16. It ends at the middle
    // of the last child's box.
    draw_vertical(graphics, colour, linewidth_, dash, x, int64_t{child.expand.top} - itemheight_ / 2 + 1,
                  int64_t{last_child.expand.top} + indentheight_ / 2 - 1, height);
  }
}

void duTreeCtrl::DrawItem(HDC dc, duTreeItem* item, int top) {
  const RowBoxes boxes = BoxesOf(item, top);
  const int alpha = GetAlpha();
  if (item->first_child != nullptr) {
    if (auto* indent = static_cast<duStyleGroup*>(GetResObj(indentstyle_, DU_RES_STYLEGROUP))) {
      // Expanded items use the style's normal look, collapsed ones its checked look.
      indent->Draw(dc, &boxes.expand, item->expanded != 0 ? DU_STATE_NORMAL : DU_STATE_CHECKED, nullptr, alpha);
    }
  }
  auto* icon = static_cast<duImage*>(GetResObj(item->icon.c_str(), DU_RES_IMAGE));
  if (showline_ != 0) {
    vexo::Graphics graphics(dc);
    const vexo::ARGB colour = static_cast<vexo::ARGB>(alpha & 0xFF) << 24 | (color_ & 0xFF) << 16 |
                              (color_ & 0xFF00) | (color_ >> 16 & 0xFF);
    const float y = static_cast<float>(boxes.expand.top + indentheight_ / 2);
    // With children the connector starts two pixels right of the box. Without, it starts in the
    // middle of the empty box column and so meets the vertical line there.
    const float from = static_cast<float>(item->first_child != nullptr ? boxes.expand.right + 2
                                                                       : boxes.expand.left + indentwidth_ / 2);
    // Without an icon the connector runs on through the free icon space to one pixel before the
    // text.
    const float to = static_cast<float>(icon != nullptr ? boxes.icon.left - 1 : boxes.icon.right + icontextspace_ - 1);
    graphics.draw_line(colour, static_cast<float>(linewidth_), dash_style(linetype_), from, y, to, y);
  }
  if (icon != nullptr) DrawImageNormal(dc, boxes.icon.left, boxes.icon.top, iconwidth_, iconheight_, icon, 0, 0, alpha);
  if (!item->text.empty()) {
    DrawTextAlpha(dc, static_cast<duFont*>(GetResObj(font_, DU_RES_FONT)), text_color_, item->text.c_str(),
                  static_cast<int>(std::min<size_t>(item->text.size(), 0x7FFFFFFF)), &boxes.text, 0x4 | 0x20, alpha);
  }
}
