// CMainFrame: the uninstaller's frame window, on the installer's skin. It opens on the question
// page (page 3) with the clear-user-data choice; the removal shows page 4 with its progress and
// ends on page 5. The removal runs on the UI thread: the desktop entries, the registry records,
// the install folder (whole when the user chose to clear the user data, else only the installed
// files) and the work folder except the uninstaller itself.
//
// Ownership: the frame is deleted when its window is gone (CFrameWnd). Threads: the UI thread.
#pragma once

#include <string>
#include <vector>

#include "deploy/install/install_window.h"

namespace vexo::uninstall {

// What the frame says when a program of the product runs.
inline constexpr char16_t kProgramRunningText[] = u"系统检测到程序正在运行，请退出程序后卸载!";
inline constexpr char16_t kClearUserDataCheck[] = u"checkbox_clear_user_data";
// The uninstaller's own file in the work folder, which stays.
inline constexpr char16_t kUninstallerFile[] = u"uninstall";

class CMainFrame : public deploy::CInstallWindow {
 public:
  explicit CMainFrame(duWindowManager* style);

  int ClearUserData() const { return m_clearUserData; }
  const std::u16string& InstallFolder() const { return m_installFolder; }
  const std::u16string& WorkFolder() const { return m_workFolder; }
  const std::u16string& DisplayName() const { return m_displayName; }
  // The percents the last removal showed, in order.
  const std::vector<int>& ShownPercents() const { return m_percents; }

  // The event table and its handlers.
  static const tagSkinEventEntry<CMainFrame> _skinEventEntries[];
  int OnClearUserDataChanged(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnUninstall(duPlugin* plugin, intptr_t param1, intptr_t param2);

  // The progress bar and its text at `percent`, remembered in ShownPercents.
  void SetProgress(int percent);
  // Reads the install folder and display name of the registry record (a value that is missing or
  // does not fit 259 characters counts as empty) and sets the work folder.
  void ReadInstallInfo();
  // Deletes the desktop entry, the two menu entries and the menu folder when it is left empty.
  // Nothing when the display name is no usable file name.
  void DeleteShortcuts();
  // Deletes the registry record and the uninstall entry of the fixed product name (keys that
  // still have sub-keys stay).
  void DeleteRegistryKeys();
  // Removes the install folder `path` whole (see RemoveInstallFolder: refused for a folder that is
  // not an installation's). True for an empty path and when it is gone.
  bool DeleteFolder(const std::u16string& path);
  // Empties the work folder `path` except the uninstaller; the folder stays.
  void ClearAppDataFolder(const std::u16string& path);

 protected:
  // Attaches the skin window and shows page 3.
  int OnCreate(CREATESTRUCTW* cs) override;
  int OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) override;
  const char16_t* ProcessTypeText() const override { return u"正在卸载..."; }

 private:
  int32_t m_clearUserData = 0;
  std::u16string m_installFolder;
  std::u16string m_workFolder;
  std::u16string m_displayName;
  std::vector<int> m_percents;
};

}  // namespace vexo::uninstall
