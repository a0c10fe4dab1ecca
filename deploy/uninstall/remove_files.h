// What the uninstaller removes from the disk: the install folder (whole, or only the files the
// installation recorded) and the contents of the work folder. Nothing here follows a symbolic
// link: a link met on the way is removed itself, whatever it points to. The install folder comes
// from the registry store, so it is outside text: a folder is removed only when it is an absolute
// path without "." or ".." steps, a real folder (not a link), not "/", the home folder, one of the
// user's known folders or a folder above one of them, and holds the installation's record
// (installed_files.txt). A refusal removes nothing and logs a line.
//
// The UI thread of the uninstaller calls these one after the other.
#pragma once

#include <string>

namespace vexo::uninstall {

// Whether `path` may be removed as an install folder (see above); says why not in the log.
bool IsRemovableInstallFolder(const std::u16string& path);

// Removes the install folder `path` with everything in it. True for an empty path (nothing to
// do) and when the folder is gone; false when it was refused or could not be removed whole
// (what could not be removed stays).
bool RemoveInstallFolder(const std::u16string& path);

// Removes what the installation put into `path`, keeping the user's data: every file and folder
// of the record except those under "config/" (settings the terminal writes) is deleted, then the
// folders of the record left empty. Everything else (per-user folders, data, cache, log, update)
// and the record itself stay, so a later installation into the folder is still accepted. A
// recorded name that is absolute or holds "." or ".." steps is skipped. Refusals as
// RemoveInstallFolder; true when every recorded file outside "config/" is gone.
bool RemoveInstalledFiles(const std::u16string& path);

// Removes every entry of the folder `path` except one named exactly `keep`; the folder stays.
// True when nothing else is left.
bool ClearFolderExcept(const std::u16string& path, const std::u16string& keep);

}  // namespace vexo::uninstall
