// The user's known folders (application data, desktop, programs menu, fonts), as the XDG
// base-directory and user-dirs settings place them.
//
//   CSIDL_APPDATA           $XDG_DATA_HOME (default ~/.local/share)
//   CSIDL_DESKTOPDIRECTORY  XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (default ~/Desktop)
//   CSIDL_PROGRAMS          $XDG_DATA_HOME/applications (where menus find desktop entries)
//   vexo::font_folder       $XDG_DATA_HOME/fonts (where fontconfig finds the user's fonts)
//
// $XDG_DATA_HOME and $XDG_CONFIG_HOME count only when they are absolute paths; ~ is $HOME, or the
// user's home folder from the password database when $HOME is not set. A user-dirs value must be
// "$HOME/..." or an absolute path; anything else leaves the default. Any thread may call these.
#pragma once

#include <string>

#include "platform/types.h"
#include "shared/export.h"

constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;

extern "C" {

// Copies the folder of `csidl` (without a trailing '/') into `path` (MAX_PATH characters).
// With `create` the folder and its missing parents are made (mode 0700). FALSE for another
// csidl, a path that does not fit, or a folder that could not be made (last error set).
// `owner` is ignored.
VEXO_EXPORT BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);

}  // extern "C"

namespace vexo {

// The user's font folder; not created here. Fonts are installed there, never in a folder
// outside the user's.
VEXO_EXPORT std::u16string font_folder();

}  // namespace vexo
