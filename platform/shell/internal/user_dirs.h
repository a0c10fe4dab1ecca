// Reading the XDG user-dirs file (internal to libvexoplatform).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo::shell_internal {

// The folder that `key` (e.g. "XDG_DESKTOP_DIR") names in the text of a user-dirs.dirs file:
// the last line `KEY="value"` whose value is "$HOME" or "$HOME/..." (with $HOME replaced by
// `home`) or an absolute path, backslash escapes undone, without a trailing '/'. Nullopt when no
// line gives a usable value. Comments (#) and other lines are skipped.
std::optional<std::string> user_dir(std::string_view file_text, std::string_view key, const std::string& home);

}  // namespace vexo::shell_internal
