// Cleaning and checking of item names from an archive (outside text) before they become paths.
#pragma once

#include <string>
#include <string_view>

namespace vexo::deploy {

// The name with drive letters, leading separators, leading "../" and everything up to the first
// "/../" (either separator) removed, repeated until nothing changes. Not cut.
std::u16string clean_item_name(std::u16string_view name);

// True when a cleaned name may be written below a base folder: not empty, at most 259 characters,
// no ".." component, no control character (below U+0020, U+007F), no NUL.
bool is_safe_item_name(std::u16string_view name);

// True for a target that names its own place: it starts with '/' or '\', or with a drive letter.
// Such a target is the caller's own path; a relative one is checked like an item name.
bool is_absolute_target(std::u16string_view target);

}  // namespace vexo::deploy
