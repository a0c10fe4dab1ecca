// Internal to libvexoplatform: the table of file and search handles shared by files.cpp and
// find.cpp, and the path helpers of the file functions.
//
// Handle value (32 bits, stored in a pointer):
//
//   31 30 29 28 ........... 16 15 ........... 0
//  | 0  0  1 |   generation   |   slot index   |
//
// Slot 0 is never used. A slot's generation goes up each time its handle is closed; a slot whose
// generation would wrap is retired, so a stale handle never names a newer object. Freed slots are
// reused oldest first. One mutex guards the table; lookups hand out shared_ptr, so an object
// lives on while a caller still uses it after another thread closed its handle.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/files/files.h"

namespace vexo::files_internal {

class FileObject {
 public:
  virtual ~FileObject() = default;
};

// Adds an object; nullptr when the table is full (ERROR_TOO_MANY_OPEN_FILES is then set).
HANDLE insert(std::shared_ptr<FileObject> object);
// The object, or nullptr for a value that names no live object of the table.
std::shared_ptr<FileObject> lookup(HANDLE h);
template <class T>
std::shared_ptr<T> lookup_as(HANDLE h) {
  return std::dynamic_pointer_cast<T>(lookup(h));
}
// Takes the object out of the table; nullptr when the handle is not live.
std::shared_ptr<FileObject> remove(HANDLE h);

// The Linux path of a program path, or std::nullopt with the last error set
// (ERROR_PATH_NOT_FOUND for null or empty, ERROR_INVALID_NAME for a NUL or a lone surrogate).
std::optional<std::string> path_argument(LPCWSTR path);

// Sets the last error for a failed call on `path` with errno `err`: ENOENT becomes
// ERROR_FILE_NOT_FOUND when the parent folder exists and ERROR_PATH_NOT_FOUND when it does not;
// other values map through win32_error_from_errno.
void set_path_error(const std::string& path, int err);

// The folder part of a Linux path ("." when it has none, "/" for a file in the root).
std::string parent_of(const std::string& path);
// The last component of a Linux path.
std::string name_of(const std::string& path);

// Renames without replacing an existing target: -1 with errno EEXIST when it exists. Falls back
// to link + unlink (also atomic) where the file system has no RENAME_NOREPLACE.
int rename_no_replace(const char* from, const char* to);

// Attributes of an entry as GetFileAttributesW reports them, from its lstat and (for a link)
// the stat of its target.
DWORD attributes_of(const struct stat& link_stat, const struct stat* target_stat);

// 100 ns since 1601-01-01 UTC.
FILETIME to_filetime(const struct timespec& t);

}  // namespace vexo::files_internal
