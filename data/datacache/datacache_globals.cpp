#include "data/datacache/datacache_globals.h"

#include <atomic>

WCHAR __main_home__[MAX_PATH];
WCHAR __user_name__[MAX_PATH];
WCHAR __iniSysConfig__[MAX_PATH];
WCHAR __openApiAccountConfig__[MAX_PATH];
WCHAR __iniUserConfig__[MAX_PATH];
WCHAR __overlayStockConfig__[MAX_PATH];
WCHAR __optionalStockConfig__[MAX_PATH];
WCHAR __iniSqlConfig__[MAX_PATH];
WCHAR __iniHtmlConfig__[MAX_PATH];
WCHAR __customCodeConfig__[MAX_PATH];
WCHAR __formulaParamConfig__[MAX_PATH];
WCHAR __statusStockConfig__[MAX_PATH];
WCHAR __outlookTreeConfig__[MAX_PATH];

enAppType __vexo_app_type__;

int32_t _vexoServerDate;
int32_t _vexoServerTime;
int32_t _vexoMarketTradeTime[vexo::kMarketSlots];
int32_t _vexoMarketTMSection[vexo::kMarketSlots];

vexoQuoteData* _dataQuote;
vexoCommonData* _commonData;
vexoFinanceData* _dataFinance;
vexoReturnData* _dataReturn;

namespace {

// The main frame is registered on the UI thread and read by the threads that post notices.
std::atomic<HWND> g_mainframe{nullptr};

}  // namespace

void vexoMainFrameDataCache(HWND window) { g_mainframe.store(window, std::memory_order_release); }

HWND vexoGetMainFrameDataCache() { return g_mainframe.load(std::memory_order_acquire); }
