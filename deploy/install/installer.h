// CInstaller: the install engine of feskoTradeInstall. The frame window (UI thread) owns it, sets
// its paths and flags, and starts the install thread, which writes the embedded files into the
// work folder, unpacks the application into the install folder and the font into the user's font
// folder, makes the desktop entries, records fonts and the uninstall entry in the registry store,
// and reports to the frame with posted WM_INSTALL_PROGRESS / WM_INSTALL_FINISHED only.
//
// Threads: the UI thread calls every member; the install thread reads the shared state
// (InstallShared) it holds a share of, so a thread still running after the stop's bounded wait
// keeps what it reads alive. The flags are atomics.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/types.h"

namespace vexo::deploy {

// What the frame and the install thread share.
struct InstallShared {
  std::atomic<bool> desktop_shortcut{true};  // follows "checkbox_install_wnd_create_shortcut"
  std::atomic<bool> running{true};           // cleared to stop the thread between items
  std::u16string install_folder;             // fixed before the thread starts
  std::u16string desktop_folder;
  std::u16string programs_folder;
  std::u16string work_folder;
  int resource_base = 0;                     // number of the first embedded file
  HWND notify = nullptr;                     // the frame window
  SharedHandle stop;                         // set by the stop; ends the thread's pause
};

class CInstaller {
 public:
  CInstaller();
  // Stops a running install thread (vexo::stop_thread, bounded) and lets go of it.
  virtual ~CInstaller();
  CInstaller(const CInstaller&) = delete;
  CInstaller& operator=(const CInstaller&) = delete;

  // The frame window to report to and the install folder (a non-empty one replaces the default
  // "$HOME/HalvernFinance"); the user's desktop, programs and work folders (created).
  void SetupInstallPaths(HWND notify, const std::u16string& install_folder);
  // Starts the install thread; false when it is already running or cannot start.
  bool StartInstallThread();
  // The user's desktop-entry choice (UI thread; the thread reads it when it makes the entries).
  void SetDesktopShortcut(bool on) { shared_->desktop_shortcut = on; }
  // Asks the thread to stop and waits a bounded time for it.
  void Stop();

  const InstallShared& shared() const { return *shared_; }

  // The install thread's body (also called directly by tests): returns 0.
  static DWORD InstallThreadProc(std::shared_ptr<InstallShared> shared);
  // Writes a desktop entry "link" (a ".lnk" name) that starts `target` with `arguments`.
  static bool CreateShortcut(const std::u16string& target, const std::u16string& link,
                             const std::u16string& arguments, const std::u16string& description);
  // The font values of the registry store name the font file of the font archive.
  static bool AreFontsRegistered();
  static bool RegisterFonts();
  static bool WriteUninstallEntry(const InstallShared& shared);

 private:
  std::shared_ptr<InstallShared> shared_;
  HANDLE thread_ = nullptr;
};

// "$HOME/HalvernFinance": the default install folder.
std::u16string DefaultInstallFolder();

}  // namespace vexo::deploy
