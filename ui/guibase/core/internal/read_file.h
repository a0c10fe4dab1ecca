// Reading a whole file of a skin (or one a host names) into memory, bounded in size.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace vexo::guibase {

// Reads the file at the program path `path` (opened for reading, sharing read, write and
// delete; existing files only). False with *reason set when it cannot be opened or read, is
// empty, or is larger than `max_size` (checked before anything is allocated).
bool read_whole_file(LPCWSTR path, size_t max_size, std::vector<BYTE>* out, std::string* reason);

}  // namespace vexo::guibase
