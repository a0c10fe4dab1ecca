// Path, folder and file helpers of the cache library, exported for the charts, the terminal and
// the data engine, which keep their data, cache and log folders with them. (vexoDeleteFiles is in
// file_utilities.h.)
//
// Paths are the program's Windows-style wide paths: '\' and '/' both separate folders
// (platform/path.h). A path, and every path a walk builds below it, must be shorter than
// MAX_PATH (260) characters; a longer one is refused (the function fails) or, inside a walk,
// skipped and counted as a failure.
//
// Symbolic links: the walks (size, delete, clear, copy) never follow one. A link found inside a
// folder is neither descended into nor copied nor counted; deleting a folder removes the link
// itself and leaves its target alone.
//
// No function takes a lock; callers keep two walks of one folder apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "shared/export.h"

// The part of `path` after its last '\', or after its last '/' when it holds no '\', or the whole
// path when it holds neither: C:\a/b\c.txt gives c.txt, a/b gives b. Always 1.
VEXO_EXPORT int32_t vexoGetFileName(std::u16string_view path, std::u16string& out);

// Creates every missing folder along `path` (its part before ":\" is a drive and is skipped), the
// last one too unless the path ends with a separator: D:\a\b\c creates D:\a, D:\a\b and
// D:\a\b\c; D:\a\b\ creates D:\a and D:\a\b. 1 when every folder of the path exists afterwards;
// 0 when one could not be created (the rest are then not tried), for an empty path or one of
// MAX_PATH characters or more.
VEXO_EXPORT int32_t vexoCreateFolder(std::u16string_view path);

// 1 when `path` names an existing folder (a link to a folder counts), else 0.
VEXO_EXPORT int32_t FolderExist(std::u16string_view path);

// 1 when a file or folder matches `path`, whose last component may hold the wildcards * and ?;
// else 0.
VEXO_EXPORT int32_t vexoFileExist(std::u16string_view path);

// The low 32 bits of the size of the first file matching `path` (wildcards allowed); 0 when
// nothing matches.
VEXO_EXPORT uint32_t GetFileSize(std::u16string_view path);

// The sum of the sizes of the files in the folder and, recursively, its sub-folders, in 64 bits.
// Links are not counted; 0 for a missing folder.
VEXO_EXPORT uint64_t vexoGetDirSize(std::u16string_view path);

// Deletes the folder with everything in it. 1 for a null or empty path (nothing is deleted);
// else 1 when the folder is gone afterwards, 0 when it (or something in it) could not be
// removed. Entries that cannot be deleted are skipped and the walk goes on. A path that is itself
// a link removes only the link.
VEXO_EXPORT int32_t vexoDeleteDirectory(LPCWSTR path);

// Deletes every file and link of the folder and every sub-folder (vexoDeleteDirectory); the
// folder itself stays. Always 1 (also for a null or empty folder); entries that cannot be
// deleted are skipped.
VEXO_EXPORT int32_t vexoClearFiles(LPCWSTR folder);

// Creates `destination` (vexoCreateFolder) and copies into it every file of `source`, replacing
// existing ones, and every sub-folder recursively. 1 when everything was copied; 0 for a null or
// empty source or destination, when the destination cannot be created, or when any file or
// folder could not be copied (the others are still copied).
VEXO_EXPORT int32_t vexoCopyFolder(LPCWSTR source, LPCWSTR destination);

// As vexoCopyFolder, but only the files of `source` itself, no sub-folders.
VEXO_EXPORT int32_t vexoCopyFolderFile(LPCWSTR source, LPCWSTR destination);

// 1 when the file cannot be opened for reading or is empty, else 0.
VEXO_EXPORT int32_t vexoIsFileEmpyt(LPCWSTR file);
