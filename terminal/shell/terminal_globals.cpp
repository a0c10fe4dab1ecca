/*
 * Gives the terminal-wide globals their storage, zero or empty until they are filled, and the
 * constant table that pairs each edition with its title.
 */
#include "terminal/shell/terminal_globals.h"

WCHAR _linkConfigPath[MAX_PATH];
std::atomic<int32_t> _localSystemVersion{0};
std::atomic<int32_t> _localUpdateVersion{0};
std::atomic<int32_t> _localCacheVersion{0};
int32_t _userType = 0;
const WCHAR* const _productTitleTable[kEditionCount] = {
    u"Solvik操盘",  u"Tarneq操盘", u"Brevin操盘",       u"Kolder金融",
    u"Mervane金融", u"Fendral操盘", u"Dellomar trading",
};
WCHAR _productTitle[kProductTitleChars];
WCHAR _servicePhone[256];
