#include "terminal/panels/panels.h"

#include "terminal/panels/basic_list.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "terminal/panels/dlg_login_set.h"
#include "terminal/panels/frame_parts.h"
#include "terminal/panels/prompt_dlg.h"
#include "terminal/shell/hq_view.h"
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
  hooks.makeFrameParts = [](duWindowManager* style) -> FrameParts* { return MakeFrameParts(style).release(); };
  SetPanelHooks(hooks);
  SetBasicListFactory([]() -> vexoModuleWnd* { return new CVexoBasicList; });
  // The chart view's quote detail panel "RightWnd", which tells the view (its parent) of the index
  // lines chosen. The panel deletes itself with its window; one whose window was never made is
  // left (a window destroyed inside its creation has deleted it already).
  SetDetailPanelFactory([](HWND parent, UINT id) -> HWND {
    auto* panel = new CChartPositionDataWnd;
    if (!panel->Create(nullptr, u"RightWnd", WS_CHILD | WS_VISIBLE, RECT{}, CWnd::FromHandle(parent), id)) {
      return nullptr;
    }
    panel->m_hNotifyWnd = parent;
    return panel->m_hWnd;
  });
}
