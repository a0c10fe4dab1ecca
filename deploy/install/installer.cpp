/*
 * Prepares the folders an installation needs and controls the life of its worker thread. The state
 * both threads use lives in a shared block, and the worker gets its own reference to it. Paths
 * must be set before the thread starts, since the strings have no lock; stopping combines a flag,
 * an event and a bounded wait.
 */
#include "deploy/install/installer.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "deploy/install/install_names.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/shell/known_folders.h"
#include "platform/text/text.h"

namespace vexo::deploy {
namespace {

std::u16string special_folder(int csidl, bool create) {
  char16_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, create ? TRUE : FALSE)) return {};
  return path;
}

DWORD install_thread_entry(LPVOID parameter) {
  // Takes over the heap-allocated reference made by StartInstallThread and frees it when the
  // thread's body returns.
  std::unique_ptr<std::shared_ptr<InstallShared>> shared(static_cast<std::shared_ptr<InstallShared>*>(parameter));
  return CInstaller::InstallThreadProc(*shared);
}

}  // namespace

std::u16string DefaultInstallFolder() {
  const char* home = ::getenv("HOME");
  // An unset or relative HOME, such as "data", is passed over for the home folder of the user
  // database, and "/" is the last resort.
  if (home == nullptr || home[0] != '/') {
    const struct passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : "/";
  }
  return path_join(utf8_to_u16(home, OnInvalid::replace).value_or(u"/"), u"HalvernFinance");
}

CInstaller::CInstaller() : shared_(std::make_shared<InstallShared>()) {
  shared_->install_folder = DefaultInstallFolder();
  // A manual-reset event, initially unset: once signalled it stays so, and a wait that begins
  // later still ends at once.
  shared_->stop = share_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

CInstaller::~CInstaller() { Stop(); }

void CInstaller::SetupInstallPaths(HWND notify, const std::u16string& install_folder) {
  shared_->notify = notify;
  shared_->resource_base = kFirstEmbeddedFile;
  // An empty argument keeps the default folder set by the constructor.
  if (!install_folder.empty()) shared_->install_folder = install_folder;
  shared_->desktop_folder = special_folder(CSIDL_DESKTOPDIRECTORY, false);
  shared_->programs_folder = special_folder(CSIDL_PROGRAMS, false);
  const std::u16string appdata = special_folder(CSIDL_APPDATA, true);
  shared_->work_folder = path_join(appdata, u"vexotrader");
  CreateDirectoryW(shared_->work_folder.c_str(), nullptr);
}

bool CInstaller::StartInstallThread() {
  // The handle stays set until Stop clears it, even after the thread's body has returned, so a
  // second start before Stop is refused.
  if (thread_ != nullptr) return false;
  auto* parameter = new std::shared_ptr<InstallShared>(shared_);
  thread_ = CreateThread(nullptr, 0, install_thread_entry, parameter, 0, nullptr);
  if (thread_ == nullptr) {
    // No thread exists to take the reference over, so it is freed here.
    delete parameter;
    return false;
  }
  return true;
}

void CInstaller::Stop() {
  // Cleared before the wait, so the thread can notice it while Stop is waiting. A repeated call
  // finds no handle and returns, which lets the destructor call Stop in any case.
  shared_->running = false;
  if (thread_ == nullptr) return;
  stop_thread(thread_, shared_->stop.get(), 3000, "install thread");
  CloseHandle(thread_);
  thread_ = nullptr;
}

}  // namespace vexo::deploy
