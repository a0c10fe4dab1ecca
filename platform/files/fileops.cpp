// Folder and file operations by name, attributes, and the program's own paths.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/internal/files_internal.h"
#include "platform/files/internal/share_locks.h"
#include "platform/files/internal/temp_file.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"

namespace {

using vexo::files_internal::parent_of;
using vexo::files_internal::path_argument;
using vexo::files_internal::rename_no_replace;
using vexo::files_internal::set_path_error;

// Flushes a folder's entries (a rename or a new name in it) to disk.
void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Copies the file `from` to `to` through a temporary file beside `to`, as a whole-file writer of
// `to` (platform/files/whole_file.h). Sets the last error and returns false on failure, leaving
// `to` as it was.
bool copy_file(const std::string& from, const std::string& to, bool replace) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) {
    set_path_error(from, errno);
    return false;
  }
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  vexo::FileWriteLock lock(to);
  if (!lock.held()) {
    ::close(in);
    return false;
  }
  vexo::files_internal::remove_stale_temps(to);
  vexo::files_internal::TempFile out(to);
  bool ok = out.ok();
  static constexpr size_t kChunk = 1 << 16;
  std::string buffer(kChunk, '\0');
  while (ok) {
    ssize_t n = ::read(in, buffer.data(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) vexo::set_last_error_from_errno();
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = out.write(buffer.data(), static_cast<size_t>(n));
  }
  ::close(in);
  if (!ok) return false;
  ::fchmod(out.fd(), st.st_mode & 07777);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.fd(), times);
  if (!out.commit(replace)) return false;
  sync_folder(parent_of(to));
  return true;
}

// Copies a UTF-8 path into buf with the GetCurrentDirectoryW size convention.
DWORD copy_out(const std::string& utf8, DWORD size, LPWSTR buf) {
  std::u16string wide = *vexo::utf8_to_u16(utf8, vexo::OnInvalid::replace);
  if (buf == nullptr || wide.size() >= size) return static_cast<DWORD>(wide.size() + 1);
  std::memcpy(buf, wide.data(), wide.size() * sizeof(char16_t));
  buf[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}

std::string running_program() {
  std::string path(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace

BOOL CreateDirectoryW(LPCWSTR path, const void* /*security*/) {
  std::optional<std::string> p = path_argument(path);
  if (!p) return FALSE;
  if (::mkdir(p->c_str(), 0777) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : vexo::win32_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  std::optional<std::string> p = path_argument(path);
  if (!p) return FALSE;
  // A symbolic link to a folder is removed itself, as Windows removes a folder link.
  struct stat st;
  bool link = ::lstat(p->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (link) {
    struct stat target;
    if (::stat(p->c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }
  if ((link ? ::unlink(p->c_str()) : ::rmdir(p->c_str())) != 0) {
    int err = errno;
    if (err == ENOTDIR) SetLastError(ERROR_DIRECTORY);
    else if (err == ENOTEMPTY || err == EEXIST) SetLastError(ERROR_DIR_NOT_EMPTY);
    else set_path_error(*p, err);
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  std::optional<std::string> p = path_argument(path);
  if (!p) return FALSE;
  if (vexo::files_internal::delete_refused(*p)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::unlink(p->c_str()) != 0) {
    set_path_error(*p, errno);
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  if (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<std::string> from = path_argument(existing);
  if (!from) return FALSE;
  std::optional<std::string> to = path_argument(target);
  if (!to) return FALSE;
  if (vexo::files_internal::delete_refused(*from)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  int r = replace ? ::rename(from->c_str(), to->c_str()) : rename_no_replace(from->c_str(), to->c_str());
  if (r != 0) {
    int err = errno;
    struct stat st;
    if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && ::stat(from->c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      if (!copy_file(*from, *to, replace)) return FALSE;
      if (::unlink(from->c_str()) != 0) {
        set_path_error(*from, errno);
        return FALSE;
      }
      return TRUE;
    }
    if (err == ENOENT) {
      if (::lstat(from->c_str(), &st) != 0) set_path_error(*from, ENOENT);
      else SetLastError(ERROR_PATH_NOT_FOUND);  // the target's folder is missing
    } else if (err == EEXIST || (!replace && err == ENOTEMPTY)) {
      SetLastError(ERROR_ALREADY_EXISTS);
    } else {
      SetLastError(vexo::win32_error_from_errno(err));
    }
    return FALSE;
  }
  if (flags & MOVEFILE_WRITE_THROUGH) sync_folder(parent_of(*to));
  return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists) {
  std::optional<std::string> from = path_argument(existing);
  if (!from) return FALSE;
  std::optional<std::string> to = path_argument(target);
  if (!to) return FALSE;
  return copy_file(*from, *to, !fail_if_exists) ? TRUE : FALSE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  std::optional<std::string> p = path_argument(path);
  if (!p) return INVALID_FILE_ATTRIBUTES;
  struct stat link_stat;
  if (::lstat(p->c_str(), &link_stat) != 0) {
    set_path_error(*p, errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat target_stat;
  bool has_target = S_ISLNK(link_stat.st_mode) && ::stat(p->c_str(), &target_stat) == 0;
  return vexo::files_internal::attributes_of(link_stat, has_target ? &target_stat : nullptr);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size) {
  if (buf == nullptr && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path;
  if (module == nullptr) {
    path = running_program();
  } else {
    Dl_info info;
    void* extra = nullptr;
    if (::dladdr1(module, &info, &extra, RTLD_DL_LINKMAP) == 0 || extra == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    const auto* map = static_cast<const struct link_map*>(extra);
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
      path = running_program();  // the program itself has no name in its link map
    } else if (char* real = ::realpath(map->l_name, nullptr)) {
      path = real;
      std::free(real);
    } else {
      path = map->l_name;
    }
  }
  if (path.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::u16string wide = *vexo::utf8_to_u16(path, vexo::OnInvalid::replace);
  if (wide.size() >= size) {
    if (size > 0) {
      std::memcpy(buf, wide.data(), (size - 1) * sizeof(char16_t));
      buf[size - 1] = 0;
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buf, wide.data(), wide.size() * sizeof(char16_t));
  buf[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buf) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) {
    vexo::set_last_error_from_errno();
    return 0;
  }
  std::string path(cwd);
  std::free(cwd);
  return copy_out(path, size, buf);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  std::optional<std::string> p = path_argument(path);
  if (!p) return FALSE;
  if (::chdir(p->c_str()) != 0) {
    if (errno == ENOTDIR) SetLastError(ERROR_DIRECTORY);
    else set_path_error(*p, errno);
    return FALSE;
  }
  return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buf) {
  const char* env = std::getenv("TMPDIR");
  std::string path = env && env[0] ? env : "/tmp";
  if (path.back() != '/') path.push_back('/');
  return copy_out(path, size, buf);
}

namespace vexo {

HMODULE module_from_address(const void* address) {
  Dl_info info;
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

}  // namespace vexo
