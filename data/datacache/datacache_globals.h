// The values the cache library publishes to every library and program of the process: the
// configuration path set, the host application's type, the server's date and time, the per-market
// trading time and session, the pointers to the four data objects, and the main-frame window that
// receives the cache's status notices.
//
// Ownership: the library only holds these values. The terminal fills the paths, the type, the
// server time and the session tables at start-up and log-on (the window library writes its own
// folder into __main_home__ when it loads), creates the four objects with its own allocation,
// stores their addresses here and deletes them when its main frame is destroyed. Everything is
// zero or empty when the library is loaded; nothing in the library sets it.
//
// Threads: the globals are written during start-up and log-on, before the threads that read them
// run, and are read-only afterwards. The terminal updates _vexoServerDate and _vexoServerTime with
// InterlockedExchange. The main-frame window may be set and read from any thread.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"

class vexoQuoteData;
class vexoCommonData;
class vexoFinanceData;
class vexoReturnData;

// --- Configuration path set: wide texts of MAX_PATH (260) characters, NUL-terminated ----------

// Installation folder, ending in a backslash; prefix of every data, cache, config and log path.
VEXO_EXPORT extern WCHAR __main_home__[MAX_PATH];
// The logged-in user; per-user files live in "<home><user>\config\".
VEXO_EXPORT extern WCHAR __user_name__[MAX_PATH];
// The terminal's configuration file in the config folder.
VEXO_EXPORT extern WCHAR __iniSysConfig__[MAX_PATH];
// The open-API account file config\openapi.license.
VEXO_EXPORT extern WCHAR __openApiAccountConfig__[MAX_PATH];
// Per-user configuration file read by the charts; set by no deliverable (empty unless a host
// sets it).
VEXO_EXPORT extern WCHAR __iniUserConfig__[MAX_PATH];
// Overlay-stock settings file of the charts; set by no deliverable.
VEXO_EXPORT extern WCHAR __overlayStockConfig__[MAX_PATH];
// Watch-list file of vexoCommonData; set by no deliverable.
VEXO_EXPORT extern WCHAR __optionalStockConfig__[MAX_PATH];
// Further configuration paths, set and read by nobody.
VEXO_EXPORT extern WCHAR __iniSqlConfig__[MAX_PATH];
VEXO_EXPORT extern WCHAR __iniHtmlConfig__[MAX_PATH];
VEXO_EXPORT extern WCHAR __customCodeConfig__[MAX_PATH];
VEXO_EXPORT extern WCHAR __formulaParamConfig__[MAX_PATH];
VEXO_EXPORT extern WCHAR __statusStockConfig__[MAX_PATH];
VEXO_EXPORT extern WCHAR __outlookTreeConfig__[MAX_PATH];

// Host application type; the terminal sets APP_TYPE_TRADER (3), the charts test for 1 and 2.
VEXO_EXPORT extern enAppType __vexo_app_type__;

// --- Server time and market sessions ------------------------------------------------------

// Server date YYYYMMDD and time of day HHMMSS, set by the terminal after log-on.
VEXO_EXPORT extern int32_t _vexoServerDate;
VEXO_EXPORT extern int32_t _vexoServerTime;
// Per market slot: the market's current trading time of day (HHMMSS) and the session of that
// time: 0 when the time is 0, 1 for markets 6 and 7 after 170000, 3 for market 8 before 50000,
// else 2. Filled by the terminal from the log-on and heartbeat answers.
VEXO_EXPORT extern int32_t _vexoMarketTradeTime[vexo::kMarketSlots];
VEXO_EXPORT extern int32_t _vexoMarketTMSection[vexo::kMarketSlots];

// --- The four data objects ------------------------------------------------------------------

// Written once by the terminal before any reader starts; readers do not lock them.
VEXO_EXPORT extern vexoQuoteData* _dataQuote;        // quote store (data/datacache/quote_data.h)
VEXO_EXPORT extern vexoCommonData* _commonData;      // common data (data/datacache/common_data.h)
VEXO_EXPORT extern vexoFinanceData* _dataFinance;    // finance data (data/datacache/finance_data.h)
VEXO_EXPORT extern vexoReturnData* _dataReturn;      // order-return ring

// --- Main-frame window ----------------------------------------------------------------------

// Stores the window that receives the cache's status notices (the terminal calls it when its
// main frame is created; null forgets it). Any thread.
VEXO_EXPORT void vexoMainFrameDataCache(HWND window);
// The stored window, or null.
VEXO_EXPORT HWND vexoGetMainFrameDataCache();
