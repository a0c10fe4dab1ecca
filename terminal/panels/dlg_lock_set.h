// CDlgLockSet: the lock-time setting (dialog template 327, skin window "lock_set_dlg"). The check
// box turns the automatic lock on with the minutes of the edit; OK stores _lockMinutes and
// [remote] locktime of the system configuration file. Minutes must be a whole number from 1 to
// what the idle count holds in milliseconds (int32); anything else gives
// "时间设置错误，请重新设置！" and nothing is written.
//
// Threads: UI thread.
#pragma once

#include <optional>
#include <string>

#include "terminal/panels/skin_dialog.h"

class CDlgLockSet : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 327;

  explicit CDlgLockSet(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  int OnBtnOK(duPlugin* plugin, intptr_t param1, intptr_t param2);
  // param1: 1 checked, 0 unchecked.
  int OnChooseChanged(duPlugin* plugin, intptr_t param1, intptr_t param2);

  static const tagSkinEventEntry<CDlgLockSet> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
};

// The minutes `text` gives (blanks around the digits allowed), or nullopt when it is no whole
// number from 1 up to INT32_MAX / 60000.
std::optional<int32_t> ParseLockMinutes(const std::u16string& text);
