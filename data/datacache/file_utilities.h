// File and folder helpers of the cache library, exported for the charts, the terminal and the
// data engine. Paths are the program's Windows-style wide paths ('\' or '/' between folders,
// platform/path.h). No function takes a lock.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

// Deletes the files (not sub-folders, not recursively) of `folder` whose names match `pattern`
// (Windows wildcards, compared ignoring case): the search "<folder>\<pattern>". A file that
// cannot be deleted is skipped. Always 1; nothing is deleted for a null or empty folder or
// pattern, or when the search path would be MAX_PATH characters or longer.
VEXO_EXPORT int32_t vexoDeleteFiles(LPCWSTR folder, LPCWSTR pattern);
