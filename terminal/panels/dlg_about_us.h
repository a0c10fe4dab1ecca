// CDlgAboutUs: the about box (dialog template 324, skin window "about_us_dlg"): the product
// title and a line naming the edition's product. Escape or the close buttons end it.
//
// Threads: UI thread.
#pragma once

#include "terminal/panels/skin_dialog.h"

class CDlgAboutUs : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 324;

  explicit CDlgAboutUs(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  static const tagSkinEventEntry<CDlgAboutUs> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
};
