/*
 * Loads the lock time into the dialog when it opens and stores it again on OK, with _lockMinutes
 * as the shared state: 0 means no automatic lock, another value is the minutes. Clicks reach the
 * handlers through the event table, and the typed text has to pass ParseLockMinutes before
 * anything changes.
 */
#include "terminal/panels/dlg_lock_set.h"

#include <cstdint>
#include <limits>

#include "data/datacache/datacache_globals.h"
#include "platform/text/text.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/panels/prompt_dlg.h"
#include "ui/guibase/core/exports.h"
#include "ui/windowbase/modules/ini_functions.h"

namespace {

constexpr char16_t kChoose[] = u"chk_lock_set_dlg_choose";
constexpr char16_t kTimeEdit[] = u"edit_lock_set_dlg_time";
// 2147483647 / 60000 gives 35791, so the minutes times 60000 still fit an int32.
constexpr int32_t kMaxMinutes = std::numeric_limits<int32_t>::max() / 60000;

}  // namespace

std::optional<int32_t> ParseLockMinutes(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(u' ');
  int64_t minutes = 0;
  // The bound is tested after each digit, so minutes is at most 35791 before the next
  // multiplication and long input cannot overflow. " 15 " gives 1, then 15; "1 5" fails on the
  // inner blank.
  for (size_t i = first; i <= last; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    minutes = minutes * 10 + (text[i] - u'0');
    if (minutes > kMaxMinutes) return std::nullopt;
  }
  if (minutes < 1) return std::nullopt;
  return static_cast<int32_t>(minutes);
}

const tagSkinEventEntry<CDlgLockSet> CDlgLockSet::_skinEventEntries[] = {
    {u"btn_lock_set_dlg_close", DUM_BTNCLICK, &CDlgLockSet::OnSkinCancel},
    {u"btn_lock_set_dlg_exit", DUM_BTNCLICK, &CDlgLockSet::OnSkinCancel},
    {u"btn_lock_set_dlg_OK", DUM_BTNCLICK, &CDlgLockSet::OnBtnOK},
    {kChoose, DUM_CKCLICK, &CDlgLockSet::OnChooseChanged},
    {nullptr, 0, nullptr},
};

CDlgLockSet::CDlgLockSet(duWindowManager* style, CWnd* parent) : CSkinDialog(kTemplateId, u"lock_set_dlg", style, parent) {}

int CDlgLockSet::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CDlgLockSet::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  SetChecked(kChoose, _lockMinutes != 0);
  SetElementEnabled(kTimeEdit, _lockMinutes != 0);
  if (_lockMinutes != 0) SetElementText(kTimeEdit, vexo::format(u"%d", _lockMinutes));
  return 0;
}

BOOL CDlgLockSet::PreTranslateMessage(MSG* msg) {
  // FALSE lets the message go on to its normal handling after the search is cleared.
  if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) ClearKeyboardSearch();
  return FALSE;
}

int CDlgLockSet::OnChooseChanged(duPlugin*, intptr_t param1, intptr_t) {
  SetElementEnabled(kTimeEdit, param1 != 0);
  return 0;
}

int CDlgLockSet::OnBtnOK(duPlugin*, intptr_t, intptr_t) {
  int32_t minutes = 0;
  // An unchecked box stores 0 whatever the edit holds; bad text with the box checked leaves the
  // dialog open.
  if (IsChecked(kChoose)) {
    const std::optional<int32_t> typed = ParseLockMinutes(ElementText(kTimeEdit));
    if (!typed) {
      ShowPromptBox(m_hWnd, u"时间设置错误，请重新设置！", false, false);
      return 0;
    }
    minutes = *typed;
  }
  _lockMinutes = minutes;
  vexoWriteInt(u"remote", u"locktime", _lockMinutes, __iniSysConfig__);
  EndDialog(IDOK);
  return 0;
}
