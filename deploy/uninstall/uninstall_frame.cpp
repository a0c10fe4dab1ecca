/*
 * Carries out the removal inside one button handler, from the running-program check to the finish
 * page. OnUninstall first copies the registry record into members, and the later steps work from
 * those members, so the record can be deleted halfway through. Shortcuts go first, then the
 * registry keys, the installed files and the work folder. A step that fails does not stop the ones
 * after it; at most it leaves a debug line.
 */
#include "deploy/uninstall/uninstall_frame.h"

#include "deploy/install/install_names.h"
#include "deploy/install/reg_key.h"
#include "deploy/uninstall/remove_files.h"
#include "platform/config/registry.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/shell/known_folders.h"
#include "platform/shell/shell_link.h"
#include "platform/window/window.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"

namespace vexo::uninstall {
namespace {

void log_line(const std::u16string& text) { OutputDebugStringW((u"uninstall: " + text).c_str()); }

// An empty result means the folder could not be found; DeleteShortcuts then skips the entries
// below it.
std::u16string special_folder(int csidl) {
  char16_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
  return path;
}

// Callers pass a path ending in .lnk and shell_link_file gives the file that stands for it on
// disk. The result of the delete is ignored, so an entry that is already gone does no harm.
void delete_link(const std::u16string& link) { DeleteFileW(shell_link_file(link).c_str()); }

}  // namespace

// The table is handed on without a count and ends in a row of nulls, so new rows belong above that
// one.
const tagSkinEventEntry<CMainFrame> CMainFrame::_skinEventEntries[] = {
    {deploy::kCloseButton, DUM_BTNCLICK, &CMainFrame::OnQuit},
    {kClearUserDataCheck, DUM_CKCLICK, &CMainFrame::OnClearUserDataChanged},
    {u"btn_install_uninstall_config", DUM_BTNCLICK, &CMainFrame::OnUninstall},
    {u"btn_install_uninstall_cancle", DUM_BTNCLICK, &CMainFrame::OnQuit},
    {u"btn_install_finish_uninstall", DUM_BTNCLICK, &CMainFrame::OnQuit},
    {nullptr, 0, nullptr},
};

CMainFrame::CMainFrame(duWindowManager* style) : CInstallWindow(style) {
  m_strTitle = deploy::kUninstallShortcutName;
}

// The base class has to run first, since it attaches the skin window that ShowLayout needs; -1
// makes the window's creation fail.
int CMainFrame::OnCreate(CREATESTRUCTW* cs) {
  if (CInstallWindow::OnCreate(cs) == -1) return -1;
  ShowLayout(deploy::kPageUninstall);
  return 0;
}

int CMainFrame::OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) {
  if (plugin == nullptr || plugin->GetName() == nullptr) return 0;
  return route_skin_event(this, _skinEventEntries, plugin, plugin->GetName(), info, MatchString);
}

// The state is read from the checkbox and not toggled here, so the member cannot drift from what
// is shown: after three clicks the box is checked and the value is 1.
int CMainFrame::OnClearUserDataChanged(duPlugin*, intptr_t, intptr_t) {
  m_clearUserData = IsElementChecked(kClearUserDataCheck) ? 1 : 0;
  return 0;
}

int CMainFrame::OnUninstall(duPlugin*, intptr_t, intptr_t) {
  // This comes before any change, so when a program of the product runs, the question page, the
  // files and the records stay as they are.
  if (StopForRunningProgram(kProgramRunningText)) return 0;
  SetElementDisabled(deploy::kCloseButton, true);
  m_percents.clear();
  ShowLayout(deploy::kPageProcess);
  // Must come before DeleteRegistryKeys, which deletes the key that the install folder and the
  // display name are read from.
  ReadInstallInfo();
  DeleteShortcuts();
  SetProgress(20);
  DeleteRegistryKeys();
  SetProgress(50);
  if (m_clearUserData != 0) {
    DeleteFolder(m_installFolder);
  } else if (!RemoveInstalledFiles(m_installFolder)) {
    log_line(u"the installed files were not all removed");
  }
  ClearAppDataFolder(m_workFolder);
  SetProgress(100);
  if (CurrentPage() != deploy::kPageFinishUninstall) {
    ShowLayout(deploy::kPageFinishUninstall);
    SetElementDisabled(deploy::kCloseButton, false);
  }
  return 0;
}

void CMainFrame::SetProgress(int percent) {
  CInstallWindow::SetProgress(percent);
  m_percents.push_back(percent);
}

void CMainFrame::ReadInstallInfo() {
  // Cleared first, so a key that does not open leaves both values empty instead of those of an
  // earlier run.
  m_installFolder.clear();
  m_displayName.clear();
  deploy::CRegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, deploy::kProductKey) == ERROR_SUCCESS) {
    // MAX_PATH - 1 is 259, so a recorded path of 300 characters reads as empty and no install
    // folder is removed for it.
    m_installFolder = key.QueryStringValue(u"installPath", MAX_PATH - 1).value_or(u"");
    m_displayName = key.QueryStringValue(u"appName", MAX_PATH - 1).value_or(u"");
    key.Flush();
  }
  m_workFolder = path_join(special_folder(CSIDL_APPDATA), u"vexotrader");
}

void CMainFrame::DeleteShortcuts() {
  const std::u16string& name = m_displayName;
  // Both forms become file names below. The name comes from the registry, and one such as
  // "../Desktop/x" would otherwise lead out of the menu folder.
  if (!is_safe_component(name) || !is_safe_component(u"卸载" + name)) {
    log_line(u"the display name is no file name; no desktop entry is deleted");
    return;
  }
  const std::u16string desktop = special_folder(CSIDL_DESKTOPDIRECTORY);
  const std::u16string programs = special_folder(CSIDL_PROGRAMS);
  if (!desktop.empty()) delete_link(path_join(desktop, name + u".lnk"));
  if (programs.empty()) return;
  const std::u16string menu = path_join(programs, name);
  delete_link(path_join(menu, name + u".lnk"));
  delete_link(path_join(menu, u"卸载" + name + u".lnk"));
  // Only an empty folder can be removed this way, so it has to follow the two deletes, and a menu
  // folder with other entries in it stays.
  RemoveDirectoryW(menu.c_str());
}

void CMainFrame::DeleteRegistryKeys() {
  HKEY software = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &software) == ERROR_SUCCESS) {
    RegDeleteKeyW(software, u"VEXOTRADER");
    RegCloseKey(software);
  }
  const std::u16string uninstall_key = deploy::kUninstallKeyPrefix;
  HKEY entries = nullptr;
  // The prefix ends in a separator; dropping that last character gives the parent key, which is
  // opened to delete the product's entry below it. The entry goes by the fixed product name, so a
  // changed display name does not leave it behind.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, uninstall_key.substr(0, uninstall_key.size() - 1).c_str(), 0, KEY_ALL_ACCESS,
                    &entries) == ERROR_SUCCESS) {
    RegDeleteKeyW(entries, deploy::kProductName);
    RegCloseKey(entries);
  }
}

bool CMainFrame::DeleteFolder(const std::u16string& path) { return RemoveInstallFolder(path); }

void CMainFrame::ClearAppDataFolder(const std::u16string& path) {
  if (!path.empty() && !ClearFolderExcept(path, kUninstallerFile)) log_line(u"the work folder was not emptied whole");
}

}  // namespace vexo::uninstall
