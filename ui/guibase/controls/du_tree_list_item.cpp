// The tree list's row item: expand box, check box, indentation of the row's next cell, and the
// clicks on the two boxes.
#include <algorithm>

#include "ui/guibase/controls/du_tree_list_ctrl.h"
#include "ui/guibase/core/du_image.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/image_painters.h"
#include "ui/guibase/core/internal/clamp.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

// Draws and hit-tests the expand box and check box at the start of a tree row, and pushes the next
// cell to their right. ExpandBox and CheckBox compute both rectangles from the level and the
// registered sizes, relative to the item's corner, and painting and clicks share them. The control
// sets level, flags and node, then calls UpdateLayout, as the setters neither lay out nor redraw.
// A click changes the item's own flag first and then hands the new value to the control, which
// applies it to the tree.
duPlugin* create_tree_list_item() { return new duTreeListItem; }

const PluginClassRegistrar kTreeListItem({"treelistitem", create_tree_list_item, nullptr, nullptr});

}  // namespace

void duTreeListItem::Destroy() { delete this; }

LPCWSTR duTreeListItem::GetType() { return u"duTreeListItem"; }

void duTreeListItem::OnCreate() {
  AddProperty(u"indentx", DU_PROPERTY_LONG, &indentx_);
  AddProperty(u"indentstyle", DU_PROPERTY_STYLEGROUP, indentstyle_);
  AddProperty(u"indentwidth", DU_PROPERTY_LONG, &indentwidth_);
  AddProperty(u"indentheight", DU_PROPERTY_LONG, &indentheight_);
  AddProperty(u"checkboximage", DU_PROPERTY_IMAGE, checkboximage_);
  AddProperty(u"checkboxwidth", DU_PROPERTY_LONG, &checkboxwidth_);
  AddProperty(u"checkboxheight", DU_PROPERTY_LONG, &checkboxheight_);
  AddProperty(u"indentspace", DU_PROPERTY_LONG, &indentspace_);
  AddProperty(u"checkboxspace", DU_PROPERTY_LONG, &checkboxspace_);
  AddProperty(u"expandspace", DU_PROPERTY_LONG, &expandspace_);
}

void duTreeListItem::OnInit() {}

int duTreeListItem::GetLevel() { return level_; }
void duTreeListItem::SetLevel(int level) { level_ = level; }
int duTreeListItem::IsExpanded() { return expanded_; }
void duTreeListItem::SetExpanded(int expanded) { expanded_ = expanded; }
int duTreeListItem::IsShowCheckBox() { return show_check_box_; }
void duTreeListItem::SetShowCheckBox(int show) { show_check_box_ = show; }
int duTreeListItem::GetCheckState() { return check_state_; }
void duTreeListItem::SetCheckState(int state) { check_state_ = state; }
duTreeListNode* duTreeListItem::GetNode() { return node_; }
void duTreeListItem::SetNode(duTreeListNode* node) { node_ = node; }

RECT duTreeListItem::ExpandBox() {
  // Level 1 is the top level and gets no indent. With level 3, expandspace 16 and indentx 4 the
  // box starts at 36. The sums run in 64 bits and are clamped, so extreme attribute values cannot
  // overflow.
  const int64_t left = int64_t{level_ - 1} * expandspace_ + indentx_;
  const int64_t top = (int64_t{GetHeightOfRect()} - indentheight_) / 2;
  return RECT{clamp_to_int(left), clamp_to_int(top), clamp_to_int(left + indentwidth_),
              clamp_to_int(top + indentheight_)};
}

RECT duTreeListItem::CheckBox() {
  const int64_t left = int64_t{ExpandBox().right} + indentspace_;
  // Centred on the item's height; a box taller than the item gets a negative top, such as -3 for
  // 16 in 10.
  const int64_t top = (int64_t{GetHeightOfRect()} - checkboxheight_) / 2;
  return RECT{clamp_to_int(left), clamp_to_int(top), clamp_to_int(left + checkboxwidth_),
              clamp_to_int(top + checkboxheight_)};
}

int duTreeListItem::GetHeightOfRect() {
  RECT r;
  GetRect(&r);
  return r.bottom - r.top;
}

void duTreeListItem::UpdateLayout() {
  duPlugin* next = GetFirstChild();
  if (next == nullptr) return;
  // Must stay in step with ExpandBox and CheckBox, whose offsets it repeats. Level 2 with
  // expandspace 16, indentx 4, indentwidth 12 and indentspace 3 gives 35, where the check box
  // starts; checkboxwidth 14 and checkboxspace 5 move the cell to 54.
  int64_t left = int64_t{level_ - 1} * expandspace_ + indentx_ + indentwidth_ + indentspace_;
  if (show_check_box_ != 0) left += int64_t{checkboxwidth_} + checkboxspace_;
  next->SetLeft(clamp_to_int(left));
  next->Resize(nullptr);
}

void duTreeListItem::DrawObject(HDC dc) {
  const int alpha = GetAlpha();
  if (node_ != nullptr && node_->first_child != nullptr) {
    // Both resources are looked up by name on each paint; one that is not found leaves its box
    // undrawn.
    if (auto* style = static_cast<duStyleGroup*>(GetResObj(indentstyle_, DU_RES_STYLEGROUP))) {
      const RECT box = ExpandBox();
      // The normal look stands for an open node and the checked look for a closed one.
      style->Draw(dc, &box, expanded_ != 0 ? DU_STATE_NORMAL : DU_STATE_CHECKED, nullptr, alpha);
    }
  }
  auto* strip = static_cast<duImage*>(GetResObj(checkboximage_, DU_RES_IMAGE));
  if (show_check_box_ == 0 || strip == nullptr) return;
  const RECT box = CheckBox();
  // Frames lie side by side in the order unchecked, checked, mixed, so state 3 with a width of 14
  // reads from x = 28.
  const int frame = check_state_ == 2 ? 1 : check_state_ == 3 ? 2 : 0;
  DrawImageNormal(dc, box.left, box.top, checkboxwidth_, checkboxheight_, strip, frame * checkboxwidth_, 0, alpha);
}

void duTreeListItem::OnMouseLDown(int x, int y) {
  if (node_ == nullptr) return;
  RECT r;
  GetRect(&r);
  // The boxes are relative to the item, so the point is moved there first.
  const int px = x - r.left;
  const int py = y - r.top;
  duPlugin* row = GetParent();
  // Expects the item directly inside its row and the row directly inside the control; otherwise
  // tree is null.
  auto* tree = dynamic_cast<duTreeListCtrl*>(row != nullptr ? row->GetParent() : nullptr);
  if (duRect(ExpandBox()).PtInRect(px, py)) {
    // Without children there is nothing to open: flipping the flag alone would leave the item
    // and its node disagreeing once children arrive.
    if (node_->first_child == nullptr || tree == nullptr) return;
    // ExpandNode ignores a value equal to the node's flag, so it must get the new state, not the
    // old one.
    expanded_ = expanded_ != 0 ? 0 : 1;
    tree->ExpandNode(node_, expanded_);
    return;
  }
  if (show_check_box_ == 0 || !duRect(CheckBox()).PtInRect(px, py)) return;
  // A mixed box becomes unchecked, as does a checked one; only 1 turns into 2. SetNodeCheck then
  // writes the same state back to this item and carries it through the tree.
  check_state_ = check_state_ == 1 ? 2 : 1;
  if (tree != nullptr) tree->SetNodeCheck(node_, check_state_ == 2 ? 1 : 0, 1);
}
