// The terminal-wide globals that start-up fills (the configuration path set itself belongs to the
// cache library, data/datacache/datacache_globals.h): the link configuration path, the installed
// version numbers, the edition and its product title, the service telephone.
//
// Threads: start-up writes the texts and the edition on the UI thread before any other thread of
// the terminal runs; they are read-only afterwards. The three version numbers are also written
// by the login worker (and later the main frame) while the UI thread may read them: atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/types.h"

// "<home>config\qorurl.conf": the link addresses of edition 3.
extern WCHAR _linkConfigPath[MAX_PATH];

// [version] system, update and cache of update\version.cache (0 when absent).
extern std::atomic<int32_t> _localSystemVersion;
extern std::atomic<int32_t> _localUpdateVersion;
extern std::atomic<int32_t> _localCacheVersion;

// The edition, [remote] usertype: 0 to 6 (a value outside is taken as 0).
extern int32_t _userType;
inline constexpr int32_t kEditionCount = 7;
// Product title of each edition.
extern const WCHAR* const _productTitleTable[kEditionCount];
// "<edition's product title> V1.0": caption of the login dialog, the main frame and the tray.
inline constexpr size_t kProductTitleChars = 64;
extern WCHAR _productTitle[kProductTitleChars];
// [remote] servicephone, at most 255 characters.
extern WCHAR _servicePhone[256];
