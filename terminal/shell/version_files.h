// update\version.cache, the file the terminal and the updater share:
//
//   [version]  system = installed program version (written by the updater only)
//              update = installed updater version
//              cache  = version of the cached market data
//   [file]     number = count of rows; name<i>, version<i> for i = 0 .. number - 1, ascending by
//              name (package name and its version text, at most 19 characters each)
//
// The path is "<home>update\version.cache" of __main_home__. Rewrites go to a copy that then
// replaces the file, so a failure leaves the old file whole. The login worker and start-up use
// these functions one at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Package name -> version text, in ascending order of name.
using VersionFileList = std::map<std::u16string, std::u16string>;

// Which number WriteVersionNumber writes.
enum VersionNumber : int32_t { kVersionSystem = 1, kVersionUpdate = 2, kVersionCache = 3 };

// Most rows read from [file] (a larger number counts as this many).
inline constexpr int32_t kMaxVersionFileRows = 1000;

// The path of version.cache under __main_home__.
std::u16string VersionCachePath();

// Reads [version] system, update and cache (0 when absent) into _localSystemVersion,
// _localUpdateVersion and _localCacheVersion.
void ReadVersionNumbers();

// The installed package list of [file]; rows with an empty name are skipped.
VersionFileList ReadVersionFileList();

// Writes one number of [version] (decimal). False when the file cannot be written (unchanged).
bool WriteVersionNumber(VersionNumber which, int32_t value);

// Replaces [file] with the rows of `list`. False when the file cannot be written (unchanged).
bool WriteVersionFileList(const VersionFileList& list);
