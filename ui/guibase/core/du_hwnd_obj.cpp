#include "ui/guibase/core/du_hwnd_obj.h"

#include <string>

#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/guibase/core/plugin_factory.h"

namespace vexo::guibase {

HWND hosted_window_of(duPlugin* plugin) {
  return plugin != nullptr ? static_cast<const duHwndObj*>(static_cast<duHwndObj*>(plugin))->GetHwnd() : nullptr;
}

HWND hosted_window(duPlugin* plugin) {
  if (!is_live(plugin)) return nullptr;
  const std::string keyword = vexo::u16_to_utf8(plugin->GetTypeName()).value_or(std::string());
  const PluginClass* cls = find_plugin_class(keyword.c_str());
  return cls != nullptr && cls->hosted_window != nullptr ? cls->hosted_window(plugin) : nullptr;
}

}  // namespace vexo::guibase

namespace {

duPlugin* create_hwnd_obj() { return new duHwndObj; }

const vexo::guibase::PluginClassRegistrar kHwndObj({"hwndobj", create_hwnd_obj, vexo::guibase::hosted_window_of,
                                                    nullptr});

}  // namespace

void duHwndObj::Destroy() { delete this; }

LPCWSTR duHwndObj::GetType() { return u"duHwndObj"; }

int duHwndObj::IsFocus() {
  if (attached_ != nullptr) return ::GetFocus() == attached_ ? 1 : 0;
  return duPlugin::IsFocus();
}

int duHwndObj::IsDisable() {
  if (attached_ != nullptr) return (GetWindowLongPtrW(attached_, GWL_STYLE) & WS_DISABLED) != 0 ? 1 : 0;
  return duPlugin::IsDisable();
}

void duHwndObj::SetFocus(int focus) {
  if (attached_ != nullptr) ::SetFocus(focus != 0 ? attached_ : duPlugin::GetHwnd());
  duPlugin::SetFocus(focus);
}

void duHwndObj::SetDisable(int disable) {
  if (attached_ != nullptr) EnableWindow(attached_, disable == 0 ? TRUE : FALSE);
  duPlugin::SetDisable(disable);
}

void duHwndObj::SetHwnd(HWND hwnd) { attached_ = hwnd; }

void duHwndObj::Resize(const RECT* parent_rect) { duPlugin::Resize(parent_rect); }

void duHwndObj::DrawObject(HDC) {}

int duHwndObj::Attach(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  attached_ = hwnd;
  RECT r;
  GetRect(&r);
  ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, vexo::guibase::visible_with_ancestors(this) ? SW_SHOWNOACTIVATE : SW_HIDE);
  return 1;
}

void duHwndObj::Detach() { attached_ = nullptr; }
