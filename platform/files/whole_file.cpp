// The folder lock of whole-file writers and the replacement of a file's contents.
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <utility>

#include "platform/files/internal/files_internal.h"
#include "platform/files/internal/temp_file.h"
#include "platform/files/path.h"
#include "platform/kernel/errors.h"

namespace vexo {
namespace {

// One folder lock this thread holds: the descriptor that carries the flock, and how many
// FileWriteLock objects of the thread share it.
struct HeldLock {
  int fd;
  int depth;
};

using FolderKey = std::pair<unsigned long long, unsigned long long>;  // device, inode

// Only the owning thread ever looks at its own locks, so they need no mutex.
std::map<FolderKey, HeldLock>& held_locks() {
  thread_local std::map<FolderKey, HeldLock> locks;
  return locks;
}

// The Linux path of a program path; std::nullopt with the last error set when it has none.
std::optional<std::string> linux_path_of(std::u16string_view path) {
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  std::optional<std::string> linux_path = native_path(path);
  if (!linux_path) SetLastError(ERROR_INVALID_NAME);
  return linux_path;
}

}  // namespace

FileWriteLock::FileWriteLock(std::u16string_view path) {
  std::optional<std::string> linux_path = linux_path_of(path);
  if (linux_path) acquire(*linux_path);
}

FileWriteLock::FileWriteLock(const std::string& linux_path) { acquire(linux_path); }

void FileWriteLock::acquire(const std::string& linux_path) {
  const std::string folder = files_internal::parent_of(linux_path);
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32_error_from_errno(err));
    return;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  auto& locks = held_locks();
  if (auto it = locks.find({device_, inode_}); it != locks.end()) {
    ++it->second.depth;
    ::close(fd);
    held_ = true;
    return;
  }
  // Every descriptor is its own open file description, so this waits for other threads of the
  // process as well as for other processes.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) break;  // a file system
    set_last_error_from_errno();                                          // without locks
    ::close(fd);
    return;
  }
  locks.emplace(FolderKey{device_, inode_}, HeldLock{fd, 1});
  held_ = true;
}

FileWriteLock::~FileWriteLock() {
  if (!held_) return;
  auto& locks = held_locks();
  auto it = locks.find({device_, inode_});
  if (it == locks.end() || --it->second.depth > 0) return;
  ::close(it->second.fd);
  locks.erase(it);
}

bool replace_file_contents(std::u16string_view path, const void* data, std::size_t size) {
  std::optional<std::string> linux_path = linux_path_of(path);
  return linux_path && files_internal::replace_contents(*linux_path, data, size);
}

std::optional<std::string> read_file_bytes(std::u16string_view path, std::size_t max_bytes) {
  std::optional<std::string> linux_path = linux_path_of(path);
  if (!linux_path) return std::nullopt;
  const int fd = ::open(linux_path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > max_bytes) {
    ::close(fd);
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);  // a file that shrank while it was read gives what was there
  return bytes;
}

}  // namespace vexo
