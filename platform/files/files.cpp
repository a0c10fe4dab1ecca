// The file and search handle table, and the file-handle functions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/files/files.h"
#include "platform/files/internal/files_internal.h"
#include "platform/files/internal/share_locks.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/internal/generation_table.h"
#include "platform/files/path.h"

namespace vexo::files_internal {
namespace {

// File and search handles: tag bits 001, 13 generation bits, 16 index bits.
GenerationTable<FileObject>& table() {
  // Threads may still close handles while the process exits, so the table is never destroyed.
  static auto* t = new GenerationTable<FileObject>({0x20000000u, 0xE0000000u, 16, 0x1FFFu});
  return *t;
}

}  // namespace

HANDLE insert(std::shared_ptr<FileObject> object) {
  HANDLE h = table().insert(std::move(object));
  if (h == nullptr) SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return h;
}

std::shared_ptr<FileObject> lookup(HANDLE h) { return table().lookup(h); }

std::shared_ptr<FileObject> remove(HANDLE h) { return table().remove(h); }

std::optional<std::string> path_argument(LPCWSTR path) {
  if (path == nullptr || path[0] == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  std::optional<std::string> native = native_path(path);
  if (!native) SetLastError(ERROR_INVALID_NAME);
  return native;
}

void set_path_error(const std::string& path, int err) {
  if (err == ENOENT) {
    size_t slash = path.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    struct stat st;
    bool parent_is_folder = ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    SetLastError(parent_is_folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return;
  }
  SetLastError(win32_error_from_errno(err));
}

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int rename_no_replace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

DWORD attributes_of(const struct stat& link_stat, const struct stat* target_stat) {
  bool link = S_ISLNK(link_stat.st_mode);
  const struct stat& st = link && target_stat ? *target_stat : link_stat;
  DWORD attributes;
  if (S_ISDIR(st.st_mode)) {
    attributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR) && !S_ISLNK(st.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (link) attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes;
}

FILETIME to_filetime(const struct timespec& t) {
  constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
  int64_t ticks = (static_cast<int64_t>(t.tv_sec) + kEpochDifference) * 10000000LL + t.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace vexo::files_internal

namespace {

using vexo::files_internal::FileObject;

class OpenFile : public FileObject {
 public:
  OpenFile(int fd, bool can_read, bool can_write) : fd(fd), can_read(can_read), can_write(can_write) {}
  ~OpenFile() override { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  const int fd;
  const bool can_read;
  const bool can_write;
};

std::shared_ptr<OpenFile> open_file(HANDLE h) {
  auto file = vexo::files_internal::lookup_as<OpenFile>(h);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// open() that retries on EINTR.
int open_retry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens or creates the file as `disposition` says, without truncating it; `existed` tells whether
// the file was there. -1 with errno set on failure (EEXIST: CREATE_NEW found the file).
int open_for(const std::string& path, DWORD disposition, int flags, bool& existed) {
  const mode_t mode = 0666;
  const char* p = path.c_str();
  existed = false;
  if (disposition == CREATE_NEW) return open_retry(p, flags | O_CREAT | O_EXCL, mode);
  if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    existed = true;
    return open_retry(p, flags);
  }
  // CREATE_ALWAYS, OPEN_ALWAYS: create exclusively first, so the caller learns whether the file
  // existed; if it did, open it (retrying should it vanish in between).
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    fd = open_retry(p, flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0 || errno != EEXIST) break;
    fd = open_retry(p, flags);
    if (fd >= 0) existed = true;
    else if (errno != ENOENT) break;
  }
  return fd;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, const void* /*security*/,
                   DWORD disposition, DWORD flags, HANDLE /*template_file*/) {
  using vexo::files_internal::set_path_error;
  std::optional<std::string> path = vexo::files_internal::path_argument(name);
  if (!path) return INVALID_HANDLE_VALUE;
  bool can_read = access & (GENERIC_READ | GENERIC_ALL);
  bool can_write = access & (GENERIC_WRITE | GENERIC_ALL);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !can_write)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // A write-only handle still gets a readable descriptor where the file allows it, so that it can
  // hold its share markers; ReadFile refuses it all the same. Nothing is truncated before the
  // share modes are checked.
  int flags_rw = O_CLOEXEC | O_NOCTTY | (can_write ? O_RDWR : O_RDONLY);
  if (flags & FILE_FLAG_WRITE_THROUGH) flags_rw |= O_DSYNC;
  bool existed = false;
  int fd = open_for(*path, disposition, flags_rw, existed);
  bool fd_readable = true;
  if (fd < 0 && errno == EACCES && can_write && !can_read) {
    fd = open_for(*path, disposition, (flags_rw & ~O_RDWR) | O_WRONLY, existed);
    fd_readable = false;
  }
  if (fd < 0) {
    if (disposition == CREATE_NEW && errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else set_path_error(*path, errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!vexo::files_internal::take_share(fd, fd_readable, {can_read, can_write, false, share})) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  bool truncate = existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (truncate && ::ftruncate(fd, 0) != 0) {
    vexo::set_last_error_from_errno();
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = vexo::files_internal::insert(std::make_shared<OpenFile>(fd, can_read, can_write));
  if (h == nullptr) return INVALID_HANDLE_VALUE;
  bool reports_existing = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, DWORD* read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  if (overlapped != nullptr || (buffer == nullptr && to_read > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<OpenFile> f = open_file(file);
  if (!f) return FALSE;
  if (!f->can_read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < to_read) {
    ssize_t n = ::read(f->fd, out + done, to_read - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      vexo::set_last_error_from_errno();
      return FALSE;
    }
    if (n == 0) break;  // end of file
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, DWORD* written,
               LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  if (overlapped != nullptr || (buffer == nullptr && to_write > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<OpenFile> f = open_file(file);
  if (!f) return FALSE;
  if (!f->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < to_write) {
    ssize_t n = ::write(f->fd, in + done, to_write - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = done;
      vexo::set_last_error_from_errno();
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method) {
  std::shared_ptr<OpenFile> f = open_file(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t move = distance_high
                     ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : distance;
  // Work out the target first, so that a refused move leaves the position where it was.
  int64_t origin = 0;
  if (whence == SEEK_CUR) {
    origin = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (whence == SEEK_END) {
    struct stat st;
    origin = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
  }
  if (origin < 0) {
    vexo::set_last_error_from_errno();
    return INVALID_SET_FILE_POINTER;
  }
  int64_t target;
  if (__builtin_add_overflow(origin, move, &target) || (!distance_high && target > 0xFFFFFFFFLL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    vexo::set_last_error_from_errno();
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(target & 0xFFFFFFFF);
}

BOOL SetEndOfFile(HANDLE file) {
  std::shared_ptr<OpenFile> f = open_file(file);
  if (!f) return FALSE;
  if (!f->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
    vexo::set_last_error_from_errno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* size_high) {
  std::shared_ptr<OpenFile> f = open_file(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    vexo::set_last_error_from_errno();
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<uint64_t>(st.st_size);
  if (size_high) *size_high = static_cast<DWORD>(size >> 32);
  if ((size & 0xFFFFFFFF) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return static_cast<DWORD>(size & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE file) {
  std::shared_ptr<OpenFile> f = open_file(file);
  if (!f) return FALSE;
  if (::fsync(f->fd) != 0) {
    vexo::set_last_error_from_errno();
    return FALSE;
  }
  return TRUE;
}

bool vexo_platform_close_file_handle(HANDLE handle) {
  // The object (and its descriptor) goes when the last user lets go of it.
  return vexo::files_internal::remove(handle) != nullptr;
}

namespace {
// CloseHandle of the kernel reaches file and search handles through this registration.
[[maybe_unused]] const bool g_closer_registered =
    (vexo::register_handle_closer(&vexo_platform_close_file_handle), true);
}  // namespace
