// CDlgClose: the close question (dialog template 326, skin window "dlg_close_mainfrm_wnd"): exit
// the program or minimise it to the tray. OK stores the choice in _closeChoice for the rest of
// the run; the main frame's close button reads it.
//
// Threads: UI thread.
#pragma once

#include "terminal/panels/skin_dialog.h"

class CDlgClose : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 326;

  explicit CDlgClose(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  int OnBtnOK(duPlugin* plugin, intptr_t param1, intptr_t param2);

  static const tagSkinEventEntry<CDlgClose> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
};
