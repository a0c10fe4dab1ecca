// CDlgMainfrmLock: the screen lock (dialog template 323, skin window "main_frame_lock"), shown
// modally by the main frame while it is hidden and locked. The user name stands disabled; the
// typed password's digest must equal the log-on record's to unlock (Enter or the OK button). The
// close buttons ask whether to exit the program; OK closes the main frame.
//
// The frame's m_lockAllowed is 0 from the dialog's creation until it ends (then 1), so neither
// the idle lock nor the tray opens the dialog again while it is up, whatever the user answers.
//
// One object serves every lock of the run (MainFrameLockDialog). Threads: UI thread.
#pragma once

#include "terminal/panels/skin_dialog.h"

class CDlgMainfrmLock : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 323;

  explicit CDlgMainfrmLock(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  // Wrong password: a prompt (shown on the locked screen) and 1; right: ends with OK.
  int OnBtnUnlock(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBtnExit(duPlugin* plugin, intptr_t param1, intptr_t param2);

  static const tagSkinEventEntry<CDlgMainfrmLock> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnDestroy() override;
  BOOL PreTranslateMessage(MSG* msg) override;
};

// The screen-lock dialog of the run, made on first use; never destroyed.
CDlgMainfrmLock& MainFrameLockDialog();
