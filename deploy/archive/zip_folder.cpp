// ZipEnsureFolder and the walk below a base folder that never follows a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "deploy/archive/internal/folder_walk.h"
#include "deploy/archive/zip_archive.h"
#include "platform/files/path.h"
#include "platform/text/text.h"

namespace vexo::deploy {

// Creates the missing folders from the top down and opens the last one; links on the way are
// followed. For "/a/b" the prefixes are "" (skipped), "/a" and "/a/b". The caller closes the
// descriptor; -1 means failure.
int open_trusted_folder(std::u16string_view path) {
  const std::optional<std::string> native = native_path(path);
  if (!native || native->empty()) return -1;
  std::string partial;
  size_t at = 0;
  while (at <= native->size()) {
    const size_t slash = native->find('/', at);
    const size_t end = slash == std::string::npos ? native->size() : slash;
    partial = native->substr(0, end);
    // EEXIST is also reported when a plain file has the name; the O_DIRECTORY open at the end then
    // fails.
    if (!partial.empty() && ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Each part is made and opened relative to its parent's descriptor, so no step resolves a longer
// path again. `base_fd` stays the caller's; the result is a separate descriptor that the caller
// closes.
int open_folder_below(int base_fd, std::u16string_view relative) {
  int fd = ::fcntl(base_fd, F_DUPFD_CLOEXEC, 0);
  size_t start = 0;
  while (fd >= 0 && start <= relative.size()) {
    size_t end = relative.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = relative.size();
    const std::u16string_view part = relative.substr(start, end - start);
    start = end + 1;
    // Doubled and trailing separators give empty parts: "a//b/" walks a, then b. An empty
    // `relative` therefore returns a duplicate of the base.
    if (part.empty() || part == u".") continue;
    const std::optional<std::string> name = u16_to_utf8(part);
    if (part == u".." || !name) {
      ::close(fd);
      return -1;
    }
    if (::mkdirat(fd, name->c_str(), 0777) != 0 && errno != EEXIST) {
      ::close(fd);
      return -1;
    }
    const int next = ::openat(fd, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    // If the open failed, for instance because the part is a link, `fd` becomes -1, which ends the
    // loop and is returned.
    fd = next;
  }
  return fd;
}

// Without a base the whole path is walked with links followed; with one, only the base is, and
// `path` must stay below it.
bool ZipEnsureFolder(const char16_t* base, const char16_t* path) {
  const std::u16string_view relative = path == nullptr ? std::u16string_view() : std::u16string_view(path);
  if (base == nullptr) {
    const int fd = open_trusted_folder(relative);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  const int base_fd = open_trusted_folder(base);
  if (base_fd < 0) return false;
  const int fd = open_folder_below(base_fd, relative);
  ::close(base_fd);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace vexo::deploy
