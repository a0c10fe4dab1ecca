// Helpers of the file tests shared by several of their files.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vexo::files_test {

// True when the folder holds an entry of that name; a symbolic link counts as itself, dangling
// or not.
inline bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vexo::files_test
