// Whole-file reads and replacing writes for the COM and shell areas (internal to
// libvexoplatform), over the layer's file functions, so program paths ('\' or '/') work.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexo::com_internal {

// The bytes of a file, or nullopt with the last error set: the file functions' error when it
// cannot be read, ERROR_NOT_ENOUGH_MEMORY when it is larger than `max_bytes`.
std::optional<std::string> read_whole_file(const std::u16string& path, size_t max_bytes);

// Writes `bytes` to a new file beside `path`, flushes it, gives it mode 0755 when `executable`,
// and renames it over `path`. False (last error set, `path` untouched) on any failure.
bool replace_file(const std::u16string& path, std::string_view bytes, bool executable);

}  // namespace vexo::com_internal
