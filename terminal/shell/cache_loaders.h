// The writers of the market cache files that run outside the login too (the answer handler of
// the main frame runs them when the server announces a change during the day), and the paths of
// the files. The loaders of the login are members of CDlgLogin (dlg_login.h), defined in
// cache_loaders.cpp. Formats: cache_formats.h. Every file is rewritten through a temporary file
// and a rename, so a failure or a crash keeps the old one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/shell/cache_formats.h"

// "<home>cache\<name>".
std::u16string CacheFilePath(const char16_t* name);

// Writes stockseed.cache from the held seeds: empty without records; else the version and the
// latest group of each market and code, every group (in buffer order) handed to
// vexoFinanceData::setStockSeed and setStockSeed2. 0; -2 (the file emptied, `error` set when
// given) for records that are no whole multiple of 39 bytes or a file that cannot be written.
int32_t WriteStockSeedCache(const vexo::shell::EventBuffer& seeds, std::u16string* error);
// The same for stockdividend.cache with 55-byte records and vexoFinanceData::setDividendData.
int32_t WriteStockDividendCache(const vexo::shell::EventBuffer& dividends, std::u16string* error);

// The code-list answer of the main frame: unless `increment`, installs the list
// (vexoQuoteData::mallocCache); then rewrites the market's entry of codelist.cache with the
// request record {market, its code-list version in _logonAnswer}, the answer's first 19 bytes
// and the market's current list. A refused answer or a file that cannot be read changes
// nothing. True when the file was rewritten.
bool UpdateCodeListCache(std::string_view answer, bool increment);
