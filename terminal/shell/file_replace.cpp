#include "terminal/shell/file_replace.h"

#include <sys/stat.h>

#include <fstream>

#include "platform/files/path.h"
#include "platform/files/whole_file.h"

std::optional<std::string> ReadWholeFile(const std::u16string& path, size_t limit) {
  const std::optional<std::string> native = vexo::native_path(path);
  if (!native) return std::nullopt;
  struct stat st{};
  if (stat(native->c_str(), &st) != 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  if (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > limit) return std::nullopt;
  std::ifstream in(*native, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (!bytes.empty() && !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return bytes;
}

bool ReplaceFile(const std::u16string& path, std::string_view bytes, bool executable) {
  if (!vexo::replace_file_contents(path, bytes.data(), bytes.size())) return false;
  if (!executable) return true;
  const std::optional<std::string> native = vexo::native_path(path);
  return native && chmod(native->c_str(), 0755) == 0;
}
