// The tree control's items and their operations, the visible order and the widths; painting
// and input are in tree_ctrl_view.cpp.
#include "ui/guibase/controls/du_tree_ctrl.h"

#include <algorithm>

#include "platform/gdi/font.h"
#include "ui/guibase/controls/tree_links.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_font.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/internal/scroll_fitting.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_tree_ctrl() { return new duTreeCtrl; }

const PluginClassRegistrar kTreeCtrl({"treectrl", create_tree_ctrl, nullptr, nullptr});


}  // namespace

duTreeCtrl::duTreeCtrl() : root_(std::make_unique<duTreeItem>()) {
  root_->text = u"ROOT";
  items_.insert(root_.get());
}

duTreeCtrl::~duTreeCtrl() {
  while (root_->first_child != nullptr) {
    duTreeItem* child = root_->first_child;
    unlink(child);
    FreeSubtree(child);
  }
}

void duTreeCtrl::Destroy() { delete this; }

LPCWSTR duTreeCtrl::GetType() { return u"duTreeCtrl"; }

void duTreeCtrl::OnCreate() {
  AddProperty(u"itemstyle", DU_PROPERTY_STYLEGROUP, itemstyle_);
  AddProperty(u"font", DU_PROPERTY_FONT, font_);
  AddProperty(u"indentstyle", DU_PROPERTY_STYLEGROUP, indentstyle_);
  AddProperty(u"itemheight", DU_PROPERTY_LONG, &itemheight_);
  AddProperty(u"indentwidth", DU_PROPERTY_LONG, &indentwidth_);
  AddProperty(u"indentheight", DU_PROPERTY_LONG, &indentheight_);
  AddProperty(u"iconwidth", DU_PROPERTY_LONG, &iconwidth_);
  AddProperty(u"iconheight", DU_PROPERTY_LONG, &iconheight_);
  AddProperty(u"indenticonspace", DU_PROPERTY_LONG, &indenticonspace_);
  AddProperty(u"icontextspace", DU_PROPERTY_LONG, &icontextspace_);
  AddProperty(u"btooltip", DU_PROPERTY_BOOL, &btooltip_);
  AddProperty(u"color", DU_PROPERTY_COLOR, &color_);
  AddProperty(u"linewidth", DU_PROPERTY_LONG, &linewidth_);
  AddProperty(u"linetype", DU_PROPERTY_STRING, linetype_);
  AddProperty(u"showline", DU_PROPERTY_BOOL, &showline_);
  AddProperty(u"startx", DU_PROPERTY_LONG, &startx_);
  duScrollView::OnCreate();
}

duTreeItem* duTreeCtrl::Live(duTreeItem* item) const {
  return item != nullptr && items_.count(item) != 0 ? item : nullptr;
}

duTreeItem* duTreeCtrl::ParentOf(duTreeItem* item) const {
  if (item == nullptr || is_handle(item, TVI_ROOT)) return root_.get();
  return Live(item);
}

bool duTreeCtrl::Visible(const duTreeItem* item) const { return item->in_view; }

size_t duTreeCtrl::IndexOf(duTreeItem* item) {
  if (item->view_index < indexed_ && visible_[item->view_index] == item) return item->view_index;
  while (indexed_ < visible_.size()) {
    visible_[indexed_]->view_index = indexed_;
    if (visible_[indexed_++] == item) return indexed_ - 1;
  }
  return visible_.size();
}

std::vector<duTreeItem*> duTreeCtrl::VisibleDescendants(duTreeItem* item) const {
  std::vector<duTreeItem*> out;
  for (duTreeItem* at = item->first_child; at != nullptr; at = next_in(at, item, at->expanded != 0)) {
    out.push_back(at);
  }
  return out;
}

void duTreeCtrl::EnterView(size_t at, const std::vector<duTreeItem*>& items) {
  visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
  if (at < visible_.size() - items.size()) indexed_ = std::min(indexed_, at);
  for (size_t i = 0; i < items.size(); ++i) {
    duTreeItem* item = items[i];
    item->in_view = true;
    item->view_index = at + i;
    item->view_width = ItemWidth(item);
    widths_.insert(item->view_width);
  }
  if (indexed_ == at) indexed_ = at + items.size();
}

void duTreeCtrl::LeaveView(size_t at, size_t count) {
  for (size_t i = at; i < at + count; ++i) {
    duTreeItem* item = visible_[i];
    item->in_view = false;
    widths_.erase(widths_.find(item->view_width));
  }
  visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(at),
                 visible_.begin() + static_cast<std::ptrdiff_t>(at + count));
  indexed_ = std::min(indexed_, at);
}

int duTreeCtrl::Delta() const {
  return clamp_to_int(int64_t{indentwidth_} + (int64_t{iconwidth_} - indentwidth_) / 2 + indenticonspace_);
}

int duTreeCtrl::TextLeft(int level) const {
  return clamp_to_int(int64_t{startx_} + int64_t{Delta()} * (level - 1) + indentwidth_ + indenticonspace_ +
                      iconwidth_ + icontextspace_);
}

int duTreeCtrl::MeasureText(const std::u16string& text) {
  if (text.empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return 0;
  auto* font = static_cast<duFont*>(GetResObj(font_, DU_RES_FONT));
  HFONT handle = font != nullptr ? font->GetHFont() : nullptr;
  HGDIOBJ old = SelectObject(dc, handle != nullptr ? static_cast<HGDIOBJ>(handle) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(std::min<size_t>(text.size(), 0x7FFFFFFF)), &r,
            DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteDC(dc);
  return r.right - r.left;
}

int duTreeCtrl::ItemWidth(duTreeItem* item) {
  if (item->text_width == 0) item->text_width = MeasureText(item->text);
  return clamp_to_int(int64_t{TextLeft(item->level)} + item->text_width);
}

void duTreeCtrl::Remeasure() {
  widths_.clear();
  for (duTreeItem* item : visible_) {
    item->view_width = ItemWidth(item);
    widths_.insert(item->view_width);
  }
}

void duTreeCtrl::GetViewSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return;
  *height = clamp_to_int(static_cast<int64_t>(visible_.size()) * itemheight_);
  if (visible_.empty()) {
    *width = 0;
    return;
  }
  // Items narrower than the control count as the control's width less the vertical bar.
  RECT r;
  GetRect(&r);
  duPlugin* bar = GetPluginByName(GetVertScrollBar());
  const int64_t bar_width = bar != nullptr ? bar->GetWidth() : 0;
  const int64_t control = int64_t{r.right} - r.left;
  int64_t widest_item = *widths_.rbegin();
  if (widest_item < control) widest_item = control - bar_width;
  *width = clamp_to_int(std::max<int64_t>(widest_item, control - bar_width));
}

void duTreeCtrl::FreeSubtree(duTreeItem* item) {
  // Children first, without recursion: each item is freed once its children are gone.
  duTreeItem* at = item;
  while (at != nullptr) {
    if (at->first_child != nullptr) {
      at = at->first_child;
      continue;
    }
    duTreeItem* parent = at == item ? nullptr : at->parent;
    if (parent != nullptr) parent->first_child = at->next_sibling;
    if (hover_ == at) hover_ = nullptr;
    if (selected_ == at) selected_ = nullptr;
    items_.erase(at);
    --count_;
    delete at;
    at = parent;
  }
}

duTreeItem* duTreeCtrl::GetRootItem() { return root_.get(); }

duTreeItem* duTreeCtrl::InsertItem(LPCWSTR text, LPCWSTR icon, duTreeItem* parent_handle, duTreeItem* position) {
  duTreeItem* parent = ParentOf(parent_handle);
  if (parent == nullptr || (parent != root_.get() && root_->first_child == nullptr)) return nullptr;
  duTreeItem* after = parent->last_child;
  if (is_handle(position, TVI_FIRST) || parent->first_child == nullptr) {
    after = nullptr;
  } else if (!is_handle(position, TVI_LAST) && Live(position) != nullptr && position->parent == parent) {
    after = position;
  }
  auto* item = new duTreeItem;
  item->text = text != nullptr ? text : u"";
  item->icon = icon != nullptr ? icon : u"";
  item->level = parent->level + 1;
  link_after(item, parent, after);
  items_.insert(item);
  ++count_;
  if (parent == root_.get() || (parent->in_view && parent->expanded != 0)) {
    // After the previous sibling's last visible descendant, or right after the parent.
    duTreeItem* before = after;
    while (before != nullptr && before->expanded != 0 && before->last_child != nullptr) before = before->last_child;
    size_t at = 0;
    if (before != nullptr) {
      at = IndexOf(before) + 1;
    } else if (parent != root_.get()) {
      at = IndexOf(parent) + 1;
    }
    EnterView(at, {item});
  }
  UpdateScrollBars();
  return item;
}

int duTreeCtrl::DeleteItem(duTreeItem* handle) {
  duTreeItem* item = ParentOf(handle);
  if (item == nullptr) return 0;
  if (item == root_.get()) {
    LeaveView(0, visible_.size());
    while (root_->first_child != nullptr) {
      duTreeItem* child = root_->first_child;
      unlink(child);
      FreeSubtree(child);
    }
  } else {
    if (item->in_view) LeaveView(IndexOf(item), 1 + (item->expanded != 0 ? VisibleDescendants(item).size() : 0));
    unlink(item);
    FreeSubtree(item);
  }
  UpdateScrollBars();
  return 1;
}

int duTreeCtrl::HasChildren(duTreeItem* item) {
  duTreeItem* live = ParentOf(item);
  return live != nullptr && live->first_child != nullptr ? 1 : 0;
}

LPCWSTR duTreeCtrl::GetItemStyle() { return itemstyle_; }
void duTreeCtrl::SetItemStyle(LPCWSTR style) { duCopyName(itemstyle_, DU_NAME_SIZE, style); }
LPCWSTR duTreeCtrl::GetIndentStyle() { return indentstyle_; }
void duTreeCtrl::SetIndentStyle(LPCWSTR style) { duCopyName(indentstyle_, DU_NAME_SIZE, style); }
LPCWSTR duTreeCtrl::GetFont() { return font_; }

void duTreeCtrl::SetFont(LPCWSTR font) {
  if (font == nullptr || GetResObj(font, DU_RES_FONT) == nullptr) return;
  duCopyName(font_, DU_NAME_SIZE, font);
  for (duTreeItem* item = root_->first_child; item != nullptr; item = next_in(item, root_.get(), true)) {
    item->text_width = 0;
  }
  Remeasure();
  UpdateScrollBars();
  Plugin_Redraw(this, 1);
}

// The geometry setters store the raw value; the visible widths follow it.
int duTreeCtrl::GetIndentWidth() { return indentwidth_; }
void duTreeCtrl::SetIndentWidth(int width) {
  indentwidth_ = width;
  Remeasure();
}
int duTreeCtrl::GetIndentHeight() { return indentheight_; }
void duTreeCtrl::SetIndentHeight(int height) { indentheight_ = height; }
int duTreeCtrl::GetItemHeight() { return itemheight_; }

void duTreeCtrl::SetItemHeight(int height) {
  if (height <= 0) return;
  itemheight_ = height;
  UpdateScrollBars();
  Plugin_Redraw(this, 1);
}

int duTreeCtrl::GetIconWidth() { return iconwidth_; }
void duTreeCtrl::SetIconWidth(int width) {
  iconwidth_ = width;
  Remeasure();
}
int duTreeCtrl::GetIconHeight() { return iconheight_; }
void duTreeCtrl::SetIconHeight(int height) { iconheight_ = height; }
int duTreeCtrl::GetIndentIconSpace() { return indenticonspace_; }
void duTreeCtrl::SetIndentIconSpace(int space) {
  indenticonspace_ = space;
  Remeasure();
}
int duTreeCtrl::GetIconTextSpace() { return icontextspace_; }
void duTreeCtrl::SetIconTextSpace(int space) {
  icontextspace_ = space;
  Remeasure();
}
COLORREF duTreeCtrl::GetTextColor() { return text_color_; }
void duTreeCtrl::SetTextColor(COLORREF color) { text_color_ = color; }
int duTreeCtrl::GetHoverPart() { return hover_part_; }

duTreeItem* duTreeCtrl::GetNextItem(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? next_in(live, nullptr, true) : nullptr;
}

LPCWSTR duTreeCtrl::GetItemText(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->text.c_str() : nullptr;
}

void duTreeCtrl::SetItemText(duTreeItem* item, LPCWSTR text) {
  duTreeItem* live = Live(item);
  if (live == nullptr) return;
  live->text = text != nullptr ? text : u"";
  live->text_width = 0;
  if (!live->in_view) return;
  widths_.erase(widths_.find(live->view_width));
  live->view_width = ItemWidth(live);
  widths_.insert(live->view_width);
}

LPCWSTR duTreeCtrl::GetItemIcon(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->icon.c_str() : nullptr;
}

void duTreeCtrl::SetItemIcon(duTreeItem* item, LPCWSTR icon) {
  if (duTreeItem* live = Live(item)) live->icon = icon != nullptr ? icon : u"";
}

int duTreeCtrl::GetItemLevel(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->level : -1;
}

int duTreeCtrl::IsItemExpanded(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->expanded : 0;
}

void duTreeCtrl::ExpandItem(duTreeItem* item, int expanded) {
  duTreeItem* live = Live(item);
  if (live == nullptr || live == root_.get() || live->expanded == expanded) return;
  // Only the open/closed change matters to the visible order; the flag is stored as given.
  const bool was_open = live->expanded != 0;
  live->expanded = expanded;
  if (live->in_view && was_open != (expanded != 0)) {
    const size_t at = IndexOf(live) + 1;
    std::vector<duTreeItem*> descendants = VisibleDescendants(live);
    if (expanded != 0) {
      EnterView(at, descendants);
    } else {
      LeaveView(at, descendants.size());
    }
  }
  UpdateScrollBars();
}

duTreeItem* duTreeCtrl::GetParentItem(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->parent : nullptr;
}

duTreeItem* duTreeCtrl::GetNextSiblingItem(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->next_sibling : nullptr;
}

duTreeItem* duTreeCtrl::GetFirstChildItem(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->first_child : nullptr;
}

duTreeItem* duTreeCtrl::GetSelectedItem() { return selected_; }
int duTreeCtrl::DeleteAllItems() { return DeleteItem(root_.get()); }

int duTreeCtrl::GetItemData(duTreeItem* item) {
  duTreeItem* live = Live(item);
  return live != nullptr ? live->data : 0;
}

int duTreeCtrl::SetItemData(duTreeItem* item, int data) {
  duTreeItem* live = Live(item);
  if (live == nullptr) return 0;
  live->data = data;
  return 1;
}

int duTreeCtrl::IsToolTip() { return btooltip_; }

void duTreeCtrl::SetToolTip(int tooltip) {
  btooltip_ = tooltip;
  if (tooltip != 0) HideShownToolTip();
}

void duTreeCtrl::HideShownToolTip() {
  if (tooltip_shown_ == 0) return;
  if (duCtrlManager* manager = GetCtrlManager(GetHwnd())) manager->HideToolTip();
  tooltip_shown_ = 0;
}

void duTreeCtrl::SetSelectedItem(duTreeItem* item) {
  duTreeItem* live = Live(item);
  selected_ = live != root_.get() ? live : nullptr;
}
