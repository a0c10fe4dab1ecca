// The self-extracting setup vexotrader_setup: writes the installer archive it carries (data
// resource CUSTOM 130) into the work folder, unpacks every archive there and starts the installer.
// Everything runs on the main thread, once, start to end.
#pragma once

#include <string>

namespace vexo::deploy {

// Resource number of the carried archive (type "CUSTOM").
constexpr int kSetupArchiveResource = 130;
// The text shown when no installer could be started.
inline constexpr char16_t kInstallerNotStarted[] = u"无法启动安装程序，请重新下载安装包后再试!";

// The work folder: the application-data folder + "vexotrader", created when missing. Empty when
// the application-data folder is unknown.
std::u16string SetupWorkFolder();

// Writes the carried archive as "vexotrader_setup.zip" in the work folder (truncating an old one).
// False when the program carries none or the file cannot be written whole.
bool WriteSetupArchive(const std::u16string& work_folder);

// Unpacks every "*.zip" of the work folder into it, in name order, and deletes each archive that
// opened. Unchanged files are not written again; the first write of the run waits 1000 ms.
void ExtractSetupArchives(const std::u16string& work_folder);

// Starts the installer "feskoTradeInstall" of the work folder by absolute path, without
// arguments. When it cannot be started, says so in a message box; returns false.
bool LaunchInstaller(const std::u16string& work_folder);

// The program: the three steps in order; returns 0.
int SelfExtractMain();

}  // namespace vexo::deploy
