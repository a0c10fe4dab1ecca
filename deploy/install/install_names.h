// The names, texts and registry places of the installation that the installer's frame, its
// install thread and the tests share.
#pragma once

#include "platform/types.h"
#include "platform/window/window.h"

namespace vexo::deploy {

// Install thread -> frame window (posted).
constexpr UINT WM_INSTALL_PROGRESS = WM_USER + 1;  // wParam: target percent (0, 30, 80, 90, 100)
constexpr UINT WM_INSTALL_FINISHED = WM_USER + 4;  // wParam: 1 installed, 0 failed

inline constexpr char16_t kProductName[] = u"Mervane金融交易终端";
inline constexpr char16_t kUninstallShortcutName[] = u"卸载Mervane金融交易终端";
inline constexpr char16_t kProductVersion[] = u"1.0.8603";
inline constexpr char16_t kProductKey[] = u"SOFTWARE\\VEXOTRADER";
inline constexpr char16_t kFontsKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
inline constexpr char16_t kUninstallKeyPrefix[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\";
// The font the font archive carries (WenQuanYi Micro Hei) and the four values that name it.
inline constexpr char16_t kFontFile[] = u"wqy-microhei.ttc";

// The embedded files (data resources "CUSTOM" 130, 131, 132) and the names they get in the work
// folder.
constexpr int kFirstEmbeddedFile = 130;
inline constexpr const char16_t* kEmbeddedFiles[] = {u"vexotrader_install.zip", u"Fonts.zip", u"uninstall"};
// The list of files the installation put into the install folder, kept there for the uninstaller.
inline constexpr char16_t kInstalledFilesList[] = u"installed_files.txt";

}  // namespace vexo::deploy
