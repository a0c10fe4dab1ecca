/*
 * Moves the proxy settings between the configuration file and the dialog's elements. OnCreate
 * fills the elements from the stored keys, the check box enables or disables the radios and edits
 * through EnableProxyElements, and OnBtnOK writes the settings back and ends the dialog. proxytype
 * drives both directions: 0 means no proxy, and 1 to 3 select a radio by its place in kRadios. The
 * plain text keys go through read_key and write_key.
 */
#include "terminal/panels/dlg_login_set.h"

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "terminal/shell/config_cipher.h"
#include "ui/guibase/core/exports.h"
#include "ui/windowbase/modules/ini_functions.h"

namespace {

constexpr char16_t kSection[] = u"proxy";
constexpr char16_t kUseAgent[] = u"chk_login_setting_dlg_use_agent";
// The order counts: index plus 1 is the stored proxytype, so a moved entry would change the
// meaning of saved settings.
constexpr const char16_t* kRadios[] = {u"radio_setting_http", u"radio_setting_socket4", u"radio_setting_socket5"};
constexpr char16_t kAddress[] = u"edit_setting_delegate_serv_ip";
constexpr char16_t kPort[] = u"edit_setting_delegate_serv_port";
constexpr char16_t kUser[] = u"edit_setting_delegate_serv_username";
constexpr char16_t kPassword[] = u"edit_setting_delegate_serv_password";
constexpr const char16_t* kEdits[] = {kAddress, kPort, kUser, kPassword};

std::u16string read_key(const char16_t* key) {
  // A missing key reads as an empty text, and a value longer than 255 characters is cut to leave
  // room for the NUL.
  WCHAR value[256] = {};
  GetPrivateProfileStringW(kSection, key, u"", value, static_cast<DWORD>(std::size(value)), __iniSysConfig__);
  return value;
}

void write_key(const char16_t* key, const std::u16string& value) {
  WritePrivateProfileStringW(kSection, key, value.c_str(), __iniSysConfig__);
}

}  // namespace

const tagSkinEventEntry<CDlgLoginSet> CDlgLoginSet::_skinEventEntries[] = {
    {u"btn_login_setting_dlg_close", DUM_BTNCLICK, &CDlgLoginSet::OnSkinCancel},
    {kUseAgent, DUM_CKCLICK, &CDlgLoginSet::OnUseAgentChanged},
    {u"btn_setting_dlg_OK", DUM_BTNCLICK, &CDlgLoginSet::OnBtnOK},
    {u"btn_setting_dlg_cancle", DUM_BTNCLICK, &CDlgLoginSet::OnSkinCancel},
    {nullptr, 0, nullptr},
};

CDlgLoginSet::CDlgLoginSet(duWindowManager* style, CWnd* parent)
    : CSkinDialog(kTemplateId, u"login_setting_dlg", style, parent) {}

int CDlgLoginSet::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgLoginSet::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  const int32_t kind = vexoReadInt(kSection, u"proxytype", 0, __iniSysConfig__);
  SetChecked(kUseAgent, kind != 0);
  EnableProxyElements(kind != 0);
  // With no proxy the edits are left unfilled.
  if (kind == 0) return 0;
  // Type 3 checks kRadios[2]; the range test keeps a stray number in the file from indexing
  // outside the array.
  if (kind >= 1 && kind <= 3) SetChecked(kRadios[kind - 1], true);
  SetElementText(kAddress, read_key(u"proxyurl"));
  SetElementText(kPort, read_key(u"proxyport"));
  SetElementText(kUser, read_key(u"proxyuser"));
  SetElementText(kPassword, ReadEncryptedConfig(kSection, u"proxypasswd"));
  return 0;
}

BOOL CDlgLoginSet::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) ClearKeyboardSearch();
  return FALSE;
}

void CDlgLoginSet::EnableProxyElements(bool enabled) {
  for (const char16_t* name : kRadios) SetElementEnabled(name, enabled);
  for (const char16_t* name : kEdits) SetElementEnabled(name, enabled);
}

int CDlgLoginSet::OnUseAgentChanged(duPlugin*, intptr_t param1, intptr_t) {
  EnableProxyElements(param1 != 0);
  return 0;
}

int CDlgLoginSet::OnBtnOK(duPlugin*, intptr_t, intptr_t) {
  if (IsChecked(kUseAgent)) {
    int32_t kind = 0;
    // The first checked radio ends the search; the third one gives kind 3.
    for (int32_t i = 0; i < 3 && kind == 0; ++i) {
      if (IsChecked(kRadios[i])) kind = i + 1;
    }
    vexoWriteInt(kSection, u"proxytype", kind, __iniSysConfig__);
    write_key(u"proxyurl", ElementText(kAddress));
    write_key(u"proxyport", ElementText(kPort));
    write_key(u"proxyuser", ElementText(kUser));
    if (!WriteEncryptedConfig(kSection, u"proxypasswd", ElementText(kPassword))) {
      write_log(u"proxy settings: the password was not stored");
    }
  } else {
    vexoWriteInt(kSection, u"proxytype", 0, __iniSysConfig__);
    // Turning the proxy off also empties the address, port, user and password, so the old values
    // do not stay in the file.
    for (const char16_t* key : {u"proxyurl", u"proxyport", u"proxyuser", u"proxypasswd"}) write_key(key, u"");
  }
  EndDialog(IDOK);
  return 0;
}
