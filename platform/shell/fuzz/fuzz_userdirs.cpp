// Fuzz target for reading the user-dirs file: any text gives either nothing or an absolute
// folder without control characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/shell/internal/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> folder = vexo::shell_internal::user_dir(text, "XDG_DESKTOP_DIR", "/home/u");
  if (!folder) return 0;
  if (folder->empty() || (*folder)[0] != '/') std::abort();
  for (char c : *folder) {
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  }
  return 0;
}
