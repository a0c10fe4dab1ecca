// GetTempFileNameW: temporary files created exclusively with owner-only permissions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "platform/files/files.h"
#include "platform/files/internal/files_internal.h"
#include "platform/files/path.h"

namespace {

std::u16string hex(UINT n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%X", n);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

// The name for number n, or false when it would not fit in MAX_PATH units.
bool form_name(std::u16string_view folder, std::u16string_view prefix, UINT n, std::u16string* out) {
  *out = vexo::path_join(folder, std::u16string(prefix) + hex(n) + u".TMP");
  return out->size() < MAX_PATH;
}

UINT random_start() {
  std::random_device device;
  return std::uniform_int_distribution<UINT>(0, 0xFFFE)(device);
}

}  // namespace

extern "C" {

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) {
  if (!folder || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string pre;
  for (int i = 0; prefix && prefix[i] && i < 3; ++i) pre += prefix[i];
  if (!pre.empty() && !vexo::is_safe_component(pre)) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  const std::optional<std::string> dir = vexo::files_internal::path_argument(folder);
  if (!dir) return 0;
  struct stat st;
  if (::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::u16string candidate;
  if (unique != 0) {
    unique &= 0xFFFF;
    if (unique == 0 || !form_name(folder, pre, unique, &candidate)) {
      SetLastError(unique == 0 ? ERROR_INVALID_PARAMETER : ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::copy(candidate.begin(), candidate.end(), name);
    name[candidate.size()] = 0;
    return unique;
  }
  const UINT start = random_start();
  for (UINT i = 0; i < 0xFFFF; ++i) {
    const UINT n = (start + i) % 0xFFFF + 1;
    if (!form_name(folder, pre, n, &candidate)) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    const std::optional<std::string> path = vexo::native_path(candidate);
    if (!path) {
      SetLastError(ERROR_INVALID_NAME);
      return 0;
    }
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      vexo::files_internal::set_path_error(*path, errno);
      return 0;
    }
    ::close(fd);
    std::copy(candidate.begin(), candidate.end(), name);
    name[candidate.size()] = 0;
    return n;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // extern "C"
