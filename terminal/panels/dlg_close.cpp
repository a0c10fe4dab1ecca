/*
 * Asks whether closing means exit or minimise, starting from the choice held in the global
 * _closeChoice. OK writes the checked radio back to it; cancel leaves it untouched.
 */
#include "terminal/panels/dlg_close.h"

#include "terminal/panels/panel_frame.h"
#include "ui/guibase/core/exports.h"

namespace {

constexpr char16_t kMinimise[] = u"radio_close_tip_dlg_min";
constexpr char16_t kExit[] = u"radio_close_tip_dlg_close";

}  // namespace

const tagSkinEventEntry<CDlgClose> CDlgClose::_skinEventEntries[] = {
    {u"btn_mainfrm_wnd_close", DUM_BTNCLICK, &CDlgClose::OnSkinCancel},
    {u"btn_close_tip_dlg_ok", DUM_BTNCLICK, &CDlgClose::OnBtnOK},
    {u"btn_close_tip_dlg_cancel", DUM_BTNCLICK, &CDlgClose::OnSkinCancel},
    {nullptr, 0, nullptr},
};

CDlgClose::CDlgClose(duWindowManager* style, CWnd* parent)
    : CSkinDialog(kTemplateId, u"dlg_close_mainfrm_wnd", style, parent) {}

int CDlgClose::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgClose::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  // Any stored value other than 1 preselects exit.
  SetChecked(_closeChoice == 1 ? kMinimise : kExit, true);
  return 0;
}

int CDlgClose::OnBtnOK(duPlugin*, intptr_t, intptr_t) {
  // The radios are read before the dialog ends, while its elements still exist. With neither
  // checked the earlier choice stays.
  if (IsChecked(kMinimise)) _closeChoice = 1;
  if (IsChecked(kExit)) _closeChoice = 0;
  EndDialog(IDOK);
  return 0;
}
