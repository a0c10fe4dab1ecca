// vexoChartBase: making the pane's tip dialog and tooltip controls, relaying mouse moves to them,
// and destroying the tip dialog's window with the pane's.
#include "platform/user/commctrl.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/chart_base.h"

namespace {

void set_up_control(CWnd* pane, CToolTipControlEx& control) {
  if (control.m_hWnd || !control.Create(pane)) return;
  control.SetMaxTipWidth(600);
  control.SetDelayTime(TTDT_INITIAL, 10);
  control.Activate(FALSE);
  control.SetTipBkColor(RGB(255, 255, 128));
  control.SetTipTextColor(0);
}

}  // namespace

void vexoChartBase::CreateTipDialog() {
  if (m_tipDialog.m_hWnd) return;
  if (!m_tipDialog.Create(kTipDialogTemplate, nullptr)) return;
  m_tipDialog.SetHideDelay(300);
  m_tipDialog.SetBkColor(0x292929);
}

void vexoChartBase::CreateToolTipCtrl() { set_up_control(this, m_toolTip); }

void vexoChartBase::CreateBarToolTipCtrl() { set_up_control(this, m_barToolTip); }

void vexoChartBase::relay_to_tooltips(UINT flags, POINT point) {
  for (CToolTipControlEx* control : {&m_toolTip, &m_barToolTip}) {
    if (!control->m_hWnd) continue;
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = WM_MOUSEMOVE;
    msg.wParam = flags;
    msg.lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    control->RelayEvent(&msg);
  }
}

void vexoChartBase::OnDestroy() {
  // The tip dialog is a top-level popup: it does not go with the pane's window by itself, and
  // its timer and posted moves must not outlive the pane.
  if (m_tipDialog.m_hWnd) m_tipDialog.DestroyWindow();
  CWnd::OnDestroy();
}
