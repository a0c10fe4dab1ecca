// The installer's decisions before its install thread starts: where the installation goes, what
// an earlier installation recorded, and whether a program of the product still runs. The frame
// window (UI thread) calls these.
#pragma once

#include <optional>
#include <string>

namespace vexo::deploy {

// What the registry store holds of an earlier installation ("SOFTWARE\VEXOTRADER").
struct InstallRecord {
  bool first_run_done = false;       // bFirstRun is "1"
  std::u16string install_path;       // installPath; empty when missing or too long to be a path
};
InstallRecord ReadInstallRecord();
// Writes bFirstRun "1", version, installPath = `folder` and appName. False when the store refuses.
bool WriteInstallInfo(const std::u16string& folder);

// The folder typed on the custom page: trailing separators removed, and "vexotrader" appended
// as a folder of its own when the text does not hold it. std::nullopt for a text that is not an
// absolute path.
std::optional<std::u16string> CustomInstallFolder(const std::u16string& text);

// Creates the absolute folder `path` and every missing parent. False for a relative path or when
// a folder cannot be made.
bool CreateFolderChain(const std::u16string& path);

// Whether `folder` may take the installation: it does not exist, is empty, or holds an earlier
// installation (its list of installed files, or it is the recorded install folder). A foreign
// non-empty folder is refused: the uninstaller would delete it whole.
bool IsUsableInstallFolder(const std::u16string& folder, const InstallRecord& record);

// The first program of the product that runs ("vexoTrader", then "vexoDataDownload"), or empty.
std::u16string RunningProductProgram();

}  // namespace vexo::deploy
