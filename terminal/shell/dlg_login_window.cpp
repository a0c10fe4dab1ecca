#include "terminal/shell/dlg_login_window.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/memoryfactory/vexo_log.h"
#include "data/dataengine/collector_queue.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/config/profile.h"
#include "platform/files/path.h"
#include "platform/gdi/icon.h"
#include "platform/shell/shell_execute.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "terminal/shell/dlg_login.h"
#include "terminal/shell/panel_hooks.h"
#include "terminal/shell/prompt.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/trader_app.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/controls/du_progress.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

constexpr char16_t kUserEdit[] = u"edit_login_username";
constexpr char16_t kPasswordEdit[] = u"edit_login_password";
constexpr char16_t kLoginButton[] = u"btn_login_dlg_login";
constexpr char16_t kProgress[] = u"progress_login_dlg_login";
constexpr char16_t kProgressText[] = u"static_login_progress_text";
constexpr char16_t kProgressPercent[] = u"static_login_progress_precent";
constexpr char16_t kTotalPart[] = u"layout_login_total_part";
constexpr DWORD kListWaitStepMs = 500;

// The four buttons a login disables.
constexpr const char16_t* kLoginButtons[] = {u"btn_login_dlg_hot_set", u"btn_login_delegate_server",
                                             u"btn_login_forget_pwd", kLoginButton};

std::u16string read_config(const char16_t* section, const char16_t* key, const char16_t* file) {
  WCHAR value[256] = {};
  GetPrivateProfileStringW(section, key, u"", value, static_cast<DWORD>(std::size(value)), file);
  return value;
}

std::u16string widen(std::string_view ansi) { return vexo::gbk_to_u16(ansi, vexo::OnInvalid::replace).value_or(u""); }

bool name_contains(duPlugin* plugin, std::u16string_view part) {
  if (plugin == nullptr || plugin->GetName() == nullptr) return false;
  return std::u16string_view(plugin->GetName()).find(part) != std::u16string_view::npos;
}

}  // namespace

const tagSkinEventEntry<CDlgLoginWindow> CDlgLoginWindow::_skinEventEntries[] = {
    {u"btn_login_sysbtns_close", DUM_BTNCLICK, &CDlgLoginWindow::OnBtnClose},
    {u"btn_login_dlg_hot_set", DUM_BTNCLICK, &CDlgLoginWindow::OnBtnProxySet},
    {u"btn_login_forget_pwd", DUM_BTNCLICK, &CDlgLoginWindow::OnBtnForgetPwd},
    {u"btn_login_delegate_server", DUM_BTNCLICK, &CDlgLoginWindow::OnBtnRegister},
    {u"btn_login_dlg_login", DUM_BTNCLICK, &CDlgLoginWindow::OnBtnLogin},
    {nullptr, 0, nullptr},
};

CDlgLoginWindow::CDlgLoginWindow(duWindowManager* style) : CDialog(kTemplateId), m_style(style) {
  if (m_style == nullptr && TraderApp() != nullptr) m_style = TraderApp()->GetStyle();
}

CDlgLoginWindow::~CDlgLoginWindow() = default;

// --- Elements ------------------------------------------------------------------------------------

duPlugin* CDlgLoginWindow::Element(const char16_t* name) const { return GetPluginByName(m_hWnd, name); }

std::u16string CDlgLoginWindow::ElementText(const char16_t* name) const {
  duPlugin* plugin = Element(name);
  if (plugin == nullptr || plugin->GetText() == nullptr) return {};
  return plugin->GetText();
}

void CDlgLoginWindow::SetElementText(const char16_t* name, const std::u16string& text, bool show) {
  duPlugin* plugin = Element(name);
  if (plugin == nullptr) return;
  plugin->SetText(text.c_str());
  if (show) plugin->SetVisible(1);
  Plugin_Redraw(plugin, 1);
}

void CDlgLoginWindow::SetButtonsEnabled(bool enabled) {
  for (const char16_t* name : kLoginButtons) {
    if (duPlugin* button = Element(name)) {
      button->SetDisable(enabled ? 0 : 1);
      Plugin_Redraw(button, 1);
    }
  }
}

// --- Creation and destruction --------------------------------------------------------------------

int CDlgLoginWindow::OnCreate(CREATESTRUCTW* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  if (m_style == nullptr || !WindowManager_Attach(m_style, m_hWnd, u"login_dlg")) {
    write_log(u"login dialog: the skin window login_dlg is not attached");
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SetWindowTextW(m_hWnd, _productTitle);
  SetElementText(u"login_dlg", _productTitle, false);
  if (_servicePhone[0] != 0) {
    if (auto* phone = dynamic_cast<duButton*>(Element(u"static_login_dlg_telphone"))) {
      phone->SetIcon(u"mainframe_title_bar_telphone");
      SetElementText(u"static_login_dlg_telphone", _servicePhone, false);
    }
  }
  const std::u16string user = read_config(u"remote", u"username", __iniSysConfig__);
  if (duPlugin* edit = Element(kUserEdit)) edit->SetText(user.c_str());
  SetFocusPlugin(m_hWnd, Element(user.empty() ? kUserEdit : kPasswordEdit));
  m_worker = CDlgLogin::Create(m_hWnd);
  if (!m_worker->StartServerListThread()) write_log(u"login dialog: the server list thread did not start");
  return 0;
}

void CDlgLoginWindow::OnDestroy() {
  if (m_worker != nullptr) {
    // The local loop has waited for the worker; the list fetch ends within its own time-out.
    m_worker->RequestLoginStop();
    m_worker->WaitLoginWorker(INFINITE);
    while (!m_worker->StopServerList(kListWaitStepMs)) {
    }
  }
  CDialog::OnDestroy();
}

// --- Messages ------------------------------------------------------------------------------------

LRESULT CDlgLoginWindow::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_VEXO_SKIN_EVENT) {
    return OnSkinEvent(reinterpret_cast<duPlugin*>(w), reinterpret_cast<const duNotifyInfo*>(l));
  }
  return CDialog::WindowProc(msg, w, l);
}

int CDlgLoginWindow::OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) {
  if (plugin == nullptr || plugin->GetName() == nullptr) return 0;
  return route_skin_event(this, _skinEventEntries, plugin, plugin->GetName(), info, MatchString);
}

BOOL CDlgLoginWindow::PreTranslateMessage(MSG*) { return FALSE; }

void CDlgLoginWindow::OnOK() {}

void CDlgLoginWindow::OnCancel() { OnBtnClose(nullptr, 0, 0); }

void CDlgLoginWindow::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key != VK_RETURN) {
    CDialog::OnKeyDown(key, repeat, flags);
    return;
  }
  duPlugin* focus = GetFocusPlugin(m_hWnd);
  if (name_contains(focus, kUserEdit)) {
    SetFocusPlugin(m_hWnd, Element(kPasswordEdit));
  } else if (name_contains(focus, kPasswordEdit)) {
    duPlugin* login = Element(kLoginButton);
    if (login == nullptr || !login->IsDisable()) OnBtnLogin(login, 0, 0);
  }
}

// --- Buttons -------------------------------------------------------------------------------------

int CDlgLoginWindow::OnBtnClose(duPlugin*, intptr_t, intptr_t) {
  if (m_loginRunning) {
    // The worker still writes into this dialog and uses the link: the local loop ends the
    // dialog once the worker has ended.
    m_closeRequested = true;
    m_worker->RequestLoginStop();
    return 0;
  }
  Finish(IDCANCEL);
  return 0;
}

int CDlgLoginWindow::OnBtnProxySet(duPlugin*, intptr_t, intptr_t) {
  if (const auto open = GetPanelHooks().proxySettings) {
    open(m_hWnd);
  } else {
    write_log(u"login dialog: the proxy settings dialog is not installed");
  }
  return 0;
}

int CDlgLoginWindow::OnBtnForgetPwd(duPlugin*, intptr_t, intptr_t) {
  OpenEditionLink(u"title_2", u"暂不提供找回密码功能，请联系客户代表。");
  return 0;
}

int CDlgLoginWindow::OnBtnRegister(duPlugin*, intptr_t, intptr_t) {
  OpenEditionLink(u"title_3", u"暂不提供免费注册功能，请联系客户代表。");
  return 0;
}

void CDlgLoginWindow::OpenEditionLink(const char16_t* key, const char16_t* otherwise) {
  if (_userType != 3) {
    ShowPrompt(m_hWnd, otherwise);
    return;
  }
  // The address comes from a file: the shell opens only http and https addresses.
  const std::u16string address = read_config(u"url", key, _linkConfigPath);
  if (address.empty()) return;
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(m_hWnd, u"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) write_log(u"login dialog: the address of [url] %s was not opened (%d)", key, static_cast<int>(result));
}

int CDlgLoginWindow::OnBtnLogin(duPlugin*, intptr_t, intptr_t) {
  if (m_loginRunning || m_worker == nullptr) return 0;
  if (!m_worker->PrepareLogon(ElementText(kUserEdit), ElementText(kPasswordEdit))) return 0;
  SetButtonsEnabled(false);
  for (const char16_t* name : {kProgressText, kProgressPercent}) {
    if (duPlugin* plugin = Element(name)) plugin->SetVisible(1);
  }
  Plugin_Redraw(Element(kTotalPart), 1);
  if (!m_worker->StartLoginWorker()) {
    write_log(u"login dialog: the login worker did not start");
    ShowFailure();
    return 0;
  }
  m_loginRunning = true;
  for (;;) {
    if (m_worker->WaitLoginWorker(1)) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageW(&msg, nullptr, 0, 0)) {
        // The program is asked to end: the worker stops first, the quit is passed on after.
        m_quitSeen = true;
        m_quitCode = msg.wParam;
        m_closeRequested = true;
        m_worker->RequestLoginStop();
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ShowProgress();
  }
  m_loginRunning = false;
  if (m_closeRequested) {
    Finish(IDCANCEL);
    if (m_quitSeen) PostQuitMessage(static_cast<int>(m_quitCode));
  } else if (m_worker->LoginSucceeded() == 1) {
    CompleteLogin();
  } else {
    ShowFailure();
  }
  return 0;
}

void CDlgLoginWindow::ShowProgress() {
  const int32_t percent = m_worker->Percent();
  if (auto* progress = dynamic_cast<duProgress*>(Element(kProgress))) {
    progress->SetPos(percent);
    Plugin_Redraw(progress, 1);
  }
  SetElementText(kProgressPercent, vexo::format(u"完成：%d%%", percent), true);
  const std::string status = m_worker->StatusText();
  if (!status.empty()) SetElementText(kProgressText, widen(status), true);
}

void CDlgLoginWindow::ShowFailure() {
  SetElementText(kProgressText, u"登录失败！", true);
  if (duPlugin* percent = Element(kProgressPercent)) percent->SetVisible(0);
  SetButtonsEnabled(true);
  if (auto* progress = dynamic_cast<duProgress*>(Element(kProgress))) progress->SetPos(m_worker->Percent());
  Plugin_Redraw(Element(kTotalPart), 1);
}

void CDlgLoginWindow::CompleteLogin() {
  const tagUserLogonRequest logon = _mySocket.get_logon();
  const std::u16string user = widen(std::string_view(logon.user_name, strnlen(logon.user_name, sizeof logon.user_name)));
  // The name becomes the user's folder under the home: one path component only (the login
  // click refused any other; this guards the folder whatever filled the record).
  if (!vexo::is_safe_component(user) || user.size() >= MAX_PATH) {
    _mySocket.close();
    ShowPrompt(m_hWnd, u"登录账户含有不能使用的字符，请重新输入！");
    ShowFailure();
    return;
  }
  WritePrivateProfileStringW(u"remote", u"username", ElementText(kUserEdit).c_str(), __iniSysConfig__);
  vexoSocketInit(&_mySocket);
  vexoDataCollecterInit();
  std::copy(user.begin(), user.end(), __user_name__);
  __user_name__[user.size()] = 0;
  vexoCreateFolder(vexo::format(u"%s%s\\config\\", __main_home__, __user_name__));
  Finish(IDOK);
}

void CDlgLoginWindow::Finish(int result) {
  m_endResult = result;
  EndDialog(result);
}
