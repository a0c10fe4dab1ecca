/*
 * Drives the installer's pages from button events to a finished or failed installation. Creation
 * reads the earlier record and picks the opening page; the skin's events are then matched against
 * a table that names a handler for each. The three ways to install differ in how they settle the
 * folder, and all meet in StartInstallation, which starts the worker thread. The worker's posted
 * messages come back through WindowProc, move the bar and finally end the program or report the
 * failure. The installing flag blocks closing in between.
 */
#include "deploy/install/main_frame.h"

#include "deploy/install/dlg_agreement.h"
#include "deploy/install/install_names.h"
#include "deploy/install/installer.h"
#include "platform/com/com.h"
#include "platform/files/path.h"
#include "platform/kernel/process.h"
#include "platform/shell/file_dialog.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"

namespace vexo::deploy {
namespace {

constexpr char16_t kAgreementCheck[] = u"checkbox_install_wnd_accept_agreement";
constexpr char16_t kShortcutCheck[] = u"checkbox_install_wnd_create_shortcut";
constexpr char16_t kPathEdit[] = u"edit_install_wnd_path";
// The two buttons the agreement check box enables.
constexpr const char16_t* kAgreementButtons[] = {u"btn_install_one_key_install", u"btn_install_wnd_custom"};

void log_line(const std::u16string& text) { OutputDebugStringW((u"installer: " + text).c_str()); }

}  // namespace

// Each row pairs an element name and an event code with a handler, and two buttons share
// OnReinstall. The row of nulls closes the table, so new rows belong above it.
const tagSkinEventEntry<CMainFrame> CMainFrame::_skinEventEntries[] = {
    {kCloseButton, DUM_BTNCLICK, &CMainFrame::OnQuit},
    {kAgreementCheck, DUM_CKCLICK, &CMainFrame::OnAcceptAgreementChanged},
    {u"btn_install_wnd_user_agreement", DUM_BTNCLICK, &CMainFrame::OnUserAgreement},
    {u"btn_install_one_key_install", DUM_BTNCLICK, &CMainFrame::OnOneKeyInstall},
    {u"btn_install_wnd_custom", DUM_BTNCLICK, &CMainFrame::OnCustomInstall},
    {u"btn_install_path_change", DUM_BTNCLICK, &CMainFrame::OnChangeInstallPath},
    {u"btn_install_begin_create", DUM_BTNCLICK, &CMainFrame::OnBeginInstall},
    {u"btn_install_return", DUM_BTNCLICK, &CMainFrame::OnReturn},
    {u"btn_install_one_key_reinstall", DUM_BTNCLICK, &CMainFrame::OnReinstall},
    {u"btn_install_one_key_break_install", DUM_BTNCLICK, &CMainFrame::OnReinstall},
    {kShortcutCheck, DUM_CKCLICK, &CMainFrame::OnCreateShortcutChanged},
    {nullptr, 0, nullptr},
};

CMainFrame::CMainFrame(duWindowManager* style)
    : CInstallWindow(style), m_installer(std::make_unique<CInstaller>()), m_installFolder(DefaultInstallFolder()) {
  m_strTitle = std::u16string(kProductName) + u" 安装向导";
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(CREATESTRUCTW* cs) {
  if (CInstallWindow::OnCreate(cs) == -1) return -1;
  // The record is kept as a member because AcceptFolder later judges chosen folders against it.
  m_record = ReadInstallRecord();
  if (m_record.first_run_done) {
    // A record without a path still opens the reinstall page, but the default folder from the
    // constructor stays in force.
    if (!m_record.install_path.empty()) m_installFolder = m_record.install_path;
    ShowLayout(kPageCoverage);
  } else {
    ShowLayout(kPageFirst);
    SetElementChecked(kAgreementCheck, true);
  }
  SetElementChecked(kShortcutCheck, true);
  return 0;
}

void CMainFrame::OnClose() {
  // Returning without the base call leaves the window open. This also covers close requests that
  // do not come from the skin's button, which StartInstallation disables separately.
  if (m_installing) return;
  CInstallWindow::OnClose();
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  // Both worker messages carry their number in WPARAM and are handled on the UI thread, so the
  // handlers may touch elements freely. Anything else goes to the base, which picks out the skin
  // events.
  if (msg == WM_INSTALL_PROGRESS) {
    OnInstallProgress(static_cast<int>(w));
    return 0;
  }
  if (msg == WM_INSTALL_FINISHED) {
    OnInstallFinished(static_cast<int>(w));
    return 0;
  }
  return CInstallWindow::WindowProc(msg, w, l);
}

int CMainFrame::OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) {
  // Events are matched by element name, so one without a name has no row to match.
  if (plugin == nullptr || plugin->GetName() == nullptr) return 0;
  return route_skin_event(this, _skinEventEntries, plugin, plugin->GetName(), info, MatchString);
}

// --- Handlers --------------------------------------------------------------------------------------

int CMainFrame::OnAcceptAgreementChanged(duPlugin*, intptr_t, intptr_t) {
  // The state is read back from the check box and not from the event's parameters. Unchecking it
  // disables both install buttons, checking it enables them again.
  const bool accepted = IsElementChecked(kAgreementCheck);
  for (const char16_t* name : kAgreementButtons) SetElementDisabled(name, !accepted);
  return 0;
}

int CMainFrame::OnUserAgreement(duPlugin*, intptr_t, intptr_t) {
  DlgAgreement dialog(this);
  dialog.DoModal();
  return 0;
}

int CMainFrame::OnCreateShortcutChanged(duPlugin*, intptr_t param1, intptr_t) {
  m_installer->SetDesktopShortcut(param1 != 0);
  return 0;
}

int CMainFrame::OnCustomInstall(duPlugin*, intptr_t, intptr_t) {
  ShowLayout(kPageChoose);
  // The edit starts from the default folder each time this page is opened. OnBeginInstall reads
  // the edit, so its text decides where a custom installation goes.
  SetElementText(kPathEdit, DefaultInstallFolder());
  return 0;
}

int CMainFrame::OnReturn(duPlugin*, intptr_t, intptr_t) {
  ShowLayout(kPageFirst);
  return 0;
}

int CMainFrame::OnChangeInstallPath(duPlugin*, intptr_t, intptr_t) {
  BROWSEINFOW info{};
  info.hwndOwner = m_hWnd;
  info.lpszTitle = u"请选择文件夹";
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  // A null result means that no folder was chosen; the previous one and the edit stay as they are.
  if (chosen == nullptr) return 0;
  WCHAR path[MAX_PATH] = {};
  // A chosen item without a file system path fails here and leaves the previous folder, which is
  // then written back to the edit.
  if (SHGetPathFromIDListW(chosen, path)) m_installFolder = path;
  // The item list returned by the shell belongs to the caller and must be freed with the COM
  // allocator.
  CoTaskMemFree(chosen);
  SetElementText(kPathEdit, m_installFolder);
  return 0;
}

int CMainFrame::OnOneKeyInstall(duPlugin*, intptr_t, intptr_t) {
  // Uses the default folder whatever was picked on the custom page, and takes it over only once it
  // has been accepted.
  const std::u16string folder = DefaultInstallFolder();
  if (!AcceptFolder(folder)) return 0;
  m_installFolder = folder;
  StartInstallation();
  return 0;
}

int CMainFrame::OnReinstall(duPlugin*, intptr_t, intptr_t) {
  // Installs into the folder that OnCreate settled, normally the recorded one.
  StartInstallation();
  return 0;
}

int CMainFrame::OnBeginInstall(duPlugin*, intptr_t, intptr_t) {
  const std::optional<std::u16string> folder = CustomInstallFolder(ElementText(kPathEdit));
  // An edit text that is no folder arrives as nullopt and is refused here, which is what makes the
  // dereferences below valid.
  if (!AcceptFolder(folder)) return 0;
  // The folder is created before it is taken over, so a failure leaves the user on the page with
  // the old choice unchanged.
  if (!CreateFolderChain(*folder)) {
    MessageBoxW(m_hWnd, kFolderRefusedText, kProductName, MB_OK);
    return 0;
  }
  m_installFolder = *folder;
  StartInstallation();
  return 0;
}

// --- Installation ----------------------------------------------------------------------------------

bool CMainFrame::AcceptFolder(const std::optional<std::u16string>& folder) {
  if (folder && IsUsableInstallFolder(*folder, m_record)) return true;
  MessageBoxW(m_hWnd, kFolderRefusedText, kProductName, MB_OK);
  return false;
}

bool CMainFrame::StartInstallation() {
  // This check comes before any change to the disk or the record. On true the program is already
  // quitting, so nothing more may start.
  if (StopForRunningProgram(kProgramRunningText)) return false;
  SetElementDisabled(kCloseButton, true);
  CreateFolderChain(m_installFolder);
  ShowLayout(kPageProcess);
  if (!WriteInstallInfo(m_installFolder)) log_line(u"the installation record could not be written");
  // The paths must be in place before the thread starts, because it reads them without a lock.
  m_installer->SetupInstallPaths(m_hWnd, m_installFolder);
  // Set before the start attempt, since the failure branch below clears it again through
  // OnInstallFinished.
  m_installing = true;
  if (!m_installer->StartInstallThread()) {
    log_line(u"the install thread did not start");
    // A thread that did not start is reported like a failed installation. The function still
    // returns true, as false stands for a running program.
    OnInstallFinished(0);
  }
  return true;
}

void CMainFrame::OnInstallProgress(int target) {
  // Moves in tens until the target is reached or passed: from 0, a target of 25 shows 10, 20 and
  // 30. A target at or below the shown percent changes nothing, so the bar does not run backwards.
  while (m_percent < target) {
    m_percent += 10;
    SetProgress(m_percent);
  }
}

void CMainFrame::OnInstallFinished(int installed) {
  if (installed == 0) {
    // The flag is cleared and the close button enabled before the message box, so the window can
    // be closed once the box is gone. The page stays as it is, with the failure as its type text.
    m_installing = false;
    SetElementText(kProgressType, kInstallFailedText);
    SetElementDisabled(kCloseButton, false);
    MessageBoxW(m_hWnd, kInstallFailedText, kProductName, MB_OK);
    return;
  }
  const std::u16string terminal = path_join(m_installFolder, u"vexoTrader");
  // A result of 0 means that no process was started. That is just logged, and the installer ends
  // all the same because the files are in place.
  if (start_process(terminal, {}) == 0) log_line(u"the terminal could not be started: " + terminal);
  m_installing = false;
  PostQuitMessage(0);
}

}  // namespace vexo::deploy
