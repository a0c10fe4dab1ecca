#include "platform/files/internal/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/files/internal/files_internal.h"
#include "platform/files/internal/share_locks.h"
#include "platform/files/whole_file.h"
#include "platform/kernel/errors.h"

namespace vexo::files_internal {
namespace {

std::atomic<unsigned long long> g_next_temp{0};

// The temporary file's lock, taken by its writer for as long as it has the file open.
struct flock writer_lock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWriterByte;
  lock.l_len = 1;
  lock.l_pid = 0;
  return lock;
}

// Whether `entry` is "<name>.~<digits>-<digits>.tmp".
bool is_temp_of(std::string_view entry, std::string_view name) {
  const std::string_view head = ".~";
  const std::string_view tail = ".tmp";
  if (entry.size() <= name.size() + head.size() + tail.size() ||
      entry.substr(0, name.size()) != name || entry.substr(name.size(), head.size()) != head ||
      entry.substr(entry.size() - tail.size()) != tail) {
    return false;
  }
  std::string_view middle = entry.substr(name.size() + head.size());
  middle.remove_suffix(tail.size());
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) return false;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < '0' || middle[i] > '9')) return false;
  }
  return true;
}

// True when some writer holds the temporary file at `path` (or when that cannot be told).
bool held_by_a_writer(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  struct flock lock = writer_lock(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace

void remove_stale_temps(const std::string& target) {
  const std::string folder = parent_of(target);
  const std::string name = name_of(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> temps;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temp_of(entry->d_name, name)) temps.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& temp : temps) {
    if (!held_by_a_writer(temp)) ::unlink(temp.c_str());
  }
}

bool replace_contents(const std::string& target, const void* data, std::size_t size, Flush flush) {
  FileWriteLock lock(target);
  if (!lock.held()) return false;
  remove_stale_temps(target);
  TempFile temp(target);
  if (!temp.ok()) return false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) ::fchmod(temp.fd(), st.st_mode & 07777);
  return temp.write(data, size) && temp.commit(true, flush);
}

TempFile::TempFile(const std::string& target) : target_(target) {
  const std::string prefix = target + ".~" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    path_ = prefix + std::to_string(g_next_temp.fetch_add(1)) + ".tmp";
    do {
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0 && errno != EEXIST) break;  // EEXIST: a killed writer's file with our number
  }
  if (fd_ < 0) {
    set_path_error(path_, errno);
    return;
  }
  // Nobody else holds the new file's byte, so only a file system without locks refuses it; the
  // file then goes unmarked, and its writer's folder lock is all that guards it.
  struct flock lock = writer_lock(F_WRLCK);
  ::fcntl(fd_, F_OFD_SETLK, &lock);
}

TempFile::~TempFile() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while still locked, so nobody takes it for stale in between
  ::close(fd_);
}

bool TempFile::write(const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd_, in + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      vexo::set_last_error_from_errno();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool TempFile::commit(bool replace, Flush flush) {
  int r = flush == Flush::to_disk ? ::fsync(fd_) : 0;
  if (r == 0) {
    r = replace ? ::rename(path_.c_str(), target_.c_str())
                : rename_no_replace(path_.c_str(), target_.c_str());
  }
  if (r != 0) {
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : vexo::win32_error_from_errno(errno));
    return false;  // the destructor removes the file
  }
  ::close(fd_);  // the rename is done: the name is the target's now
  fd_ = -1;
  return true;
}

}  // namespace vexo::files_internal
