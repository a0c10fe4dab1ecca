// Files that several processes rewrite whole (profile files, the registry store, bar files, the
// user's files): the lock their writers hold across a read-modify-write, and the replacement of
// a file's contents that never leaves it cut short or mixed.
//
// Lock: FileWriteLock takes an exclusive lock (flock) on the folder that holds the file. Every
// whole-file writer of this program holds it from before it reads the old contents until the new
// file is in place, so two writers of one file, in one process or in two, never interleave and no
// write is lost. Readers take no lock: a file is only ever replaced by a rename, so a reader sees
// the old file or the new one, each whole. The lock belongs to the thread that took it, which may
// take it again inside (nested locks of one folder count up); other threads and processes wait
// for it. It ends with the object, or with the process, however that ends. On a file system that
// keeps no locks the writers go on unguarded, as they did before the lock.
//
// Temporary files: "<name>.~<pid>-<n>.tmp" beside the file, unique to the writer, locked by it
// (an open-file-description lock) while it writes, removed on every failure. One left by a writer
// that was killed is no longer locked; the next writer of that file removes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shared/export.h"

namespace vexo {

class VEXO_EXPORT FileWriteLock {
 public:
  // Waits for and takes the lock of the folder of `path`, a path of the program (with '\' or
  // '/'). held() is false when the folder cannot be opened (last error set: ERROR_PATH_NOT_FOUND
  // for a missing folder).
  explicit FileWriteLock(std::u16string_view path);
  // The same for a Linux path (UTF-8, '/' between components).
  explicit FileWriteLock(const std::string& linux_path);
  // Releases the lock (or one level of it). Require: the thread that took it.
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  bool held() const { return held_; }

 private:
  void acquire(const std::string& linux_path);

  bool held_ = false;
  unsigned long long device_ = 0;  // the folder's device and inode: the key of nested locks
  unsigned long long inode_ = 0;
};

// Replaces the contents of the file at `path` (a path of the program) with `size` bytes at
// `data`, holding its FileWriteLock: stale temporary files of the file are removed, the bytes are
// written to a temporary file of this writer and flushed to disk, and that file is renamed over
// the file. An existing file's permissions are kept; a new file gets 0666 less the umask. The
// folder must exist. False on failure (last error set); the file is then as it was and the
// temporary file is gone.
VEXO_EXPORT bool replace_file_contents(std::u16string_view path, const void* data, std::size_t size);

// The bytes of the regular file at `path` (a path of the program), or std::nullopt with the last
// error set: ERROR_FILE_NOT_FOUND when it cannot be opened, ERROR_INVALID_DATA when it is not a
// regular file or holds more than `max_bytes` bytes (nothing is read then).
VEXO_EXPORT std::optional<std::string> read_file_bytes(std::u16string_view path, std::size_t max_bytes);

}  // namespace vexo
