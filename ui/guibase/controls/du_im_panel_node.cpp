/*
 * Implements a collapsible group header whose state value holds both its pressed look and whether
 * it is collapsed. A press picks the pressed variant of the current state, the release turns that
 * into the opposite state, and Expand applies it to the following siblings, refreshes the parent
 * list and notifies the host. A double click toggles directly.
 */
#include "ui/guibase/controls/du_im_panel_node.h"

#include "platform/text/text.h"
#include "shared/skin_events.h"
#include "ui/guibase/controls/du_list_box_ex.h"
#include "ui/guibase/core/plugin_exports.h"
#include "ui/guibase/core/plugin_factory.h"
#include "ui/guibase/core/xml_readers.h"

using namespace vexo::guibase;

namespace {

duPlugin* create_im_panel_node() { return new duIMPanelNode; }

const PluginClassRegistrar kIMPanelNode({"impanelnode", create_im_panel_node, nullptr, nullptr});

bool is_collapsed(int state) { return state >= static_cast<int>(DU_STATE_CHECKED); }

}  // namespace

void duIMPanelNode::Destroy() { delete this; }

LPCWSTR duIMPanelNode::GetType() { return u"duIMPanelNode"; }

void duIMPanelNode::OnCreate() {
  AddProperty(u"level", DU_PROPERTY_LONG, &level_);
  AddProperty(u"expand", DU_PROPERTY_BOOL, &expand_);
}

void duIMPanelNode::OnInit() {}

int duIMPanelNode::IsExpand() { return expand_; }
int duIMPanelNode::GetLevel() { return level_; }

void duIMPanelNode::OnMouseLDown(int, int) {
  SetState(is_collapsed(GetState()) ? DU_STATE_CHECKEDPRESS : DU_STATE_PRESS);
}

void duIMPanelNode::OnMouseLUp(int, int) {
  const int state = GetState();
  // Must be tested before is_collapsed, which also accepts this state. The new state is set before
  // Expand so that the host is notified with the look already changed.
  if (state == static_cast<int>(DU_STATE_CHECKEDPRESS)) {
    SetState(DU_STATE_NORMAL);
    Expand(1);
  } else if (is_collapsed(state)) {
    SetState(DU_STATE_CHECKED);
  } else if (state == static_cast<int>(DU_STATE_PRESS)) {
    SetState(DU_STATE_CHECKED);
    Expand(0);
  } else {
    SetState(DU_STATE_NORMAL);
  }
  // The host may have destroyed the node while handling the notification from Expand.
  if (is_live(this)) Plugin_Redraw(this, 0);
}

// Leaves a state without a press, so a release that follows does not toggle the node again.
void duIMPanelNode::OnMouseDbClick(int, int) {
  if (!is_collapsed(GetState())) {
    SetState(DU_STATE_CHECKED);
    Expand(0);
  } else {
    SetState(DU_STATE_NORMAL);
    Expand(1);
  }
  if (is_live(this)) Plugin_Redraw(this, 0);
}

LRESULT duIMPanelNode::Expand(int flag) {
  for (duPlugin* sibling = GetNextSibling(); sibling != nullptr; sibling = sibling->GetNextSibling()) {
    // Scroll bars are passed over so that collapsing a group does not change their visibility.
    if (_wcsicmp(sibling->GetTypeName(), u"scrollbar") == 0) continue;
    if (_wcsicmp(sibling->GetTypeName(), u"impanelnode") == 0 &&
        dynamic_cast<duIMPanelNode*>(sibling) != nullptr && static_cast<duIMPanelNode*>(sibling)->GetLevel() == level_) {
      // Only an equal level ends the run; a header of another level is shown or hidden like a row.
      break;
    }
    sibling->SetVisible(flag);
  }
  // With a nonzero flag the state is left to the caller, and the mouse handlers set it to normal
  // beforehand.
  if (flag == 0) SetState(DU_STATE_CHECKED);
  duPlugin* parent = GetParent();
  if (parent != nullptr && _wcsicmp(parent->GetTypeName(), u"listboxex") == 0) {
    if (auto* list = dynamic_cast<duListBoxEx*>(parent)) {
      list->RefreshLayout();
      Plugin_Redraw(list, 0);
    }
  }
  // Comes last because the handler may destroy the node, and no member is touched afterwards.
  return NotifyUser(DUM_IMPEXPAND, flag, 0);
}

void duIMPanelNode::DrawObject(HDC dc) {
  RECT rect;
  GetRect(&rect);
  const RECT own{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  DrawByStyle(this, GetStyle(), dc, &own, static_cast<UINT>(GetState()), GetText(), GetAlpha());
}
