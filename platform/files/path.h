// Paths of the platform layer: the one place where paths are joined, the check that outside text
// may become a path component, and the conversion of the program's (Windows-style) paths to the
// Linux file system's.
//
// The program writes paths the Windows way, folder names as the system names them, with '\'
// between them ("%sdata\%s%s\daily\"). Every file function of the platform layer accepts '\' and
// '/' alike as the separator: a '\' is turned into '/' before the file system sees the path, so a
// '\' can never be part of a file name here. Paths are case-sensitive, as Linux is (only the
// wildcard matching of FindFirstFileW ignores case). Joined paths use '/'.
//
// Text from outside (instrument codes, user names, names in archives or skins) becomes a path
// component only through is_safe_component or path_join_safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shared/export.h"

namespace vexo {

// The Linux path for a program path: UTF-8, every '\' turned into '/'. std::nullopt when the path
// holds a NUL or a lone surrogate (no file can have such a name).
VEXO_EXPORT std::optional<std::string> native_path(std::u16string_view path);

// True when `name` may be used as one path component: not empty, not "." or "..", and without
// '/', '\', NUL or other control characters (below U+0020, U+007F), without the characters
// Windows forbids in names (< > : " | ? *, which includes the wildcards), and without a lone
// surrogate.
VEXO_EXPORT bool is_safe_component(std::u16string_view name);

// Joins path pieces with exactly one '/' between them: trailing separators of the left part and
// leading separators of the right part are dropped, an empty piece adds nothing, and every '\'
// becomes '/'. A piece is never taken as absolute: path_join(u"/a", u"/b") is "/a/b".
// Pieces are trusted text of the program; outside text goes through path_join_safe.
//   path_join(u"/opt/vexo/", u"config", u"vexotrader.conf") == u"/opt/vexo/config/vexotrader.conf"
VEXO_EXPORT std::u16string path_join(std::u16string_view a, std::u16string_view b);

template <class... Rest>
std::u16string path_join(std::u16string_view a, std::u16string_view b, std::u16string_view c,
                         const Rest&... rest) {
  return path_join(path_join(a, b), c, rest...);
}

// path_join(base, component) when is_safe_component(component), else std::nullopt.
VEXO_EXPORT std::optional<std::u16string> path_join_safe(std::u16string_view base,
                                                         std::u16string_view component);

// The same for several components, each checked: std::nullopt when any is unsafe.
template <class... Rest>
std::optional<std::u16string> path_join_safe(std::u16string_view base, std::u16string_view first,
                                             std::u16string_view second, const Rest&... rest) {
  std::optional<std::u16string> joined = path_join_safe(base, first);
  if (!joined) return std::nullopt;
  return path_join_safe(*joined, second, rest...);
}

}  // namespace vexo
