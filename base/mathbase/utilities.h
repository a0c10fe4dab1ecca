// Small utilities of the library: a recursive file lister and two tests on doubles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/export.h"

// Searches `folder` (8-bit text in the ANSI code page, GBK) for entries matching the wildcard
// `pattern`, as FindFirstFileW matches them ("*", "?", letters without case). A matching entry
// that is exactly a folder (no other attribute bits) is searched in turn with the same pattern,
// so only sub-folders whose names match are entered; every other matching entry (files, and
// folders with further attributes such as links, which are not followed) has its name, without
// path and converted to the ANSI code page, appended to `names`. "." and ".." are never listed.
// Returns 0 when the search of `folder` itself finds nothing or cannot start, else 1.
VEXO_EXPORT int32_t get_dir_files(const char* folder, const char* pattern,
                                  std::vector<std::string>& names);

// 1 unless v is NaN.
VEXO_EXPORT int32_t IsNumber(double v);

// 1 when -DBL_MAX <= v <= DBL_MAX: neither NaN nor an infinity.
VEXO_EXPORT int32_t IsFiniteNumber(double v);
