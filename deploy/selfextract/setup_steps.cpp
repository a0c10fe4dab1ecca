/*
 * Turns the zip carried inside the program into a running installer. The work folder's path is the
 * only value passed between the steps; everything else travels through the disk. One step leaves a
 * zip in the folder, the next unpacks whatever zips it finds there, and the last starts the
 * program that came out, so their order is fixed. A failed write does not stop the later steps.
 */
#include "deploy/selfextract/setup_steps.h"

#include <map>
#include <vector>

#include "deploy/archive/extract_items.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/gdi/data_resource.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/process.h"
#include "platform/shell/known_folders.h"
#include "platform/window/messagebox.h"

namespace vexo::deploy {

std::u16string SetupWorkFolder() {
  char16_t appdata[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, appdata, CSIDL_APPDATA, TRUE)) return {};
  const std::u16string work = path_join(appdata, u"vexotrader");
  // On a later run the folder already exists and this call fails, so its result is not looked at.
  CreateDirectoryW(work.c_str(), nullptr);
  return work;
}

bool WriteSetupArchive(const std::u16string& work_folder) {
  // A failure at any lookup passes on as null, so one test below covers all three.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kSetupArchiveResource), u"CUSTOM");
  HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(nullptr, found);
  const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
  if (bytes == nullptr) return false;
  const DWORD size = SizeofResource(nullptr, found);
  const std::u16string path = path_join(work_folder, u"vexotrader_setup.zip");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

void ExtractSetupArchives(const std::u16string& work_folder) {
  std::map<std::u16string, std::vector<std::u16string>> found;
  FindZipFiles(work_folder.c_str(), found);
  // Shared by all archives, so the pause before the first write comes once, not once per archive.
  ExtractRun run;
  // The key must be the string given to FindZipFiles; with no archives it yields an empty list.
  for (const std::u16string& name : found[work_folder]) {
    const std::u16string archive = path_join(work_folder, name);
    ZipHandle* zip = ZipOpenArchive(archive.c_str());
    if (zip == nullptr) continue;
    ExtractArchiveItems(zip, work_folder, run);
    ZipCloseArchive(zip);
    DeleteFileW(archive.c_str());
  }
}

bool LaunchInstaller(const std::u16string& work_folder) {
  if (start_process(path_join(work_folder, u"feskoTradeInstall"), {}) != 0) return true;
  MessageBoxW(nullptr, kInstallerNotStarted, u"Mervane金融交易终端", MB_OK);
  return false;
}

int SelfExtractMain() {
  const std::u16string work = SetupWorkFolder();
  if (work.empty()) {
    MessageBoxW(nullptr, kInstallerNotStarted, u"Mervane金融交易终端", MB_OK);
    return 0;
  }
  WriteSetupArchive(work);
  ExtractSetupArchives(work);
  LaunchInstaller(work);
  return 0;
}

}  // namespace vexo::deploy
