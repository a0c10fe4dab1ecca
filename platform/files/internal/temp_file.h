// Internal to libvexoplatform: the temporary file through which a whole-file writer replaces a
// file (platform/files/whole_file.h describes the scheme), and the removal of those that killed
// writers left behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexo::files_internal {

// Require for remove_stale_temps and TempFile: the caller holds the FileWriteLock of the
// target's folder.

// Removes every temporary file of `target` (a Linux path) whose writer no longer holds it.
void remove_stale_temps(const std::string& target);

// How far a replacement is flushed before it takes the target's name: to the disk (it survives a
// crash of the system), or only to the system's cache (it survives the writer being killed, as
// every replacement does, but a crash of the system may bring back the earlier contents).
enum class Flush { to_disk, to_cache };

// replace_file_contents (platform/files/whole_file.h) for a Linux path; takes the lock itself.
bool replace_contents(const std::string& target, const void* data, std::size_t size, Flush flush = Flush::to_disk);

// A temporary file beside `target`, created empty (0666 less the umask) and locked by this
// writer; removed when the object dies unless it was renamed over the target.
class TempFile {
 public:
  explicit TempFile(const std::string& target);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // False when the file could not be made (last error set).
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Writes all the bytes at the end; false on failure (last error set).
  bool write(const void* data, std::size_t size);
  // Flushes the file to disk, closes it and renames it over the target (only when the target
  // does not exist, without `replace`: ERROR_FILE_EXISTS otherwise). False on failure (last
  // error set); the temporary file is then removed.
  bool commit(bool replace, Flush flush = Flush::to_disk);

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace vexo::files_internal
