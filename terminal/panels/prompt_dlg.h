// CPromptDlg: the terminal's modal message box (dialog template 320, skin window
// "system_prompt_dlg", caption "系统提示"): a message with OK, or a question with OK and "取消".
// A message with a line break uses the multi-line static, any other the one-line static.
//
// The locked screen: while the main frame's screen is locked (panel_frame.h) a box without
// `m_showAlways` closes at once (DoModal gives 2). A question ends so; a plain message is kept
// and shown by ShowKeptPrompts after the unlock, in the order the messages came, so a failure
// that arrives while the user is away is still seen.
//
// Threads: a box runs on the thread that calls DoModal; a thread other than its owner's shows it
// without an owner, so only that thread waits. The kept messages are shared under a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/panels/skin_dialog.h"

class CPromptDlg : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 320;

  // A box on `style` (null: the application's skin) owned by `parent` (null: the main window).
  explicit CPromptDlg(duWindowManager* style = nullptr, CWnd* parent = nullptr);

  std::u16string m_message;        // the text shown
  char16_t m_caption[50];          // "系统提示"
  int32_t m_questionMode = 0;      // 1: OK and "取消"
  int32_t m_showAlways = 0;        // 1: shown on the locked screen too
  HWND* m_shownBox = nullptr;      // when set: the box's window while it shows, null after

  // 1 when OK ended the box, 2 otherwise; on the locked screen (see above) 2 at once.
  INT_PTR DoModal() override;

  // Event table rows: the two close buttons cancel, the OK button confirms (all DUM_BTNCLICK).
  static const tagSkinEventEntry<CPromptDlg> _skinEventEntries[];

 protected:
  int RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) override;
  int OnCreate(CREATESTRUCTW* cs) override;
  // Escape posts WM_CLOSE; keys never reach the dialog manager.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL PreTranslateMessage(MSG* msg) override;
};

// Shows `text` in a CPromptDlg (question: OK and "取消"); returns 1 for OK, 2 otherwise. `owner`
// may be null or a window of another thread (then the box has no owner). `shown` (may be null):
// holds the box's window while it shows (EndDialog on it closes the box with 2), null after.
// This is the shell's prompt function once InstallPanels ran.
int ShowPromptBox(HWND owner, const std::u16string& text, bool question, bool showAlways, HWND* shown = nullptr);

// Shows, one box after the other on the calling thread, the messages kept while the screen was
// locked, oldest first, and forgets them. The frame calls it after clearing m_locked.
void ShowKeptPrompts(HWND owner);
// The messages kept now, oldest first.
std::vector<std::u16string> KeptPrompts();
