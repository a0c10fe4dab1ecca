// CMainFrame: the installer's frame window. It opens on the first-installation page (page 0), or
// on the reinstall page (page 2) when the registry store records an earlier installation; the
// custom page (1) takes another install folder. An installation checks that no program of the
// product runs, records the installation, starts the install thread of its CInstaller and shows
// its progress on page 4; when the thread has finished it starts the terminal and ends the
// program, or says the installation failed and lets the user close the window.
//
// Ownership: the frame owns its CInstaller (whose destructor stops a running install thread);
// the frame itself is deleted when its window is gone (CFrameWnd). Threads: the UI thread; the
// install thread only posts WM_INSTALL_PROGRESS and WM_INSTALL_FINISHED to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "deploy/install/install_choices.h"
#include "deploy/install/install_window.h"

namespace vexo::deploy {

class CInstaller;

// What the frame says.
inline constexpr char16_t kProgramRunningText[] = u"系统检测到程序正在运行，请退出程序后安装!";
inline constexpr char16_t kFolderRefusedText[] = u"创建安装目录错误，请重新选择安装路径!";
inline constexpr char16_t kInstallFailedText[] = u"安装失败，请重新运行安装程序!";

class CMainFrame : public CInstallWindow {
 public:
  // Makes the installer; the window comes with LoadFrame.
  explicit CMainFrame(duWindowManager* style);
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  const std::u16string& InstallFolder() const { return m_installFolder; }
  // The percent the progress page shows.
  int ShownPercent() const { return m_percent; }
  // True from the start of an installation until it failed.
  bool Installing() const { return m_installing; }

  // The event table and its handlers.
  static const tagSkinEventEntry<CMainFrame> _skinEventEntries[];
  int OnAcceptAgreementChanged(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnUserAgreement(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnOneKeyInstall(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnCustomInstall(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnChangeInstallPath(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnBeginInstall(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnReturn(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnReinstall(duPlugin* plugin, intptr_t param1, intptr_t param2);
  int OnCreateShortcutChanged(duPlugin* plugin, intptr_t param1, intptr_t param2);

  // The install thread's reports: the bar moves in steps of 10 up to `target`; the end starts the
  // terminal (installed == 1) or says the installation failed.
  void OnInstallProgress(int target);
  void OnInstallFinished(int installed);

 protected:
  // Reads the record of an earlier installation and opens on page 2 with its folder, else on
  // page 0 with the agreement accepted; the desktop-entry choice starts checked.
  int OnCreate(CREATESTRUCTW* cs) override;
  // Ignored while an installation runs (the close button is disabled then too).
  void OnClose() override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  int OnSkinEvent(duPlugin* plugin, const duNotifyInfo* info) override;
  const char16_t* ProcessTypeText() const override { return u"正在安装..."; }

 private:
  // Whether `folder` (nullopt: a text that is no folder) may take the installation; says
  // kFolderRefusedText when not.
  bool AcceptFolder(const std::optional<std::u16string>& folder);
  // The steps every installation starts with; false when a running program stopped it.
  bool StartInstallation();

  std::unique_ptr<CInstaller> m_installer;
  InstallRecord m_record;
  std::u16string m_installFolder;
  int m_percent = 0;
  bool m_installing = false;
};

}  // namespace vexo::deploy
