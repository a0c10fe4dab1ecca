/*
 * Checks a password change locally, sends it as one fixed-size request and applies the result when
 * the answer message comes back to the window. OnBtnOK keeps the new digest in m_sentDigest and
 * sets m_pending once the request is queued. WindowProc hands the answer to OnAnswer, which clears
 * m_pending and, on success, writes that same digest into the socket's log-on record before ending
 * the dialog.
 */
#include "terminal/panels/dlg_change_pwd.h"

#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_texts.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/password_digest.h"
#include "terminal/panels/prompt_dlg.h"
#include "terminal/shell/logon_answer.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

constexpr char16_t kOldEdit[] = u"edit_old_password";
constexpr char16_t kNewEdit[] = u"edit_new_password";
constexpr char16_t kAgainEdit[] = u"edit_password_again";

// Compares by element name; no focus, or a focused element without a name, counts as no match.
bool focus_on(HWND window, const char16_t* name) {
  duPlugin* focus = GetFocusPlugin(window);
  return focus != nullptr && focus->GetName() != nullptr && std::u16string_view(focus->GetName()) == name;
}

// Copies at most N bytes and adds no terminator. Shorter texts rely on the request being zeroed
// beforehand, and a 32-digit digest fills its field exactly.
template <size_t N>
void put(char (&field)[N], std::string_view text) {
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

}  // namespace

const tagSkinEventEntry<CDlgChangePwd> CDlgChangePwd::_skinEventEntries[] = {
    {u"btn_change_pwd_dlg_close", DUM_BTNCLICK, &CDlgChangePwd::OnSkinCancel},
    {u"btn_change_pwd_dlg_cancle", DUM_BTNCLICK, &CDlgChangePwd::OnSkinCancel},
    {u"btn_change_pwd_dlg_OK", DUM_BTNCLICK, &CDlgChangePwd::OnBtnOK},
    {nullptr, 0, nullptr},
};

CDlgChangePwd::CDlgChangePwd(duWindowManager* style, CWnd* parent)
    : CSkinDialog(kTemplateId, u"change_pwd_dlg", style, parent) {}

int CDlgChangePwd::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgChangePwd::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  SetFocusPlugin(m_hWnd, Element(kOldEdit));
  return 0;
}

// Clears the keyboard search on key messages before they are dispatched. Returning FALSE lets the
// message go on to its window, Escape included.
BOOL CDlgChangePwd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) {
    ClearKeyboardSearch();
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
  return FALSE;
}

// Enter walks from the old password to the new one, then to the repeat, and from there acts as OK.
// It is not passed to the base class; other keys are.
void CDlgChangePwd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key != VK_RETURN) {
    CSkinDialog::OnKeyDown(key, repeat, flags);
    return;
  }
  if (GetFocusPlugin(m_hWnd) == nullptr) return;
  if (focus_on(m_hWnd, kOldEdit)) {
    SetFocusPlugin(m_hWnd, Element(kNewEdit));
  } else if (focus_on(m_hWnd, kNewEdit)) {
    SetFocusPlugin(m_hWnd, Element(kAgainEdit));
  } else {
    OnBtnOK(nullptr, 0, 0);
  }
}

int CDlgChangePwd::OnBtnOK(duPlugin*, intptr_t, intptr_t) {
  // A second request would overwrite m_sentDigest while the first is still out, and the first
  // answer would then store the wrong digest.
  if (m_pending) return 0;
  if (PasswordDigest(ElementText(kOldEdit)) != LogonDigest()) {
    ShowPromptBox(m_hWnd, u"旧密码输入错误，修改失败！", false, false);
    return 0;
  }
  const std::u16string fresh = ElementText(kNewEdit);
  if (fresh != ElementText(kAgainEdit)) {
    ShowPromptBox(m_hWnd, u"两次新密码输入不一致，修改失败！", false, false);
    return 0;
  }
  // The length is checked after equality, so two equal texts of three characters get this prompt
  // and four pass.
  if (fresh.size() < 4) {
    ShowPromptBox(m_hWnd, u"新密码长度不能小于4位，修改失败！", false, false);
    return 0;
  }
  tagChangePwdRequest request{};
  if (_panelFrame != nullptr && !_panelFrame->openApiAccount.empty()) {
    request.openApiFlag = 1;
    // Twelve characters at most go into the 13-byte field, so its last byte stays zero.
    put(request.openApiAccount, std::string_view(_panelFrame->openApiAccount).substr(0, 12));
  }
  request.kind = 3;
  const tagUserLogonRequest logon = _mySocket.get_logon();
  // The length is bounded by the field size because the name may fill its field without a
  // terminator.
  put(request.userName, std::string_view(logon.user_name, strnlen(logon.user_name, sizeof logon.user_name)));
  if (_logonAnswer != nullptr) {
    put(request.accountKey, std::string_view(_logonAnswer->trade_id_prefix,
                                             strnlen(_logonAnswer->trade_id_prefix, sizeof _logonAnswer->trade_id_prefix)));
  }
  put(request.oldDigest, LogonDigest());
  m_sentDigest = PasswordDigest(fresh);
  put(request.newDigest, m_sentDigest);
  // Zero means the request was not queued. m_pending then stays false, so OK can be pressed again.
  if (vexoSocketRequest(m_hWnd, kCmdChangePwd, &request, sizeof request, 0) == 0) {
    write_log(u"password change: the request was not queued");
    return 0;
  }
  m_pending = true;
  return 0;
}

LRESULT CDlgChangePwd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  // The answer block belongs to this window once the message arrives: OnAnswer releases its own,
  // and answers to other commands are released here.
  if (msg == WM_VEXO_SOCKET_ANSWER) {
    void* block = reinterpret_cast<void*>(l);
    if (w == kCmdChangePwd) {
      OnAnswer(block);
    } else {
      vexoSocketAnswerRelease(block);
    }
    return 0;
  }
  return CSkinDialog::WindowProc(msg, w, l);
}

void CDlgChangePwd::OnAnswer(void* block) {
  const int32_t length = vexoSocketAnswerLength(block);
  // Starting from -1 makes a short answer a failure. The status ends at byte 20, so a 19-byte body
  // never replaces this value.
  int32_t status = -1;
  if (block != nullptr && length >= kChangePwdStatusOffset + 4) {
    std::memcpy(&status, static_cast<const char*>(block) + kChangePwdStatusOffset, sizeof status);
  }
  // Released before the pending check, so an answer nobody waits for gives its block back too.
  // Only the copied length and status are used from here on.
  vexoSocketAnswerRelease(block);
  if (!m_pending) return;
  m_pending = false;
  if (length < kChangePwdStatusOffset + 4) {
    write_log(u"password change answer of %d bytes dropped: too short for its status", length);
  } else if (status != 0) {
    write_log(u"password change answer of %d bytes refused: status %d", length, status);
  }
  if (status != 0) {
    // The dialog stays open after a refusal, and with m_pending already cleared the user can try
    // again.
    WCHAR text[kServerErrorTextChars] = {};
    GetServerErrorText(static_cast<unsigned>(status), text);
    ShowPromptBox(m_hWnd, vexo::format(u"修改失败：%s", text), false, false);
    return;
  }
  // The record is read, changed in its digest alone and written back, so the other log-on fields
  // survive. Clearing the field first leaves no bytes of the old digest behind.
  tagUserLogonRequest logon = _mySocket.get_logon();
  std::memset(logon.password_digest, 0, sizeof logon.password_digest);
  std::memcpy(logon.password_digest, m_sentDigest.data(), m_sentDigest.size());
  _mySocket.set_logon(logon);
  ShowPromptBox(m_hWnd, u"密码修改成功！", false, false);
  EndDialog(IDOK);
}
