// Small utilities of the library: a recursive file lister and two tests on doubles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/export.h"

// Lists `folder` (8-bit text in the ANSI code page, GBK) for entries whose names match the
// wildcard `pattern` ("*" any run, "?" one character, letters compared without case; a
// pattern ending in ".*" also matches names without that extension, so "*.*" matches all).
// A matching sub-folder is searched in turn with the same pattern, so only sub-folders whose
// names match are entered; every other matching entry (files, and links to folders, which are
// never followed) has its name, without path and converted to the ANSI code page, appended to
// `names`. Entries of one folder come in name order; "." and ".." are never listed.
// Returns 0 when `folder` cannot be read or nothing in it matches, else 1.
VEXO_EXPORT int32_t get_dir_files(const char* folder, const char* pattern,
                                  std::vector<std::string>& names);

// 1 unless v is NaN.
VEXO_EXPORT int32_t IsNumber(double v);

// 1 when -DBL_MAX <= v <= DBL_MAX: neither NaN nor an infinity.
VEXO_EXPORT int32_t IsFiniteNumber(double v);
