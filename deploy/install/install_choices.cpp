/*
 * Keeps the record of an installation in the registry store and judges folders and running
 * programs for the installer. ReadInstallRecord and WriteInstallInfo use the same key, so what one
 * run writes the next can read. The InstallRecord that was read is passed to
 * IsUsableInstallFolder, which compares it with the folder on disk. No function here keeps state
 * between calls; failures come back as false, an empty value or std::nullopt.
 */
#include "deploy/install/install_choices.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "deploy/install/install_names.h"
#include "deploy/install/reg_key.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/process.h"

namespace vexo::deploy {

InstallRecord ReadInstallRecord() {
  InstallRecord record;
  CRegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kProductKey) != ERROR_SUCCESS) return record;
  // A missing value is an empty optional, which compares unequal to "1", so the flag stays false.
  record.first_run_done = key.QueryStringValue(u"bFirstRun", 9) == std::u16string(u"1");
  record.install_path = key.QueryStringValue(u"installPath", MAX_PATH - 1).value_or(u"");
  key.Flush();
  return record;
}

bool WriteInstallInfo(const std::u16string& folder) {
  CRegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kProductKey) != ERROR_SUCCESS) return false;
  // Here and below `ok` stands on the right of &&, so a failed value does not keep the later ones
  // from being written.
  bool ok = key.SetStringValue(u"bFirstRun", u"1") == ERROR_SUCCESS;
  ok = key.SetStringValue(u"version", kProductVersion) == ERROR_SUCCESS && ok;
  ok = key.SetStringValue(u"installPath", folder.c_str()) == ERROR_SUCCESS && ok;
  ok = key.SetStringValue(u"appName", kProductName) == ERROR_SUCCESS && ok;
  return key.Flush() == ERROR_SUCCESS && ok;
}

// "/opt/app//" becomes "/opt/app" and then "/opt/app/vexotrader". A lone "/" is not stripped to
// nothing. The search is case-sensitive and covers the whole text, so "/opt/vexotrader2" is kept
// as it is.
std::optional<std::u16string> CustomInstallFolder(const std::u16string& text) {
  std::u16string folder = text;
  while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.pop_back();
  if (folder.empty() || (folder[0] != u'/' && folder[0] != u'\\')) return std::nullopt;
  if (folder.find(u"vexotrader") == std::u16string::npos) folder = path_join(folder, u"vexotrader");
  return folder;
}

bool CreateFolderChain(const std::u16string& path) {
  if (path.empty() || (path[0] != u'/' && path[0] != u'\\')) return false;
  const std::optional<std::string> native = native_path(path);
  if (!native) return false;
  std::error_code error;
  std::filesystem::create_directories(*native, error);
  // The folder itself is tested because create_directories also returns false when the folder
  // already existed.
  return std::filesystem::is_directory(*native, error);
}

bool IsUsableInstallFolder(const std::u16string& folder, const InstallRecord& record) {
  const std::optional<std::string> native = native_path(folder);
  if (!native) return false;
  std::error_code error;
  if (!std::filesystem::exists(*native, error)) return true;
  if (!std::filesystem::is_directory(*native, error)) return false;
  if (std::filesystem::is_empty(*native, error)) return true;
  // Both paths go through the same join before they are compared. An empty recorded path is ruled
  // out first, so a missing record does not count as a match.
  if (!record.install_path.empty() && path_join(record.install_path, u"") == path_join(folder, u"")) return true;
  const std::optional<std::string> list = native_path(path_join(folder, kInstalledFilesList));
  return list && std::filesystem::is_regular_file(*list, error);
}

std::u16string RunningProductProgram() {
  for (const char16_t* name : {u"vexoTrader", u"vexoDataDownload"}) {
    if (!find_processes_by_name(name).empty()) return name;
  }
  return {};
}

}  // namespace vexo::deploy
