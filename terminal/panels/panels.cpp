#include "terminal/panels/panels.h"

#include "terminal/panels/dlg_login_set.h"
#include "terminal/panels/prompt_dlg.h"
#include "terminal/shell/panel_hooks.h"

namespace {

INT_PTR open_proxy_settings(HWND owner) {
  CDlgLoginSet dialog(nullptr, CWnd::FromHandle(owner));
  return dialog.DoModal();
}

}  // namespace

void InstallPanels() {
  PanelHooks hooks;
  hooks.promptBox = &ShowPromptBox;
  hooks.proxySettings = &open_proxy_settings;
  SetPanelHooks(hooks);
}
