#include "terminal/shell/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/files/path.h"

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
  const std::optional<std::string> native = vexo::native_path(path);
  if (!native) return false;
  std::string temp = *native + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, executable ? 0755 : 0644) == 0;
  for (size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) ok = false;
    else at += static_cast<size_t>(n);
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), native->c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}
