/*
 * Shows the product title and a line built from the edition's own title, both written once when
 * the window is created. Button clicks reach the inherited cancel handler through the event table,
 * while Escape posts a close message.
 */
#include "terminal/panels/dlg_about_us.h"

#include "platform/text/text.h"
#include "platform/user/input.h"
#include "terminal/shell/terminal_globals.h"
#include "ui/guibase/core/exports.h"

// Both close buttons share one handler; the entry with the null name ends the table.
const tagSkinEventEntry<CDlgAboutUs> CDlgAboutUs::_skinEventEntries[] = {
    {u"btn_about_us_dlg_close", DUM_BTNCLICK, &CDlgAboutUs::OnSkinCancel},
    {u"btn_about_us_dlg_close_window", DUM_BTNCLICK, &CDlgAboutUs::OnSkinCancel},
    {nullptr, 0, nullptr},
};

CDlgAboutUs::CDlgAboutUs(duWindowManager* style, CWnd* parent) : CSkinDialog(kTemplateId, u"about_us_dlg", style, parent) {}

int CDlgAboutUs::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgAboutUs::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  SetElementText(u"static_about_us_dlg_text_1", _productTitle);
  // An edition outside the table falls back to entry 0, so the index below stays in range.
  const int32_t edition = (_userType >= 0 && _userType < kEditionCount) ? _userType : 0;
  SetElementText(u"static_about_us_dlg_text_2",
                 vexo::format(u"本软件为%s，版权所有，未经许可不得复制或传播。", _productTitleTable[edition]));
  return 0;
}

void CDlgAboutUs::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_ESCAPE) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  CSkinDialog::OnKeyDown(key, repeat, flags);
}
