// CDlgLoginWindow: the window half of the login dialog (dialog template 310, skin window
// "login_dlg"). It shows the product title, the service telephone and the last user name, runs
// the list fetch of the worker half (CDlgLogin, dlg_login.h) while the user types, and on the
// login button starts the login worker and keeps its own local message loop, showing the
// worker's percent and status text, until the worker ends. A successful login starts the server
// link's thread and the data engine's collector, records the user and ends the dialog with OK.
//
// Closing: the close button (or a quit message met in the local loop) during a login asks the
// worker to stop at its next step and keeps the dialog until the worker has ended (its network
// waits are bounded by the link's time-outs); the dialog then ends without OK (a quit message is
// posted again afterwards). Destruction waits for the list fetch to end.
//
// Ownership and threads: the dialog runs on the UI thread. It shares the worker half with the
// list thread and the login worker (shared ownership), so neither outlives what it uses.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/framework.h"
#include "shared/skin_events.h"

class CDlgLogin;
class duPlugin;
class duWindowManager;

class CDlgLoginWindow : public CDialog {
 public:
  static constexpr UINT kTemplateId = 310;

  // A dialog on `style` (null: the application's skin, CtavrinTraderApp::GetStyle).
  explicit CDlgLoginWindow(duWindowManager* style = nullptr);
  ~CDlgLoginWindow() override;

  // The worker half (null before the window exists).
  const std::shared_ptr<CDlgLogin>& Worker() const { return m_worker; }
  // True while the login's local loop runs.
  bool LoginRunning() const { return m_loginRunning; }
  // The result the dialog ended with (IDOK, IDCANCEL), -1 while it has not ended.
  int Result() const { return m_endResult; }

  // Skin events, routed through _skinEventEntries (first row whose pattern and code match).
  int OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info);
  int OnBtnClose(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBtnProxySet(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBtnForgetPwd(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBtnRegister(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBtnLogin(duPlugin* plugin, intptr_t param1, intptr_t param2);

  // The dialog's event table: five rows, all DUM_BTNCLICK.
  static const tagSkinEventEntry<CDlgLoginWindow> _skinEventEntries[];

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnDestroy() override;
  // Enter: from the user edit to the password edit; in the password edit, the login.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  // Keys go to the window, never to the dialog manager: Enter and Escape do not end the dialog.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The dialog never sees Enter or Escape as commands (PreTranslateMessage), so these come only
  // from the window itself: OK ends nothing; cancel (WM_CLOSE) acts as the close button.
  void OnOK() override;
  void OnCancel() override;

 private:
  duPlugin* Element(const char16_t* name) const;
  std::u16string ElementText(const char16_t* name) const;
  void SetElementText(const char16_t* name, const std::u16string& text, bool show);
  void SetButtonsEnabled(bool enabled);
  void ShowProgress();
  void ShowFailure();
  void CompleteLogin();
  // Opens [url] `key` of the link file for edition 3, else prompts `otherwise`.
  void OpenEditionLink(const char16_t* key, const char16_t* otherwise);
  void Finish(int result);

  duWindowManager* m_style;
  std::shared_ptr<CDlgLogin> m_worker;
  bool m_loginRunning = false;
  bool m_closeRequested = false;
  bool m_quitSeen = false;
  WPARAM m_quitCode = 0;
  int m_endResult = -1;
};
