#include "data/datacache/market_tables.h"

const char16_t _marketPrefix[vexo::kMarketCount][3] = {
    u"SH", u"SZ", u"ZJ", u"SQ", u"DL", u"ZZ", u"SY", u"SG", u"TG",
    u"GG", u"HO", u"JO", u"ZO", u"SO", u"GH", u"WH", u"QZ",
};

const int32_t _marketMinutesPerDay[vexo::kMarketCount] = {
    253, 253, 272, 228, 228, 228, 559, 603, 1321, 1440, 257, 272, 228, 257, 1440, 1440, 1321,
};
