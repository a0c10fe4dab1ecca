// The text of a desktop entry for a shortcut (internal to libvexoplatform): Windows command-line
// splitting of a shortcut's arguments and the quoting rules of the desktop-entry format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexo::shell_internal {

// Splits arguments as a Windows program reads its command line: blanks (space, tab) separate;
// double quotes group; 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote; other backslashes are literal; inside quotes a
// doubled quote is a literal quote.
std::vector<std::u16string> split_command_line(std::u16string_view arguments);

// One argument of an Exec value: quoted when it is empty or holds a reserved character, with
// '"', '`', '$' and '\' escaped inside the quotes and every '%' written as "%%".
std::u16string exec_argument(std::u16string_view argument);

// A value of type string or localestring: '\' as "\\" and leading blanks as "\s".
std::u16string escape_value(std::u16string_view value);

struct DesktopEntry {
  std::u16string name;                // Name
  std::u16string comment;             // Comment, left out when empty
  std::vector<std::u16string> argv;   // Exec: the program, then its arguments
  std::u16string working_folder;      // Path, left out when empty
};

// The whole entry, one "key=value" line per field after "[Desktop Entry]", each line ended by LF.
// Require: no text holds a control character.
std::u16string desktop_entry_text(const DesktopEntry& entry);

}  // namespace vexo::shell_internal
