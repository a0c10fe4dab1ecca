// The dialog window behind GetSaveFileNameW, CFileDialog and SHBrowseForFolderW on a display that
// shows windows (internal to libvexoplatform; platform/shell/file_dialog.cpp decides when).
#pragma once

#include <optional>
#include <string>

#include "platform/shell/file_dialog.h"

namespace vexo::shell {

// Shows the dialog `request` describes, modal to its owner, on the calling thread, and returns
// the path the user accepted (absolute; a file name with the default extension added), or
// nullopt for Cancel and the close box.
std::optional<std::u16string> show_file_dialog(const FileDialogRequest& request);

// `path` with ".extension" added when its file name has no extension (and `extension` is not
// empty).
std::u16string with_default_extension(const std::u16string& path, const std::u16string& extension);

}  // namespace vexo::shell
