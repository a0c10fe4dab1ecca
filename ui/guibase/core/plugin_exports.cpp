#include "ui/guibase/core/plugin_exports.h"

#include <algorithm>

#include "platform/text/text.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_style_group.h"
#include "ui/guibase/core/du_zorder_list.h"
#include "ui/guibase/core/internal/plugin_tree.h"

using vexo::guibase::in_subtree;
using vexo::guibase::is_live;

namespace {

// The control manager of a live element's window, or null.
duCtrlManager* manager_of(duPlugin* plugin) {
  return is_live(plugin) ? GetCtrlManager(plugin->GetHwnd()) : nullptr;
}

}  // namespace

int Plugin_IsValid(duPlugin* plugin) { return is_live(plugin) ? 1 : 0; }

int Plugin_IsVisible(duPlugin* plugin) {
  return is_live(plugin) && vexo::guibase::visible_with_ancestors(plugin) ? 1 : 0;
}

int Plugin_GetRect(duPlugin* plugin, RECT* rect) {
  if (rect == nullptr) return 0;
  *rect = RECT{0, 0, 0, 0};
  return is_live(plugin) ? plugin->GetRect(rect) : 0;
}

int Plugin_GetVisibleRect(duPlugin* plugin, RECT* rect) {
  if (rect == nullptr || !is_live(plugin)) return 0;
  *rect = vexo::guibase::visible_rect_of(plugin);
  return 1;
}

int Plugin_Redraw(duPlugin* plugin, int flag) {
  duCtrlManager* manager = manager_of(plugin);
  if (manager == nullptr) return 0;
  duCtrlManager::Scope scope(manager);
  if (flag != 0) plugin->OnRedraw();
  return manager->IsDestroyed() ? 0 : manager->RedrawElement(plugin);
}

int Plugin_Resize(duPlugin* plugin, const RECT* parent_rect) {
  duCtrlManager* manager = manager_of(plugin);
  if (manager == nullptr) return 0;
  duCtrlManager::Scope scope(manager);
  RECT before;
  plugin->GetRect(&before);
  plugin->Resize(parent_rect);
  RECT after;
  plugin->GetRect(&after);
  if (before.left == after.left && before.top == after.top && before.right == after.right &&
      before.bottom == after.bottom) {
    return 0;
  }
  manager->DispatchEvent(plugin->GetParent(), DUEVT_CHILDSIZE, reinterpret_cast<intptr_t>(plugin), 0);
  return 1;
}

int Plugin_SetVisible(duPlugin* plugin, int visible) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->SetPluginVisible(plugin, visible) : 0;
}

int Plugin_SetDisable(duPlugin* plugin, int disable) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->SetPluginDisable(plugin, disable) : 0;
}

duPlugin* Plugin_SetParent(duPlugin* plugin, duPlugin* new_parent, LPCWSTR sibling_name) {
  duCtrlManager* manager = manager_of(plugin);
  // A move under the element itself or its own descendant would make a cycle that every walk
  // of the tree follows for ever; a move into another window would leave its lists behind.
  if (manager == nullptr || !is_live(new_parent) || in_subtree(plugin, new_parent) ||
      new_parent->GetHwnd() != plugin->GetHwnd()) {
    return nullptr;
  }
  duPlugin* sibling = sibling_name != nullptr ? manager->GetPluginByName(sibling_name) : nullptr;
  // Linking after a child of another parent would break that parent's child chain.
  if (sibling != nullptr && (sibling->GetParent() != new_parent || sibling == plugin)) return nullptr;
  // Every live element of a window but its root has a parent; the root stays where it is (the
  // parentless link of creation is CreateFromXml's own).
  duPlugin* old_parent = plugin->GetParent();
  if (old_parent == nullptr) return nullptr;
  vexo::guibase::unlink_from_siblings(plugin);
  vexo::guibase::insert_child_after(new_parent, plugin, sibling);
  if (manager->GetZorderList() != nullptr) manager->GetZorderList()->UpdateShown(plugin);
  return old_parent;
}

int Plugin_Delete(duPlugin* plugin) {
  duCtrlManager* manager = manager_of(plugin);
  if (manager != nullptr) manager->DeletePlugin(plugin);
  return 0;
}

duPlugin* Plugin_Clone(duPlugin* source, duPlugin* parent, duPlugin* after, int index) {
  duCtrlManager* manager = manager_of(parent);
  if (manager == nullptr || !is_live(source) || (after != nullptr && (!is_live(after) || after->GetParent() != parent))) {
    return nullptr;
  }
  WCHAR name[DU_NAME_SIZE];
  duCopyName(name, DU_NAME_SIZE, vexo::format(u"%s%d", source->GetName(), index).c_str());
  if (manager->GetPluginByName(name) != nullptr) return nullptr;
  duCtrlManager::Scope scope(manager);
  return manager->ClonePlugin(source, parent, after, index);
}

int64_t Plugin_GetParam64(duPlugin* plugin) { return is_live(plugin) ? plugin->GetParam64Field() : 0; }

int Plugin_SetParam64(duPlugin* plugin, int64_t value) {
  if (!is_live(plugin)) return 0;
  plugin->SetParam64Field(value);
  return 1;
}

int Plugin_GetTabOrder(duPlugin* plugin) { return is_live(plugin) ? plugin->GetTabOrderField() : 0; }

int Plugin_SetTabOrder(duPlugin* plugin, int order) {
  if (!is_live(plugin)) return 0;
  plugin->SetTabOrderField(std::max(order, 0));
  return plugin->GetTabOrderField();
}

int DrawByStyle(duPlugin* plugin, LPCWSTR style, HDC dc, const RECT* rect, UINT state, LPCWSTR text, int alpha) {
  if (!is_live(plugin) || style == nullptr || dc == nullptr || rect == nullptr) return 0;
  auto* group = static_cast<duStyleGroup*>(plugin->GetResObj(style, DU_RES_STYLEGROUP));
  if (group == nullptr) return 0;
  group->Draw(dc, rect, state, text, alpha);
  return 1;
}

int Plugin_SetFocus(duPlugin* plugin, int flag) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->SetFocusPlugin(plugin, flag) : 0;
}

int Plugin_GetState(duPlugin* plugin) { return is_live(plugin) ? plugin->GetState() : 0; }

int Plugin_SetState(duPlugin* plugin, int state) {
  if (!is_live(plugin)) return 0;
  plugin->SetState(state);
  return 1;
}

int Plugin_SetTimer(duPlugin* plugin, UINT_PTR id, UINT elapse_ms) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->SetPluginTimer(plugin, id, elapse_ms) : 0;
}

int Plugin_KillTimer(duPlugin* plugin, UINT_PTR id) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->KillPluginTimer(id) : 0;
}

duPlugin* Plugin_SetCapture(duPlugin* plugin) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->SetCapturePlugin(plugin) : nullptr;
}

int Plugin_ReleaseCapture(duPlugin* plugin) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->ReleaseCapturePlugin(plugin) : 0;
}

duPlugin* Plugin_GetCapture(duPlugin* plugin) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr && is_live(manager->GetCapture()) ? manager->GetCapture() : nullptr;
}

int Plugin_HookWindowMessage(duPlugin* plugin) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->AddHook(plugin) : 0;
}

int Plugin_UnHookWindowMessage(duPlugin* plugin) {
  duCtrlManager* manager = manager_of(plugin);
  return manager != nullptr ? manager->RemoveHook(plugin) : 0;
}
