/*
 * Holds the user at the lock screen until the typed password matches the log-on's digest or the
 * exit is confirmed. OnCreate clears the frame's m_lockAllowed and prepares the elements,
 * OnBtnUnlock and OnBtnExit end the dialog, and OnDestroy sets the flag again. PreTranslateMessage
 * makes Enter do the work of the OK button.
 */
#include "terminal/panels/dlg_mainfrm_lock.h"

#include <cstring>

#include "link/socketcomm/vexo_socket.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/password_digest.h"
#include "terminal/panels/prompt_dlg.h"
#include "ui/guibase/core/exports.h"

namespace {

constexpr char16_t kUserEdit[] = u"edit_lock_dlg_username";
constexpr char16_t kPasswordEdit[] = u"edit_lock_dlg_password";
constexpr size_t kUserChars = 50;

}  // namespace

const tagSkinEventEntry<CDlgMainfrmLock> CDlgMainfrmLock::_skinEventEntries[] = {
    {u"btn_lock_dlg_close", DUM_BTNCLICK, &CDlgMainfrmLock::OnBtnExit},
    {u"btn_lock_dlg_bottom_cancel", DUM_BTNCLICK, &CDlgMainfrmLock::OnBtnExit},
    {u"btn_lock_dlg_bottom_ok", DUM_BTNCLICK, &CDlgMainfrmLock::OnBtnUnlock},
    {nullptr, 0, nullptr},
};

CDlgMainfrmLock::CDlgMainfrmLock(duWindowManager* style, CWnd* parent)
    : CSkinDialog(kTemplateId, u"main_frame_lock", style, parent) {}

int CDlgMainfrmLock::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgMainfrmLock::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  if (_panelFrame != nullptr) _panelFrame->m_lockAllowed = 0;
  const tagUserLogonRequest logon = _mySocket.get_logon();
  // strnlen bounds the read, since a name that fills the whole field has no NUL.
  std::u16string user = vexo::gbk_to_u16(std::string_view(logon.user_name, strnlen(logon.user_name, sizeof logon.user_name)),
                                         vexo::OnInvalid::replace).value_or(u"");
  if (user.size() > kUserChars) user.resize(kUserChars);
  SetElementText(kUserEdit, user);
  SetElementEnabled(kUserEdit, false);
  // The object can be shown again for a later lock, so the text typed last time must go.
  SetElementText(kPasswordEdit, u"");
  SetFocusPlugin(m_hWnd, Element(kPasswordEdit));
  return 0;
}

void CDlgMainfrmLock::OnDestroy() {
  if (_panelFrame != nullptr) _panelFrame->m_lockAllowed = 1;
  CSkinDialog::OnDestroy();
}

BOOL CDlgMainfrmLock::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WM_CHAR) return FALSE;
  ClearKeyboardSearch();
  // WM_CHAR carries 13 for Enter, the same value as VK_RETURN, so one test covers all three
  // messages. The key-down alone unlocks; the other two are swallowed.
  if (msg->wParam != VK_RETURN) return FALSE;
  if (msg->message == WM_KEYDOWN) OnBtnUnlock(nullptr, 0, 0);
  return TRUE;
}

int CDlgMainfrmLock::OnBtnUnlock(duPlugin*, intptr_t, intptr_t) {
  // Digests are compared, not the passwords; a mismatch leaves the dialog up.
  if (PasswordDigest(ElementText(kPasswordEdit)) != LogonDigest()) {
    ShowPromptBox(m_hWnd, u"密码输入错误，解锁失败！", false, true);
    return 1;
  }
  EndDialog(IDOK);
  return 0;
}

int CDlgMainfrmLock::OnBtnExit(duPlugin*, intptr_t, intptr_t) {
  if (ShowPromptBox(m_hWnd, u"您确定要退出程序吗？", true, true) != 1) return 0;
  // Posted, not sent, so the frame handles WM_CLOSE from its message queue after this handler has
  // ended the dialog.
  if (_panelFrame != nullptr && _panelFrame->hwnd != nullptr) PostMessageW(_panelFrame->hwnd, WM_CLOSE, 0, 0);
  EndDialog(IDCANCEL);
  return 0;
}

CDlgMainfrmLock& MainFrameLockDialog() {
  static CDlgMainfrmLock* dialog = new CDlgMainfrmLock;  // one object for the whole run
  return *dialog;
}
