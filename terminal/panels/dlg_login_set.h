// CDlgLoginSet: the proxy settings (dialog template 321, skin window "login_setting_dlg"), opened
// from the main frame and from the login dialog. It shows and stores the keys of [proxy] of the
// system configuration file: proxytype (0 none, 1 HTTP, 2 SOCKS4, 3 SOCKS5), proxyurl,
// proxyport, proxyuser, and proxypasswd enciphered (WriteEncryptedConfig / ReadEncryptedConfig).
//
// Threads: UI thread.
#pragma once

#include "terminal/panels/skin_dialog.h"

class CDlgLoginSet : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 321;

  explicit CDlgLoginSet(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  // param1: 1 checked, 0 unchecked.
  int OnUseAgentChanged(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBtnOK(duPlugin* plugin, intptr_t param1, intptr_t param2);

  static const tagSkinEventEntry<CDlgLoginSet> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  void EnableProxyElements(bool enabled);
};
