#include "terminal/panels/prompt_dlg.h"

#include <deque>
#include <mutex>

#include "platform/user/input.h"
#include "platform/window/window.h"
#include "terminal/panels/panel_frame.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

constexpr char16_t kOneLine[] = u"static_system_prompt_dlg_help";
constexpr char16_t kMultiLine[] = u"staticex_system_prompt_dlg_help";
constexpr char16_t kCloseWindow[] = u"btn_system_prompt_dlg_close_window";
constexpr char16_t kOk[] = u"btn_system_prompt_dlg_OK";

// Messages that arrived while the screen was locked, oldest first.
struct KeptMessages {
  std::mutex lock;
  std::deque<std::u16string> texts;
};

KeptMessages& kept() {
  static KeptMessages* value = new KeptMessages;  // prompts may come from threads until exit
  return *value;
}

void keep(const std::u16string& text) {
  std::lock_guard<std::mutex> hold(kept().lock);
  kept().texts.push_back(text);
}

}  // namespace

const tagSkinEventEntry<CPromptDlg> CPromptDlg::_skinEventEntries[] = {
    {u"btn_system_prompt_dlg_close", DUM_BTNCLICK, &CPromptDlg::OnSkinCancel},
    {kCloseWindow, DUM_BTNCLICK, &CPromptDlg::OnSkinCancel},
    {kOk, DUM_BTNCLICK, &CPromptDlg::OnSkinOK},
    {nullptr, 0, nullptr},
};

CPromptDlg::CPromptDlg(duWindowManager* style, CWnd* parent)
    : CSkinDialog(kTemplateId, u"system_prompt_dlg", style, parent), m_caption(u"系统提示") {}

int CPromptDlg::RouteSkinEvent(duPlugin* plugin, const char16_t* name, const duNotifyInfo* info) {
  return route_skin_event(this, _skinEventEntries, plugin, name, info, MatchString);
}

int CPromptDlg::OnCreate(CREATESTRUCTW* cs) {
  if (CSkinDialog::OnCreate(cs) == -1) return -1;
  SetWindowTextW(m_hWnd, m_caption);
  SetElementText(u"system_prompt_dlg", m_caption);
  const bool multiLine = m_message.find(u"\r\n") != std::u16string::npos;
  SetElementText(multiLine ? kMultiLine : kOneLine, m_message);
  SetElementVisible(kMultiLine, multiLine);
  SetElementVisible(kOneLine, !multiLine);
  if (m_questionMode != 0) {
    SetElementText(kCloseWindow, u"取消");
    SetElementVisible(kOk, true);
  }
  if (m_shownBox != nullptr) *m_shownBox = m_hWnd;
  return 0;
}

INT_PTR CPromptDlg::DoModal() {
  // The locked screen shows no box: it ends at once; a plain message waits for the unlock.
  if (PanelFrameLocked() && m_showAlways == 0) {
    if (m_questionMode == 0) keep(m_message);
    return IDCANCEL;
  }
  return CSkinDialog::DoModal();
}

void CPromptDlg::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key == VK_ESCAPE) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  CSkinDialog::OnKeyDown(key, repeat, flags);
}

BOOL CPromptDlg::PreTranslateMessage(MSG*) { return FALSE; }

int ShowPromptBox(HWND owner, const std::u16string& text, bool question, bool showAlways, HWND* shown) {
  // A box of another thread's window would disable that window from here: such a box has no
  // owner, and only the calling thread waits for it.
  CWnd noOwner;
  const bool ownThread = owner != nullptr && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId();
  CPromptDlg dialog(nullptr, ownThread ? CWnd::FromHandle(owner) : &noOwner);
  dialog.m_message = text;
  dialog.m_questionMode = question ? 1 : 0;
  dialog.m_showAlways = showAlways ? 1 : 0;
  dialog.m_shownBox = shown;
  const INT_PTR answer = dialog.DoModal();
  if (shown != nullptr) *shown = nullptr;
  return answer == IDOK ? 1 : 2;
}

void ShowKeptPrompts(HWND owner) {
  // Still locked: a box shown now would only be kept again.
  while (!PanelFrameLocked()) {
    std::u16string text;
    {
      std::lock_guard<std::mutex> hold(kept().lock);
      if (kept().texts.empty()) return;
      text = std::move(kept().texts.front());
      kept().texts.pop_front();
    }
    ShowPromptBox(owner, text, false, false);
  }
}

std::vector<std::u16string> KeptPrompts() {
  std::lock_guard<std::mutex> hold(kept().lock);
  return {kept().texts.begin(), kept().texts.end()};
}
